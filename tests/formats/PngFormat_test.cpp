// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The PNG reader: every colour type and depth against ImageMagick's decoding, what it
// tells beside the pixels, and damaged files.
#include "formats/PngFormat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

struct TPngFixture {
  const char* name;
  int colorType;
  bool alpha, transparentColor;
};

// 13 x 9 pictures; see tests/data/png/make-fixtures.sh.
const TPngFixture kPngs[] = {
    {"gray1", 0, false, false},
    {"gray2", 0, false, false},
    {"gray4", 0, false, false},
    {"gray8", 0, false, false},
    {"gray16", 0, false, false},
    {"gray8-trns", 0, false, true},
    {"graya8", 4, true, false},
    {"graya16", 4, true, false},
    {"rgb8", 2, false, false},
    {"rgb16", 2, false, false},
    {"rgb8-trns", 2, false, true},
    {"rgb8-interlaced", 2, false, false},
    {"rgba8", 6, true, false},
    {"rgba16", 6, true, false},
    {"rgba8-interlaced", 6, true, false},
    {"pal1", 3, false, false},
    {"pal4", 3, false, false},
    {"pal8", 3, false, false},
    {"pal8-trns", 3, false, false},
};

TEST(PngReader, DecodesEveryKindLikeTheReference) {
  for (const TPngFixture& f : kPngs) {
    SCOPED_TRACE(f.name);
    TPngInfo info;
    const TBitmap32 bmp = ReadPngFile(DataPath(std::string("png/") + f.name + ".png"), info);
    const TBitmap32 ref =
        ReadRgbaReference(DataPath(std::string("png/") + f.name + ".rgba"), 13, 9);
    EXPECT_LE(MaxChannelDiff(bmp, ref), 1);
    EXPECT_EQ(info.ColorType, f.colorType);
    EXPECT_EQ(info.HasAlpha, f.alpha);
    EXPECT_EQ(info.HasTransparentColor, f.transparentColor);
  }
}

TEST(PngReader, TransparentColourIsTheTopLeftPixel) {
  // The fixtures made the colour of their top-left pixel transparent.
  for (const char* name : {"gray8-trns", "rgb8-trns"}) {
    SCOPED_TRACE(name);
    TPngInfo info;
    const TBitmap32 bmp = ReadPngFile(DataPath(std::string("png/") + name + ".png"), info);
    ASSERT_TRUE(info.HasTransparentColor);
    EXPECT_EQ(AlphaComponent(info.TransparentColor), 255);
    EXPECT_EQ(bmp.Pixel(0, 0), info.TransparentColor & 0x00FFFFFFu);
  }
}

TEST(PngReader, PicturesOpenFlattenedOverBlack) {
  TPngInfo info;
  const TBitmap32 raw = ReadPngFile(DataPath("png/rgba8.png"), info);
  const TBitmap32 flat = ReadPictureFile(DataPath("png/rgba8.png"));
  ASSERT_EQ(flat.Width(), raw.Width());
  for (std::size_t i = 0; i < raw.PixelCount(); ++i) {
    const TColor32 r = raw.Bits()[i], f = flat.Bits()[i];
    ASSERT_EQ(AlphaComponent(f), 255);
    const unsigned a = AlphaComponent(r);
    ASSERT_EQ(RedComponent(f), (RedComponent(r) * a + 127) / 255);
    ASSERT_EQ(BlueComponent(f), (BlueComponent(r) * a + 127) / 255);
  }
  // A transparent colour turns black.
  const TBitmap32 trns = ReadPictureFile(DataPath("png/rgb8-trns.png"));
  EXPECT_EQ(trns.Pixel(0, 0), clBlack32);
}

// A PNG with a valid IHDR of the given size, colour type and depth, then an empty IDAT.
Bytes PngHeaderOnly(std::uint32_t w, std::uint32_t h, int depth, int colorType) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
  for (int v : {depth, colorType, 0, 0, 0}) b.push_back(std::uint8_t(v));
  const uLong crc = crc32(0, b.data() + 12, 17);
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(crc >> s));
  const Bytes idat = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
  b.insert(b.end(), idat.begin(), idat.end());
  const uLong crc2 = crc32(0, idat.data() + 4, 4);
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(crc2 >> s));
  return b;
}

std::string PngError(const Bytes& b) {
  try {
    TMemoryInStream in(b.data(), b.size());
    TPngInfo info;
    ReadPng(in, info);
    return "";
  } catch (const EFormatError& e) {
    return e.what();
  } catch (const EBitmapError& e) {
    return e.what();
  }
}

TEST(PngReader, RefusesDamagedFiles) {
  EXPECT_NE(PngError(PngHeaderOnly(40000, 10, 8, 2)).find("too large"), std::string::npos);
  EXPECT_NE(PngError(PngHeaderOnly(20000, 20000, 8, 2)).find("too large"), std::string::npos);
  EXPECT_NE(PngError(PngHeaderOnly(10, 10, 3, 2)).find("damaged"), std::string::npos);
  EXPECT_NE(PngError(PngHeaderOnly(10, 10, 8, 2)), "");
  // A few bytes claiming a gigabyte of pixels: refused before the picture is allocated.
  EXPECT_NE(PngError(PngHeaderOnly(16000, 16000, 16, 6)).find("too short for a 16000 x 16000"),
            std::string::npos);
  Bytes crc = ReadBytes(DataPath("png/rgb8.png"));
  crc[20] ^= 1;  // inside IHDR: its CRC no longer matches
  EXPECT_NE(PngError(crc).find("damaged"), std::string::npos);
  EXPECT_NE(PngError(Bytes{1, 2, 3}).find("not a PNG"), std::string::npos);
  // Cut anywhere: an error, never a crash or a read past the end.
  for (const char* name : {"rgba16", "pal4", "rgb8-interlaced"}) {
    const Bytes full = ReadBytes(DataPath(std::string("png/") + name + ".png"));
    for (std::size_t n = 0; n + 12 < full.size(); ++n)
      ASSERT_NE(PngError(Bytes(full.begin(), full.begin() + std::ptrdiff_t(n))), "")
          << name << " cut to " << n;
  }
}

// png with a chunk inserted after IHDR; the checksum right or wrong.
Bytes WithChunk(Bytes png, const char* type, const Bytes& data, bool goodCrc = true) {
  Bytes chunk;
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(std::uint8_t(data.size() >> s));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4)) ^ (goodCrc ? 0 : 1);
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(std::uint8_t(crc >> s));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// A chunk claiming more bytes than the file has left is refused at its header, whatever its
// type (libpng would allocate and zero-fill some of them first); the benign faults of
// ancillary chunks still leave the picture readable.
TEST(PngReader, ChunkLengthsAreCheckedAgainstTheFile) {
  const Bytes rgb8 = ReadBytes(DataPath("png/rgb8.png"));
  TPngInfo info;
  TMemoryInStream plainIn(rgb8.data(), rgb8.size());
  const TBitmap32 plain = ReadPng(plainIn, info);
  for (const Bytes& ok : {WithChunk(rgb8, "tEXt", {'a', 0, 'b'}, false),
                          WithChunk(rgb8, "zTXt", {'a', 0, 0, 1, 2, 3}),
                          WithChunk(rgb8, "ruSt", Bytes(100, 7), false)}) {
    TMemoryInStream in(ok.data(), ok.size());
    EXPECT_TRUE(ReadPng(in, info).SamePixels(plain));
  }
  for (const char* type : {"tEXt", "iTXt", "zTXt", "iCCP", "IDAT"}) {
    SCOPED_TRACE(type);
    // A chunk header, then three bytes of data and four of checksum: a claim of three bytes
    // fits (libpng then finds what else is wrong), four or more do not.
    Bytes cut = WithChunk(rgb8, type, {});
    cut.resize(33 + 8);
    cut.insert(cut.end(), {'a', 'b', 'c', 1, 2, 3, 4});
    const struct {
      std::uint32_t claim;
      bool refused;
    } claims[] = {{0x7FFFFFF0u, true}, {4, true}, {3, false}};
    for (const auto& c : claims) {
      Bytes b = cut;
      for (int i = 0; i < 4; ++i) b[33 + std::size_t(i)] = std::uint8_t(c.claim >> (24 - 8 * i));
      const std::string msg = PngError(b);
      const std::string expected =
          "truncated (its \"" + std::string(type) + "\" chunk claims " + std::to_string(c.claim);
      EXPECT_EQ(msg.find(expected) != std::string::npos, c.refused) << c.claim << ": " << msg;
      EXPECT_NE(msg, "");
    }
  }
}

}  // namespace
