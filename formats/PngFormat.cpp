// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/PngFormat.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// libpng reports errors by longjmp. Every function below that calls setjmp is plain C
// in spirit: no object with a destructor lives in it or in the libpng frames it jumps
// over. The C++ callers own the libpng structures and the pixel memory.

namespace {

struct TPngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  TInStream* in = nullptr;
  bool truncated = false;
  bool chunkTooLong = false;
  char message[200] = {};
  // Where the reads stand in the chunk structure: the header bytes gathered so far, or the
  // bytes of data and checksum still to come in the current chunk.
  png_byte chunkHeader[8] = {};
  unsigned headerBytes = 0;
  std::uint64_t chunkLeft = 0;
};

void PngError(png_structp png, png_const_charp msg) {
  auto* s = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", msg ? msg : "unknown error");
  png_longjmp(png, 1);
}

// Warnings (bad ancillary chunks, odd profiles) leave the pixels intact.
void PngWarning(png_structp, png_const_charp) {}

// Follows the chunks through the bytes just read. A chunk that claims more bytes than the
// file has left is refused at its header: libpng would otherwise allocate and zero-fill the
// claimed length of some ancillary chunks, reporting them only as benign errors.
void FollowChunks(png_structp png, TPngState* s, const png_byte* data, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (s->chunkLeft > 0) {
      const std::size_t k = std::size_t(std::min<std::uint64_t>(s->chunkLeft, n - i));
      i += k;
      s->chunkLeft -= k;
      continue;
    }
    s->chunkHeader[s->headerBytes++] = data[i++];
    if (s->headerBytes < 8) continue;
    s->headerBytes = 0;
    const png_byte* h = s->chunkHeader;
    const std::uint32_t length =
        std::uint32_t(h[0]) << 24 | std::uint32_t(h[1]) << 16 | std::uint32_t(h[2]) << 8 | h[3];
    s->chunkLeft = std::uint64_t(length) + 4;  // the data and its checksum
    if (s->chunkLeft > (n - i) + s->in->Remaining()) {
      char type[5] = {};
      for (int k = 0; k < 4; ++k) type[k] = std::isalpha(h[4 + k]) ? char(h[4 + k]) : '?';
      s->chunkTooLong = true;
      std::snprintf(s->message, sizeof s->message,
                    "the file is truncated (its \"%s\" chunk claims %u bytes, more than the "
                    "file has left)",
                    type, unsigned(length));
      png_longjmp(png, 1);
    }
  }
}

void PngReadData(png_structp png, png_bytep data, std::size_t n) {
  auto* s = static_cast<TPngState*>(png_get_io_ptr(png));
  if (s->in->ReadSome(data, n) != n) {
    s->truncated = true;
    png_error(png, "the file is truncated");
  }
  FollowChunks(png, s, data, n);
}

struct TPngHeader {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  bool hasTrns = false;
  png_uint_16 trnsGray = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};

bool PngReadHeader(TPngState* s, TPngHeader* h) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, s, PngReadData);
  // Sizes are checked against the picture limits by the caller.
  png_set_user_limits(s->png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(s->png, 16u << 20);
  png_set_chunk_cache_max(s->png, 1000);
  png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_read_info(s->png, s->info);
  png_get_IHDR(s->png, s->info, &h->width, &h->height, &h->depth, &h->colorType, &h->interlace,
               nullptr, nullptr);
  png_bytep alpha = nullptr;
  int count = 0;
  png_color_16p color = nullptr;
  if (png_get_valid(s->png, s->info, PNG_INFO_tRNS) &&
      png_get_tRNS(s->png, s->info, &alpha, &count, &color) && color) {
    h->hasTrns = true;
    h->trnsGray = color->gray;
    h->trnsRed = color->red;
    h->trnsGreen = color->green;
    h->trnsBlue = color->blue;
  }
  return true;
}

// Reads the image as 8-bit B, G, R, A into rows (one pointer per row, 4·width bytes each).
bool PngReadPixels(TPngState* s, const TPngHeader* h, png_bytep* rows) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_structp png = s->png;
  if (h->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (h->colorType == PNG_COLOR_TYPE_GRAY && h->depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (h->depth == 16) png_set_scale_16(png);
  if (!(h->colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, s->info);
  if (png_get_rowbytes(png, s->info) != std::size_t(h->width) * 4)
    png_error(png, "unexpected row layout after conversion");
  png_read_image(png, rows);
  return true;
}

// The tRNS value of a grey or truecolour PNG at 8 bits, as its pixels are converted.
std::uint8_t To8(unsigned v, int depth) {
  if (depth == 16) return std::uint8_t((v * 255u + 32767u) / 65535u);
  if (depth == 8) return std::uint8_t(v & 0xFF);
  const unsigned max = (1u << depth) - 1;
  return std::uint8_t((v & max) * 255u / max);
}

class TPngReadHandle {
 public:
  explicit TPngReadHandle(TPngState& s) : s_(s) {
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngError, PngWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
      Release();
      throw EFormatError("not enough memory to read the PNG file");
    }
  }
  ~TPngReadHandle() { Release(); }
  TPngReadHandle(const TPngReadHandle&) = delete;
  TPngReadHandle& operator=(const TPngReadHandle&) = delete;

 private:
  void Release() {
    if (s_.png) png_destroy_read_struct(&s_.png, s_.info ? &s_.info : nullptr, nullptr);
    s_.png = nullptr;
    s_.info = nullptr;
  }
  TPngState& s_;
};

[[noreturn]] void ReadFailure(const TPngState& s) {
  if (s.chunkTooLong) throw EFormatError(s.message);
  if (s.truncated) throw EFormatError("the file is truncated (the PNG data is cut short)");
  throw EFormatError(std::string("the PNG data is damaged (") + s.message + ")");
}

}  // namespace

TBitmap32 ReadPng(TInStream& in, TPngInfo& info, TMetadata* metadata) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t sig[8];
  if (in.ReadSome(sig, 8) != 8 || std::memcmp(sig, signature, 8) != 0)
    throw EFormatError("not a PNG file (wrong signature)");
  TPngState s;
  s.in = &in;
  TPngReadHandle handle(s);
  png_set_sig_bytes(s.png, 8);
  TPngHeader h;
  if (!PngReadHeader(&s, &h)) ReadFailure(s);
  CheckBitmapSize(h.width, h.height);
  // Deflate packs at most 1032 bytes into one, so a file too short for its rows even at
  // that ratio is refused before the picture is allocated.
  static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  const std::uint64_t rowBytes =
      1 +
      (std::uint64_t(h.width) * std::uint64_t(channels[h.colorType & 7]) * std::uint64_t(h.depth) +
       7) /
          8;
  if (in.Remaining() < rowBytes * h.height / 1032)
    throw EFormatError("the file is truncated (too short for a " + std::to_string(h.width) + " x " +
                       std::to_string(h.height) + " picture)");

  TPngInfo result;
  result.ColorType = h.colorType;
  result.HasAlpha = (h.colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (h.hasTrns && h.colorType != PNG_COLOR_TYPE_PALETTE && !result.HasAlpha) {
    result.HasTransparentColor = true;
    if (h.colorType == PNG_COLOR_TYPE_GRAY) {
      const std::uint8_t g = To8(h.trnsGray, h.depth);
      result.TransparentColor = Color32(g, g, g);
    } else {
      result.TransparentColor =
          Color32(To8(h.trnsRed, h.depth), To8(h.trnsGreen, h.depth), To8(h.trnsBlue, h.depth));
    }
  }

  // Left unset: libpng writes every pixel (of every pass, when interlaced), and a file that
  // fails half-way costs only the memory of the rows it reached.
  TBitmap32 bmp;
  bmp.SetSizeUnset(int(h.width), int(h.height));
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 y = 0; y < h.height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(bmp.ScanLine(int(y)));
  if (!PngReadPixels(&s, &h, rows.data())) ReadFailure(s);
  if (metadata) {
    // The chunks may lie on either side of the pixels: walked again from the first.
    in.Rewind();
    in.Skip(8);
    *metadata = ReadPngMetadata(in);
    metadata->AsStored = true;  // a PNG's orientation is not applied to its pixels
  }
  info = result;
  return bmp;
}

void FlattenOverBlack(TBitmap32& picture) {
  TColor32* p = picture.Bits();
  for (std::size_t i = 0, n = picture.PixelCount(); i < n; ++i) {
    const unsigned a = p[i] >> 24;
    if (a == 255) continue;
    const auto mul = [a](unsigned c) { return (c * a + 127) / 255; };
    p[i] = Color32(std::uint8_t(mul(RedComponent(p[i]))), std::uint8_t(mul(GreenComponent(p[i]))),
                   std::uint8_t(mul(BlueComponent(p[i]))));
  }
}
