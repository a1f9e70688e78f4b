// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Importing a marks picture: which pixels carry no mark, and how it lands on the layer.
#include "formats/ImportMarks.h"

#include <gtest/gtest.h>

#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

constexpr TColor32 kGreen = 0xFF00FF00u;

void ExpectRefused(const std::string& path, const std::string& message) {
  TBitmap32 marks(4, 4, kGreen);
  try {
    ImportMarksFile(path, marks);
    ADD_FAILURE() << "imported " << path;
  } catch (const EImportError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  EXPECT_TRUE(marks.SamePixels(TBitmap32(4, 4, kGreen)));
}

TEST(ImportMarks, ProjectsAndPalettePngsAreRefused) {
  TScratch dir;
  WriteProjectFile(dir("p.TNV"), Pattern(2, 2), Pattern(2, 2));
  ExpectRefused(dir("p.TNV"), "*.TNV files cannot be imported");
  ExpectRefused(DataPath("png/pal8.png"), "Palletized PNG files are not supported");
  ExpectRefused(DataPath("png/pal8-trns.png"), "Palletized PNG files are not supported");
}

TEST(ImportMarks, UnreadableFilesLeaveTheLayer) {
  TScratch dir;
  WriteBytes(dir("bad.bmp"), Bytes(40, 'B'));
  for (const std::string& path : {dir("bad.bmp"), dir("missing.png"), DataPath("png/truncated.png"),
                                  DataPath("jpeg/truncated.jpg")}) {
    TBitmap32 marks(4, 4, kGreen);
    EXPECT_THROW(ImportMarksFile(path, marks), EFileError) << path;
    EXPECT_TRUE(marks.SamePixels(TBitmap32(4, 4, kGreen))) << path;
  }
}

TEST(ImportMarks, OpaqueBlackIsNoMarkAndOtherColoursPaint) {
  TScratch dir;
  // A white background with a black stroke and a red dot, as BMP and as PNG.
  TBitmap32 pic(6, 3, clWhite32);
  for (int x = 0; x < 6; ++x) pic.SetPixel(x, 1, clBlack32);
  pic.SetPixel(5, 2, 0xFFFF0000u);
  for (const char* name : {"m.bmp", "m.png"}) {
    SCOPED_TRACE(name);
    WritePictureFile(dir(name), pic, 90);
    TBitmap32 marks(6, 3, NoMarkColor);
    marks.SetPixel(2, 1, kGreen);  // an existing mark under the black stroke
    marks.SetPixel(2, 0, kGreen);  // and one under the white background
    ImportMarksFile(dir(name), marks);
    EXPECT_EQ(marks.Pixel(2, 1), kGreen);
    EXPECT_EQ(marks.Pixel(0, 1), NoMarkColor);
    EXPECT_EQ(marks.Pixel(2, 0), clWhite32);
    EXPECT_EQ(marks.Pixel(5, 2), 0xFFFF0000u);
  }
}

TEST(ImportMarks, APictureOfAnotherSizeIsScaledByNearestNeighbour) {
  TScratch dir;
  TBitmap32 pic(100, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      pic.SetPixel(x, y, Color32(std::uint8_t(x + 1), std::uint8_t(y + 1), 7));
  WritePictureFile(dir("m.png"), pic, 90);
  TBitmap32 marks(400, 200, NoMarkColor);
  ImportMarksFile(dir("m.png"), marks);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(marks.Pixel(x, y), pic.Pixel(x / 4, y / 4)) << x << "," << y;
}

TEST(ImportMarks, PngAlphaAndTransparentColour) {
  // The PNG's own alpha blends over the layer: 0 leaves it, 255 replaces it.
  TPngInfo info;
  const TBitmap32 rgba = ReadPngFile(DataPath("png/rgba8.png"), info);
  TBitmap32 marks(13, 9, kGreen);
  ImportMarksFile(DataPath("png/rgba8.png"), marks);
  for (std::size_t i = 0; i < rgba.PixelCount(); ++i)
    ASSERT_EQ(marks.Bits()[i], BlendColor32(rgba.Bits()[i], kGreen)) << i;
  EXPECT_EQ(marks.Pixel(0, 8), kGreen);  // the fixture's bottom row is fully transparent

  // A tRNS colour is no mark; every other pixel paints opaque, black included.
  const TBitmap32 trns = ReadPngFile(DataPath("png/rgb8-trns.png"), info);
  TBitmap32 marks2(13, 9, kGreen);
  ImportMarksFile(DataPath("png/rgb8-trns.png"), marks2);
  int free = 0;
  for (std::size_t i = 0; i < trns.PixelCount(); ++i) {
    const TColor32 p = trns.Bits()[i] | 0xFF000000u;
    if (p == info.TransparentColor) {
      ++free;
      ASSERT_EQ(marks2.Bits()[i], kGreen);
    } else {
      ASSERT_EQ(marks2.Bits()[i], p);
    }
  }
  EXPECT_GE(free, 1);
}

TEST(ImportMarks, JpegNearBlackBecomesDarkMarks) {
  TScratch dir;
  // 16 x 16 blocks (whole JPEG blocks after subsampling): exact black and near black.
  TBitmap32 pic(32, 16, clBlack32);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) pic.SetPixel(x, y, Color32(6, 6, 6));
  WritePictureFile(dir("m.jpg"), pic, 100);
  TBitmap32 marks(32, 16, NoMarkColor);
  ImportMarksFile(dir("m.jpg"), marks);
  EXPECT_EQ(marks.Pixel(3, 3), NoMarkColor);
  EXPECT_NE(marks.Pixel(20, 3), NoMarkColor);
  EXPECT_EQ(AlphaComponent(marks.Pixel(20, 3)), 255);
}

TEST(ImportMarks, A32BitBmpKeepsItsAlpha) {
  TScratch dir;
  TBitmap32 pic(3, 1);
  pic.SetPixel(0, 0, 0x00FF0000u);  // transparent red: no mark
  pic.SetPixel(1, 0, 0x80FF0000u);  // half red: mixed
  pic.SetPixel(2, 0, 0xFFFF0000u);
  WritePictureFile(dir("m.bmp"), pic, 90);
  TBitmap32 marks(3, 1, kGreen);
  ImportMarksFile(dir("m.bmp"), marks);
  EXPECT_EQ(marks.Pixel(0, 0), kGreen);
  EXPECT_EQ(marks.Pixel(1, 0), BlendColor32(0x80FF0000u, kGreen));
  EXPECT_EQ(marks.Pixel(2, 0), 0xFFFF0000u);
}

// A layer of another size is cut or padded with no-mark pixels, anchored at the top-left.
TEST(ImportMarks, MarksOfSizeCutsAndPadsAtTheTopLeft) {
  TBitmap32 layer(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) layer.SetPixel(x, y, 0xFF000000u | (10 * y + x + 1));
  const TBitmap32 cut = MarksOfSize(layer, 2, 1);
  EXPECT_EQ(cut.Width(), 2);
  EXPECT_EQ(cut.Height(), 1);
  EXPECT_EQ(cut.Pixel(1, 0), layer.Pixel(1, 0));
  const TBitmap32 padded = MarksOfSize(layer, 4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(padded.Pixel(x, y), x < 3 && y < 2 ? layer.Pixel(x, y) : NoMarkColor)
          << x << "," << y;
  const TBitmap32 mixed = MarksOfSize(layer, 2, 4);  // cut across, padded down
  EXPECT_EQ(mixed.Pixel(1, 1), layer.Pixel(1, 1));
  EXPECT_EQ(mixed.Pixel(1, 3), NoMarkColor);
}

}  // namespace
