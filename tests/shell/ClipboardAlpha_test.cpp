// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The marks' clipboard form: the alpha record byte by byte, what a damaged record does, and
// strokes carried through colours plus record onto layers of the same and of twice the size.
#include "shell/ClipboardAlpha.h"

#include <gtest/gtest.h>

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// A 3 × 2 layer with marks, no marks and one half-transparent pixel.
TBitmap32 Layer3x2() {
  TBitmap32 m(3, 2, NoMarkColor);
  m.SetPixel(0, 0, kRed);
  m.SetPixel(2, 0, 0x80123456u);
  m.SetPixel(1, 1, kBlue);
  return m;
}

// What Copy strokes places and Paste strokes reads back.
void CopyAndPaste(const TBitmap32& from, TBitmap32& to) {
  const std::vector<std::uint8_t> record = MakeAlphaRecord(from);
  PasteStrokesOnto(OpaqueColors(from), record, to);
}

TEST(ClipboardAlpha, RecordIsCountThenAlphaTopRowFirst) {
  const std::vector<std::uint8_t> expected = {6, 0, 0, 0, 255, 0, 0x80, 0, 255, 0};
  EXPECT_EQ(MakeAlphaRecord(Layer3x2()), expected);
  // The count is little-endian over all four bytes.
  const std::vector<std::uint8_t> wide = MakeAlphaRecord(TBitmap32(300, 300));
  ASSERT_EQ(wide.size(), 4u + 90000u);
  EXPECT_EQ(std::vector<std::uint8_t>(wide.begin(), wide.begin() + 4),
            (std::vector<std::uint8_t>{0x90, 0x5F, 0x01, 0x00}));
}

TEST(ClipboardAlpha, ColoursAreOpaqueAndBlackWithoutMarks) {
  const TBitmap32 colors = OpaqueColors(Layer3x2());
  EXPECT_EQ(colors.Pixel(0, 0), kRed);
  EXPECT_EQ(colors.Pixel(1, 0), clBlack32);
  EXPECT_EQ(colors.Pixel(2, 0), 0xFF123456u);
  EXPECT_EQ(colors.Pixel(1, 1), kBlue);
}

TEST(ClipboardAlpha, DamagedRecordsAreRefusedAndChangeNothing) {
  const std::vector<std::uint8_t> good = MakeAlphaRecord(Layer3x2());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    const char* message;
  };
  std::vector<std::uint8_t> shortRecord(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> otherCount = good;
  otherCount[0] = 5;
  std::vector<std::uint8_t> hugeCount = good;
  hugeCount[3] = 0x80;
  const Case cases[] = {
      {"count of another size", otherCount, "for 5 pixels, its picture has 6"},
      {"count in the top byte", hugeCount, "its picture has 6"},
      {"one byte short", shortRecord, "cut short: 5 of 6 bytes"},
      {"no count at all", {6, 0, 0}, "cut short: 3 bytes"},
      {"empty", {}, "cut short: 0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap32 marks(6, 4, kGreen);
    try {
      PasteStrokesOnto(OpaqueColors(Layer3x2()), c.record, marks);
      ADD_FAILURE() << "accepted";
    } catch (const EClipboardError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(marks.SamePixels(TBitmap32(6, 4, kGreen)));
  }
  // Bytes past the count's end are slack of the block, not an error.
  std::vector<std::uint8_t> longer = good;
  longer.push_back(7);
  TBitmap32 colors = OpaqueColors(Layer3x2());
  ApplyAlphaRecord(longer, colors);
  EXPECT_TRUE(colors.SamePixels(Layer3x2()));
}

TEST(ClipboardAlpha, StrokesBackIntoTheSameLayerChangeNothing) {
  // Opaque marks and no marks, as the marking tools leave them, over a document's layer.
  TBitmap32 layer(5, 4, NoMarkColor);
  layer.SetPixel(0, 0, kRed);
  layer.SetPixel(4, 3, kBlue);
  layer.SetPixel(2, 1, clBlack32);  // an opaque black mark is a mark, not "none"
  TBitmap32 target(layer);
  CopyAndPaste(layer, target);
  EXPECT_TRUE(target.SamePixels(layer));
}

TEST(ClipboardAlpha, StrokesIntoTwiceTheSizeDoubleEveryPixel) {
  TBitmap32 from(3, 2, NoMarkColor);
  from.SetPixel(0, 0, kRed);
  from.SetPixel(2, 1, kBlue);
  from.SetPixel(1, 0, clBlack32);
  // The target's own marks stay where the copied layer had none.
  TBitmap32 to(6, 4, NoMarkColor);
  to.SetPixel(3, 3, kGreen);
  CopyAndPaste(from, to);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const TColor32 src = from.Pixel(x / 2, y / 2);
      const TColor32 expected =
          src == NoMarkColor ? (x == 3 && y == 3 ? kGreen : NoMarkColor) : src;
      EXPECT_EQ(to.Pixel(x, y), expected) << x << "," << y;
    }
}

TEST(ClipboardAlpha, ForeignPicturesWithoutRecordMarkEverythingOpaque) {
  // Another program's picture, partly transparent: flattened over black like an opened PNG.
  TBitmap32 foreign(2, 1);
  foreign.SetPixel(0, 0, 0xFF102030u);
  foreign.SetPixel(1, 0, 0x00FFFFFFu);
  TBitmap32 marks(4, 2, kGreen);
  PasteStrokesOnto(foreign, std::nullopt, marks);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(marks.Pixel(0, y), 0xFF102030u);
    EXPECT_EQ(marks.Pixel(1, y), 0xFF102030u);
    EXPECT_EQ(marks.Pixel(2, y), clBlack32);
    EXPECT_EQ(marks.Pixel(3, y), clBlack32);
  }
  EXPECT_EQ(FlattenedPicture(foreign).Pixel(1, 0), clBlack32);
}

}  // namespace
