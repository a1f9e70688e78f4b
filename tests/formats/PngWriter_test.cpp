// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The PNG writer: pictures compressed in several groups of rows read back exactly through
// libpng, whatever the shape, and the stream is one valid zlib stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>

#include "formats/FileFormats.h"
#include "formats/PngFormat.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

// Flat areas, gradients and noise, so that every row filter has its turn; alpha varies
// (the file has none).
TBitmap32 Mixed(int w, int h) {
  TBitmap32 b(w, h);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int zone = (x / 97 + y / 61) % 4;
      const std::uint32_t r = rng();
      std::uint8_t c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = zone == 0   ? 40
               : zone == 1 ? std::uint8_t(x + 3 * y + 50 * k)
               : zone == 2 ? std::uint8_t(r >> (8 * k))
                           : std::uint8_t((x * y) >> (k + 2));
      b.SetPixel(x, y, Color32(c[0], c[1], c[2], std::uint8_t(r >> 24)));
    }
  return b;
}

// The IDAT data of a PNG file, concatenated.
Bytes IdatStream(const Bytes& file) {
  Bytes z;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t n = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                          std::size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::equal(file.begin() + at + 4, file.begin() + at + 8, "IDAT"))
      z.insert(z.end(), file.begin() + at + 8, file.begin() + at + 8 + n);
    at += 12 + n;
  }
  return z;
}

TEST(PngWriter, GroupsOfRowsReadBackExactly) {
  // {width, height}: one pixel, one column, several groups of ordinary rows, rows so wide
  // that each group holds a few (17 rows, and 10 at the widest picture).
  const int sizes[][2] = {{1, 1}, {1, 3000}, {700, 1600}, {20000, 120}, {32767, 40}};
  TScratch dir;
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]));
    TBitmap32 pic = Mixed(s[0], s[1]);
    WritePictureFile(dir("x.png"), pic, 90);
    const TBitmap32 back = ReadPictureFile(dir("x.png"));
    for (std::size_t i = 0; i < pic.PixelCount(); ++i) pic.Bits()[i] |= 0xFF000000u;
    EXPECT_TRUE(back.SamePixels(pic));

    // One zlib stream, complete, of exactly the filtered rows.
    const Bytes z = IdatStream(ReadBytes(dir("x.png")));
    const std::size_t expected = std::size_t(s[1]) * (1 + 3 * std::size_t(s[0]));
    Bytes out(expected + 1);
    uLongf outLen = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &outLen, z.data(), uLong(z.size())), Z_OK);
    EXPECT_EQ(outLen, expected);
  }
}

TEST(PngWriter, AFullDeviceIsAnError) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  if (!f) GTEST_SKIP() << "no /dev/full";
  EXPECT_THROW(WritePng(f, Mixed(2000, 1000)), EFormatError);
  std::fclose(f);
}

}  // namespace
