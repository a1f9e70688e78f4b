// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/BmpFormat.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FreshPages.h"

static_assert(std::endian::native == std::endian::little,
              "pixels are copied to and from files as little-endian 0xAARRGGBB");

namespace {

enum class TBmpSource { Record, File };

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4,
                        BI_PNG = 5, BI_ALPHABITFIELDS = 6;

[[noreturn]] void Fail(const std::string& reason) {
  throw EFormatError(reason);
}

bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:   // OS/2 1.x core header
    case 16:   // OS/2 2.x, shortened
    case 40:   // Windows info header
    case 52:   // with the colour masks
    case 56:   // with the alpha mask too
    case 64:   // OS/2 2.x
    case 108:  // V4
    case 124:  // V5
      return true;
    default:
      return false;
  }
}

// OS/2 2.x headers give codes 3 and 4 other meanings than Windows does. Run-length codes
// are read for the one bit depth each is made for.
void CheckCompression(std::uint32_t compression, bool os2, int bpp) {
  const char* name = nullptr;
  switch (compression) {
    case BI_RGB:
      return;
    case BI_BITFIELDS:
      if (os2) {
        name = "Huffman 1D";
        break;
      }
      [[fallthrough]];
    case BI_ALPHABITFIELDS:
      if (bpp != 16 && bpp != 32)
        Fail("bit-field masks need 16 or 32 bits per pixel, not " + std::to_string(bpp));
      return;
    case BI_RLE8:
    case BI_RLE4: {
      const int wanted = compression == BI_RLE8 ? 8 : 4;
      if (bpp != wanted)
        Fail(std::string(compression == BI_RLE8 ? "RLE8" : "RLE4") + " compression needs " +
             std::to_string(wanted) + " bits per pixel, not " + std::to_string(bpp));
      return;
    }
    case BI_JPEG:
      name = os2 ? "RLE24" : "JPEG";
      break;
    case BI_PNG:
      name = "PNG";
      break;
    default:
      Fail("unknown compression method " + std::to_string(compression));
  }
  Fail(std::string(name) +
       " compression is not supported (only uncompressed and RLE BMP files can be read)");
}

// One colour channel given by a bit-field mask, scaled to 0..255.
struct TChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // the largest value of the field

  explicit TChannel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    const std::uint32_t field = m >> shift;
    if ((field & (field + 1)) != 0) Fail("a bit-field mask is not one run of bits");
    max = field;
  }
  std::uint32_t Get(std::uint32_t v, std::uint32_t absent) const {
    if (!mask) return absent;
    return std::uint32_t((((v & mask) >> shift) * 255 + max / 2) / max);
  }
};

struct TBmpLayout {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t sizeImage = 0;
  std::array<TColor32, 256> palette{};
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
};

void DecodeRow(const TBmpLayout& b, const TChannel* ch, const std::uint8_t* src, TColor32* dst) {
  const std::int64_t w = b.width;
  if (w == 0) return;
  switch (b.bpp) {
    case 1:
    case 2:
    case 4:
    case 8: {
      const int bpp = b.bpp, perByte = 8 / bpp;
      const unsigned m = (1u << bpp) - 1;
      for (std::int64_t x = 0; x < w; ++x) {
        const int k = int(x % perByte);
        dst[x] = b.palette[(src[x / perByte] >> (8 - bpp * (k + 1))) & m];
      }
      return;
    }
    case 24:
      for (std::int64_t x = 0; x < w; ++x, src += 3) dst[x] = Color32(src[2], src[1], src[0]);
      return;
    default:
      break;
  }
  if (b.bpp == 32 && b.compression == BI_RGB) {
    std::memcpy(dst, src, std::size_t(w) * 4);
    return;
  }
  const int bytes = b.bpp / 8;
  for (std::int64_t x = 0; x < w; ++x, src += bytes) {
    const std::uint32_t v = bytes == 2 ? GetU16(src) : GetU32(src);
    dst[x] = Color32(std::uint8_t(ch[0].Get(v, 0)), std::uint8_t(ch[1].Get(v, 0)),
                     std::uint8_t(ch[2].Get(v, 0)), std::uint8_t(ch[3].Get(v, 255)));
  }
}

bool IsRle(std::uint32_t compression) {
  return compression == BI_RLE8 || compression == BI_RLE4;
}

// Run-length coded pixels (RLE8, RLE4), bottom row first: runs of one index (RLE4: two
// alternating), literal runs padded to 16 bits, and the escapes end of line, end of
// bitmap and delta. Pixels the codes never reach keep the black bmp starts with. A code
// that would reach outside the picture, or data that end before the end-of-bitmap code
// while rows remain, make the file an error. Encoders (ImageMagick among them) code the
// padding of each row as pixels too: a row may run on to its stored width, rounded up to
// 32 bits as in an uncompressed file, and those pixels are dropped.
// Without a picture the codes are only checked: a damaged file is refused before the
// picture its header claims is allocated.
void DecodeRle(const TBmpLayout& b, const std::vector<std::uint8_t>& data, TBitmap32* bmp) {
  const bool rle4 = b.compression == BI_RLE4;
  const std::int64_t w = b.width, h = b.height;
  const std::int64_t stored = (w * b.bpp + 31) / 32 * 32 / b.bpp;
  std::size_t at = 0;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto outside = [](const char* what) {
    Fail(std::string("the RLE data is damaged (") + what + " reaches outside the picture)");
  };
  auto put = [&](std::uint8_t index) {
    if (x < w) bmp->ScanLine(int(h - 1 - y))[x] = b.palette[index];
    ++x;
  };
  while (true) {
    if (data.size() - at < 2) {
      if (y >= h) return;  // every row is complete; only the end-of-bitmap code is missing
      Fail("the file is truncated (RLE data ends before the end-of-bitmap code)");
    }
    const std::uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (y >= h || x + count > stored) outside("a run");
      if (!bmp) {
        x += count;
        continue;
      }
      for (int i = 0; i < count; ++i)
        put(rle4 ? std::uint8_t((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        if (y >= h) outside("an end of line");
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2: {  // delta: right and up
        if (data.size() - at < 2) Fail("the file is truncated (RLE data ends inside a delta code)");
        const std::int64_t dx = data[at], dy = data[at + 1];
        at += 2;
        if (x + dx > stored || y + dy >= h) outside("a delta");
        x += dx;
        y += dy;
        break;
      }
      default: {  // a literal run of `value` pixels
        const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : value;
        const std::size_t padded = (bytes + 1) & ~std::size_t(1);
        if (data.size() - at < padded)
          Fail("the file is truncated (RLE data ends inside a literal run)");
        if (y >= h || x + value > stored) outside("a literal run");
        const std::uint8_t* src = data.data() + at;
        at += padded;
        if (!bmp) {
          x += value;
          break;
        }
        for (int i = 0; i < value; ++i)
          put(rle4 ? std::uint8_t((i & 1) ? src[i / 2] & 15 : src[i / 2] >> 4) : src[i]);
        break;
      }
    }
  }
}

TBitmap32 ReadBmp(TInStream& in, TBmpSource source) {
  std::uint8_t fh[14];
  in.ReadExact(fh, sizeof fh, "file header");
  if (fh[0] != 'B' || fh[1] != 'M') Fail("not a BMP file (it does not start with \"BM\")");
  const std::uint32_t offBits = GetU32(fh + 10);

  std::uint8_t ih[124] = {};
  in.ReadExact(ih, 4, "info header");
  const std::uint32_t headerSize = GetU32(ih);
  if (!KnownHeaderSize(headerSize))
    Fail("unsupported info header size (" + std::to_string(headerSize) + " bytes)");
  in.ReadExact(ih + 4, headerSize - 4, "info header");
  std::uint64_t pos = 14 + headerSize;

  TBmpLayout b;
  const bool core = headerSize == 12;
  const bool os2 = headerSize == 16 || headerSize == 64;
  int planes;
  std::uint32_t clrUsed = 0;
  if (core) {
    b.width = GetU16(ih + 4);
    b.height = GetU16(ih + 6);
    planes = GetU16(ih + 8);
    b.bpp = GetU16(ih + 10);
  } else {
    b.width = GetI32(ih + 4);
    b.height = GetI32(ih + 8);
    planes = GetU16(ih + 12);
    b.bpp = GetU16(ih + 14);
    b.compression = GetU32(ih + 16);
    b.sizeImage = GetU32(ih + 20);
    clrUsed = GetU32(ih + 32);
  }
  if (b.height < 0) {
    b.topDown = true;
    b.height = -b.height;
  }
  if (planes != 1) Fail("bad number of colour planes (" + std::to_string(planes) + ", must be 1)");
  switch (b.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail("unsupported bit count " + std::to_string(b.bpp) +
           " (bits per pixel must be 1, 2, 4, 8, 16, 24 or 32)");
  }
  CheckCompression(b.compression, os2, b.bpp);
  if (b.width < 0) Fail("the width is negative (" + std::to_string(b.width) + ")");
  if (b.topDown && IsRle(b.compression))
    Fail("an RLE-compressed BMP file cannot be stored top-down (its height is negative)");
  CheckBitmapSize(b.width, b.height);

  // Bit-field masks: inside V2 and larger headers, else right after the info header.
  if (b.compression == BI_BITFIELDS || b.compression == BI_ALPHABITFIELDS) {
    const int count = b.compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (headerSize >= 52) {
      for (int i = 0; i < 4 && 40 + 4 * i + 4 <= int(headerSize); ++i)
        b.masks[i] = GetU32(ih + 40 + 4 * i);
    } else {
      std::uint8_t m[16];
      in.ReadExact(m, std::size_t(4 * count), "colour masks");
      for (int i = 0; i < count; ++i) b.masks[i] = GetU32(m + 4 * i);
      pos += 4 * count;
    }
    if (b.bpp == 16)
      for (auto& m : b.masks) m &= 0xFFFF;
    if (!b.masks[0] && !b.masks[1] && !b.masks[2])
      Fail("the bit-field masks of red, green and blue are all zero");
  } else if (b.bpp == 16) {
    b.masks = {0x7C00, 0x03E0, 0x001F, 0};
  }

  // Colour table: biClrUsed entries, or the default count of a palette picture.
  const std::uint64_t entrySize = core ? 3 : 4;
  const std::uint64_t paletteMax = b.bpp <= 8 ? 1u << b.bpp : 0;
  std::uint64_t entries = clrUsed ? clrUsed : paletteMax;
  // In a file the table ends where bfOffBits puts the pixels: some files give a shorter
  // table than the default. A table larger than the picture can use must fit there.
  if (source == TBmpSource::File && offBits >= pos && offBits < pos + entries * entrySize) {
    if (b.bpp <= 8 && entries > paletteMax)
      Fail("the colour table has " + std::to_string(entries) + " entries, more than a " +
           std::to_string(b.bpp) + "-bit picture can use");
    entries = (offBits - pos) / entrySize;
  }
  if (entries * entrySize > in.Remaining()) Fail("the file is truncated (colour table cut short)");
  b.palette.fill(clBlack32);
  const std::uint64_t kept = std::min<std::uint64_t>(entries, b.palette.size());
  for (std::uint64_t i = 0; i < kept; ++i) {
    std::uint8_t e[4];
    in.ReadExact(e, std::size_t(entrySize), "colour table");
    b.palette[i] = Color32(e[2], e[1], e[0]);
  }
  in.Skip((entries - kept) * entrySize);
  pos += entries * entrySize;

  // Pixel rows, each padded to 4 bytes; the last row may come without its padding.
  const bool rle = IsRle(b.compression);
  const std::uint64_t w = std::uint64_t(b.width), h = std::uint64_t(b.height);
  const std::uint64_t stride = (w * std::uint64_t(b.bpp) + 31) / 32 * 4;
  const std::uint64_t rowBytes = (w * std::uint64_t(b.bpp) + 7) / 8;
  const std::uint64_t needed = h && !rle ? stride * (h - 1) + rowBytes : 0;
  std::uint64_t available;
  if (source == TBmpSource::File) {
    if (offBits > pos) {
      if (offBits - pos > in.Remaining())
        Fail("the file is truncated (the pixel data would start past its end)");
      in.Skip(offBits - pos);
    }
    available = in.Remaining();
  } else {
    const std::uint64_t declared = b.sizeImage ? b.sizeImage : stride * h;
    if (declared < needed)
      Fail("the pixel data size in the header (" + std::to_string(declared) +
           " bytes) is smaller than a " + std::to_string(w) + " x " + std::to_string(h) +
           " picture of " + std::to_string(b.bpp) + " bits needs");
    available = std::min(declared, in.Remaining());
  }
  if (available < needed) Fail("the file is truncated (pixel data shorter than its header says)");

  if (rle) {
    // A few bytes of codes may leave most of a picture black, but not a picture of
    // gigabytes: no encoder packs more than a thousand pixels into a byte.
    constexpr std::uint64_t kMostPixelsPerByte = 1024;
    if (w * h > (std::uint64_t(1) << 20) && w * h > kMostPixelsPerByte * available)
      Fail("the RLE data (" + std::to_string(available) + " bytes) is far too short for a " +
           std::to_string(w) + " x " + std::to_string(h) + " picture");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(available));
    in.ReadExact(data.data(), data.size(), "pixel data");
    DecodeRle(b, data, nullptr);
    TBitmap32 bmp(static_cast<int>(w), static_cast<int>(h), clBlack32);
    DecodeRle(b, data, &bmp);
    // A record ends where its declared data end, wherever the codes stopped.
    return bmp;
  }

  const TChannel channels[4] = {TChannel(b.masks[0]), TChannel(b.masks[1]), TChannel(b.masks[2]),
                                TChannel(b.masks[3])};
  TBitmap32 bmp(static_cast<int>(w), static_cast<int>(h));
  // Every row is written below, from data the checks above found there.
  TouchFreshPages(bmp.Bits(), bmp.PixelCount() * sizeof(TColor32));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  std::uint64_t consumed = 0;
  for (std::uint64_t r = 0; r < h; ++r) {
    const std::size_t n = std::size_t(std::min(stride, available - consumed));
    in.ReadExact(row.data(), n, "pixel data");
    consumed += n;
    const int y = b.topDown ? int(r) : int(h - 1 - r);
    DecodeRow(b, channels, row.data(), bmp.ScanLine(y));
  }
  if (source == TBmpSource::Record) {
    in.Skip(available - consumed);
  } else if (b.bpp == 32 && b.compression == BI_RGB && bmp.PixelCount()) {
    const TColor32* p = bmp.Bits();
    bool anyAlpha = false;
    for (std::size_t i = 0, n = bmp.PixelCount(); i < n && !anyAlpha; ++i) anyAlpha = p[i] >> 24;
    if (!anyAlpha) {
      TColor32* q = bmp.Bits();
      for (std::size_t i = 0, n = bmp.PixelCount(); i < n; ++i) q[i] |= 0xFF000000u;
    }
  }
  return bmp;
}

}  // namespace

TBitmap32 ReadBmpRecord(TInStream& in) {
  return ReadBmp(in, TBmpSource::Record);
}
TBitmap32 ReadBmpFile(TInStream& in) {
  return ReadBmp(in, TBmpSource::File);
}

void WriteBmpRecord(TOutStream& out, const TBitmap32& picture) {
  const int w = picture.Width(), h = picture.Height();
  const std::uint64_t pixelBytes = 4 * std::uint64_t(w) * std::uint64_t(h);
  std::uint8_t hdr[54] = {};
  hdr[0] = 'B';
  hdr[1] = 'M';
  PutU32(hdr + 2, std::uint32_t(54 + pixelBytes));
  PutU32(hdr + 10, 54);
  PutU32(hdr + 14, 40);
  PutU32(hdr + 18, std::uint32_t(w));
  PutU32(hdr + 22, std::uint32_t(h));
  PutU16(hdr + 26, 1);
  PutU16(hdr + 28, 32);
  PutU32(hdr + 34, std::uint32_t(pixelBytes));
  out.Write(hdr, sizeof hdr);
  for (int y = h - 1; y >= 0; --y) out.Write(picture.ScanLine(y), std::size_t(w) * 4);
}
