// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/JpegFormat.h"

#include "formats/ExifOrientation.h"
#include "formats/JpegLayout.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// libjpeg's error handler ends the process; ours longjmps back to the function that
// called setjmp. Those functions keep no object with a destructor, and libjpeg's frames
// have none; the C++ callers own the libjpeg structures (destroyed by RAII) and the
// pixel memory.

namespace {

// Beyond this many scans a progressive file is hostile: each scan re-reads the picture.
constexpr int MaxScans = 1000;

struct TJpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
  bool tooManyScans;
  bool tooMuchScanWork;
  int savedErrno;
};

void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  e->savedErrno = errno;
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings about the data itself (premature end, bad Huffman code, corrupt segments)
// are errors here: the picture they leave is not the file's picture. Stray bytes between
// complete segments and odd metadata leave the pixels intact.
void JpegEmitMessage(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace messages
  switch (c->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
      c->err->num_warnings++;
      return;
    default:
      JpegErrorExit(c);
  }
}

void JpegOutputMessage(j_common_ptr) {}

void InitError(TJpegError* e) {
  jpeg_std_error(&e->pub);
  e->pub.error_exit = JpegErrorExit;
  e->pub.emit_message = JpegEmitMessage;
  e->pub.output_message = JpegOutputMessage;
  e->message[0] = 0;
  e->truncated = false;
  e->tooManyScans = false;
  e->tooMuchScanWork = false;
  e->savedErrno = 0;
}

// A source manager over a TInStream: the end of the data is an error, not a fake EOI.
struct TJpegSource {
  jpeg_source_mgr pub;
  TInStream* in;
  JOCTET buffer[1 << 16];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr c) {
  auto* s = reinterpret_cast<TJpegSource*>(c->src);
  const std::size_t n = s->in->ReadSome(s->buffer, sizeof s->buffer);
  if (n == 0) {
    reinterpret_cast<TJpegError*>(c->err)->truncated = true;
    ERREXIT(c, JERR_INPUT_EOF);
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInput(j_decompress_ptr c, long n) {
  if (n <= 0) return;
  auto* s = reinterpret_cast<TJpegSource*>(c->src);
  while (std::size_t(n) > s->pub.bytes_in_buffer) {
    n -= long(s->pub.bytes_in_buffer);
    FillInput(c);
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= std::size_t(n);
}

// The scans decoded so far and the blocks they cost, checked as libjpeg goes (the layout
// read beforehand already refused what it could see).
struct TJpegProgress {
  jpeg_progress_mgr pub;
  int scan;
  std::uint64_t blocks;
  std::uint64_t frameBlocks;
  std::uint64_t maxBlocks;
};

// Called for every row that libjpeg decodes, in the input passes of multi-scan files and in
// the output pass of single-scan ones.
//
// A marker met by the arithmetic decoder before the last row is no error here: its encoder
// drops the zero bytes that end a scan, so a scan whose last rows are flat (a black band at
// the bottom, the fine detail of a smooth area) ends early in valid files too.
void ProgressMonitor(j_common_ptr cc) {
  if (!cc->is_decompressor) return;
  auto* c = reinterpret_cast<j_decompress_ptr>(cc);
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  auto* p = reinterpret_cast<TJpegProgress*>(c->progress);
  if (c->input_scan_number > MaxScans) {
    e->tooManyScans = true;
    std::longjmp(e->jump, 1);
  }
  if (c->input_scan_number != p->scan) {
    p->scan = c->input_scan_number;
    for (int i = 0; i < c->comps_in_scan; ++i)
      p->blocks += std::uint64_t(c->cur_comp_info[i]->width_in_blocks) *
                   c->cur_comp_info[i]->height_in_blocks;
    if (p->blocks > p->maxBlocks) {
      e->tooMuchScanWork = true;
      std::longjmp(e->jump, 1);
    }
  }
}

struct TJpegRead {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  TJpegSource src;
  TJpegProgress progress;
  bool created;
};

bool JpegReadHeader(TJpegRead* r) {
  InitError(&r->err);
  r->cinfo.err = &r->err.pub;
  if (setjmp(r->err.jump)) return false;
  jpeg_create_decompress(&r->cinfo);
  r->created = true;
  r->src.pub.init_source = InitSource;
  r->src.pub.fill_input_buffer = FillInput;
  r->src.pub.skip_input_data = SkipInput;
  r->src.pub.resync_to_restart = jpeg_resync_to_restart;
  r->src.pub.term_source = TermSource;
  r->src.buffer[0] = 0xFF;
  r->src.buffer[1] = 0xD8;
  r->src.pub.bytes_in_buffer = 2;
  r->src.pub.next_input_byte = r->src.buffer;
  r->cinfo.src = &r->src.pub;
  r->progress.pub.progress_monitor = ProgressMonitor;
  r->cinfo.progress = &r->progress.pub;
  jpeg_read_header(&r->cinfo, TRUE);
  return true;
}

bool IsCmyk(J_COLOR_SPACE cs) {
  return cs == JCS_CMYK || cs == JCS_YCCK;
}

// Rows decoded this many at a time into a strip are placed in a turned or mirrored picture
// together: a quarter turn then writes 128 bytes of each upright row at once, whole cache
// lines (16 rows placed measurably slower, 64 no faster).
constexpr int StripRows = 32;

// Where decoded rows go. Upright files are decoded straight into the picture (Strip null);
// the others into Strip, StripRows rows of Width pixels, placed in Picture by Map.
struct TRowTarget {
  TColor32* Picture;
  TColor32* Strip;
  TOrientationMap Map;
  int Width;
  bool Turned;
};

// Down a stored column of the strip: along an upright row, forwards or backwards.
template <int Step>
void PlaceColumns(const TColor32* strip, std::ptrdiff_t w, int rows, TColor32* out,
                  const TOrientationMap& map, int firstRow) {
  for (std::ptrdiff_t x = 0; x < w; ++x) {
    TColor32* d = out + map(x, firstRow);
    const TColor32* s = strip + x;
    for (int k = 0; k < rows; ++k) d[Step * k] = s[k * w];
  }
}

void PlaceStrip(const TRowTarget& t, int firstRow, int rows) {
  const std::ptrdiff_t w = t.Width;
  if (t.Turned) {
    if (t.Map.StepY > 0)
      PlaceColumns<1>(t.Strip, w, rows, t.Picture, t.Map, firstRow);
    else
      PlaceColumns<-1>(t.Strip, w, rows, t.Picture, t.Map, firstRow);
    return;
  }
  for (int k = 0; k < rows; ++k) {
    const TColor32* s = t.Strip + k * w;
    if (t.Map.StepX > 0)
      std::copy(s, s + w, t.Picture + t.Map(0, firstRow + k));
    else
      std::reverse_copy(s, s + w, t.Picture + t.Map(w - 1, firstRow + k));
  }
}

// The buffer a decoded row y goes to.
TColor32* RowBuffer(const TRowTarget& t, int y) {
  return t.Strip ? t.Strip + std::ptrdiff_t(y % StripRows) * t.Width
                 : t.Picture + std::ptrdiff_t(y) * t.Width;
}

// Decodes into the target; cmykRow holds 4·width bytes for CMYK files, which libjpeg cannot
// turn into RGB itself.
bool JpegReadPixels(TJpegRead* r, const TRowTarget* target, JSAMPLE* cmykRow) {
  if (setjmp(r->err.jump)) return false;
  j_decompress_ptr c = &r->cinfo;
  const bool cmyk = IsCmyk(c->jpeg_color_space);
  c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // alpha comes out as 0xFF
  jpeg_start_decompress(c);
  // Photoshop writes CMYK inverted and marks it with its Adobe segment.
  const bool inverted = c->saw_Adobe_marker;
  while (c->output_scanline < c->output_height) {
    const int y = int(c->output_scanline);
    TColor32* out = RowBuffer(*target, y);
    JSAMPROW row = cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(out);
    if (jpeg_read_scanlines(c, &row, 1) != 1) ERREXIT(c, JERR_INPUT_EOF);
    if (cmyk) {
      for (JDIMENSION x = 0; x < c->output_width; ++x) {
        unsigned cc = cmykRow[4 * x], m = cmykRow[4 * x + 1], yy = cmykRow[4 * x + 2],
                 k = cmykRow[4 * x + 3];
        if (!inverted) {
          cc = 255 - cc;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        out[x] = Color32(std::uint8_t((cc * k + 127) / 255), std::uint8_t((m * k + 127) / 255),
                         std::uint8_t((yy * k + 127) / 255));
      }
    }
    if (target->Strip && (y % StripRows == StripRows - 1 || y + 1 == int(c->output_height)))
      PlaceStrip(*target, y - y % StripRows, y % StripRows + 1);
  }
  jpeg_finish_decompress(c);
  return true;
}

struct TJpegReadDeleter {
  void operator()(TJpegRead* r) const {
    if (r->created) jpeg_destroy_decompress(&r->cinfo);
    delete r;
  }
};

[[noreturn]] void ReadFailure(const TJpegRead& r) {
  if (r.err.truncated) throw EFormatError("the file is truncated (the JPEG data is cut short)");
  if (r.err.tooManyScans)
    throw EFormatError("the JPEG file has more than " + std::to_string(MaxScans) + " scans");
  if (r.err.tooMuchScanWork)
    throw EFormatError(ScanWorkMessage(r.progress.scan, r.progress.blocks, r.progress.frameBlocks));
  throw EFormatError(std::string("the JPEG data is damaged (") + r.err.message + ")");
}

struct TJpegWrite {
  jpeg_compress_struct cinfo;
  TJpegError err;
  bool created;
};

bool JpegWritePixels(TJpegWrite* w, std::FILE* file, TColor32* const* rows, int width, int height,
                     int quality, const TMetadata::TDensity* density, const TJpegSegment* segments,
                     std::size_t segmentCount) {
  InitError(&w->err);
  w->cinfo.err = &w->err.pub;
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  j_compress_ptr c = &w->cinfo;
  jpeg_stdio_dest(c, file);
  c->image_width = JDIMENSION(width);
  c->image_height = JDIMENSION(height);
  c->input_components = 4;
  c->in_color_space = JCS_EXT_BGRX;  // the fourth byte is ignored
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  if (density && density->Unit >= 0) {
    c->density_unit = UINT8(density->Unit);
    c->X_density = density->X;
    c->Y_density = density->Y;
  }
  jpeg_start_compress(c, TRUE);
  for (std::size_t i = 0; i < segmentCount; ++i)
    jpeg_write_marker(c, segments[i].Marker, segments[i].Payload.data(),
                      unsigned(segments[i].Payload.size()));
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(rows[c->next_scanline]);
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

struct TJpegWriteDeleter {
  void operator()(TJpegWrite* w) const {
    if (w->created) jpeg_destroy_compress(&w->cinfo);
    delete w;
  }
};

}  // namespace

TBitmap32 ReadJpeg(TInStream& in, TMetadata* metadata) {
  std::unique_ptr<TJpegRead, TJpegReadDeleter> r(new TJpegRead{});
  r->src.in = &in;
  r->progress.maxBlocks = UINT64_MAX;  // until the frame is known
  // The start-of-image marker, checked here for a clear message, is handed on to libjpeg.
  JOCTET soi[2];
  if (in.ReadSome(soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8)
    throw EFormatError("not a JPEG file (it does not start with a JPEG marker)");
  // The scans are counted from the markers first: libjpeg meets them one by one, after it
  // has allocated the picture's coefficients.
  in.Rewind();
  TMetadata gathered;
  const TJpegLayout layout = ReadJpegLayout(in, metadata ? &gathered : nullptr);
  in.Rewind();
  in.Skip(2);
  if (!JpegReadHeader(r.get())) ReadFailure(*r);
  const jpeg_decompress_struct& c = r->cinfo;
  CheckBitmapSize(c.image_width, c.image_height);
  // Huffman coding spends at least one bit on every block of a scanned component, and real
  // arithmetic-coded photos far more than a byte for every 64 (its decoder makes up zeros
  // for missing data), so a file too short for that is refused before the picture (and
  // libjpeg's coefficient buffers) are allocated. Smooth pictures come close (cjpeg codes
  // a 2048 x 2048 gradient in 30 blocks a byte; very flat ones in far fewer bytes are
  // refused already), so the bound for arithmetic coding is no tighter.
  std::uint64_t fewest = UINT64_MAX, frameBlocks = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const std::uint64_t blocks =
        std::uint64_t(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
    fewest = std::min(fewest, blocks);
    frameBlocks += blocks;
  }
  if (c.num_components > 0 &&
      in.Remaining() + r->src.pub.bytes_in_buffer < fewest / (c.arith_code ? 64 : 8))
    throw EFormatError("the file is truncated (too short for a " + std::to_string(c.image_width) +
                       " x " + std::to_string(c.image_height) + " picture)");
  if (layout.Scans > MaxScans)
    throw EFormatError("the JPEG file has more than " + std::to_string(MaxScans) + " scans");
  r->progress.frameBlocks = frameBlocks;
  r->progress.maxBlocks = MaxScanBlocks(frameBlocks);
  if (layout.ScanBlocks > r->progress.maxBlocks)
    throw EFormatError(ScanWorkMessage(layout.Scans, layout.ScanBlocks, frameBlocks));
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
    case JCS_CMYK:
    case JCS_YCCK:
      break;
    default:
      throw EFormatError("the JPEG file has an unsupported colour space (" +
                         std::to_string(int(c.num_components)) + " components)");
  }
  // Left unset: the decoder writes every row, and a file that fails half-way costs only
  // the memory of the rows it reached (of every row, once a quarter-turned photo has its
  // first strip). Turned photos are read upright, as viewers show them.
  const int width = int(c.image_width), height = int(c.image_height);
  const int orientation = layout.Orientation;
  TBitmap32 bmp;
  if (SwapsSides(orientation))
    bmp.SetSizeUnset(height, width);
  else
    bmp.SetSizeUnset(width, height);
  std::vector<TColor32> strip(orientation != 1 ? std::size_t(width) * StripRows : 0);
  const TRowTarget target{bmp.Bits(), strip.empty() ? nullptr : strip.data(),
                          OrientationMap(orientation, width, height), width,
                          SwapsSides(orientation)};
  std::vector<JSAMPLE> cmykRow(IsCmyk(c.jpeg_color_space) ? std::size_t(width) * 4 : 0);
  if (!JpegReadPixels(r.get(), &target, cmykRow.data())) ReadFailure(*r);
  if (metadata) {
    if (SwapsSides(orientation)) std::swap(gathered.Density.X, gathered.Density.Y);
    *metadata = std::move(gathered);
    // Turned by the EXIF alone: an orientation elsewhere (XMP) did not turn these pixels.
    metadata->AsStored = orientation < 2 || orientation > 8;
  }
  return bmp;
}

void WriteJpeg(std::FILE* file, const TBitmap32& picture, int quality, const TMetadata* metadata) {
  if (picture.Empty()) throw EFormatError("an empty picture cannot be written as JPEG");
  if (picture.Width() > JPEG_MAX_DIMENSION || picture.Height() > JPEG_MAX_DIMENSION)
    throw EFormatError("the picture is too large for a JPEG file");
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  std::unique_ptr<TJpegWrite, TJpegWriteDeleter> w(new TJpegWrite{});
  std::vector<TColor32*> rows(std::size_t(picture.Height()));
  for (int y = 0; y < picture.Height(); ++y)
    rows[std::size_t(y)] = const_cast<TColor32*>(picture.ScanLine(y));
  const std::vector<TJpegSegment> segments =
      metadata ? JpegSegmentsOf(*metadata) : std::vector<TJpegSegment>();
  if (!JpegWritePixels(w.get(), file, rows.data(), picture.Width(), picture.Height(), quality,
                       metadata ? &metadata->Density : nullptr, segments.data(), segments.size())) {
    if (w->err.pub.msg_code == JERR_FILE_WRITE && w->err.savedErrno)
      throw EFormatError(std::strerror(w->err.savedErrno));
    throw EFormatError(w->err.message);
  }
}
