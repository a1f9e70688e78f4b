// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/Brushes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Records where Line stamps, and with which colour.
class TRecordingBrush : public TGenericBrush {
 public:
  void Stamp(int x, int y, TBitmap32&) override { stamps.emplace_back(x, y); }
  Points stamps;
};

TShapeBrush MakeBrush(int size, TBrushShape shape, TColor32 color) {
  TShapeBrush b;
  b.Shape = shape;
  b.SetSize(size);
  b.SetColor(color);
  return b;
}

// Bounding box and count of the pixels that differ from `background`.
struct Coverage {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
Coverage CoverageOf(const TBitmap32& b, TColor32 background) {
  Coverage c;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != background) {
        c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        ++c.count;
      }
  return c;
}

}  // namespace

TEST(Brush, LineStampsBresenhamPoints) {
  const struct {
    int x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // Walked back to front: the same points, from the left.
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      // Steep: x and y swap roles.
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {7, 7, 7, 7, {{7, 7}}},
  };
  TBitmap32 target(1, 1);
  for (const auto& c : cases) {
    TRecordingBrush brush;
    brush.Line(c.x0, c.y0, c.x1, c.y1, target, 0xFF00FF00);
    EXPECT_EQ(brush.stamps, c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(brush.Color, 0xFF00FF00u);
  }
}

TEST(Brush, DabCoverage) {
  const TColor32 red = 0xFFFF0000;
  {  // Even sizes put the extra row and column below and to the right.
    TBitmap32 marks(20, 20);
    MakeBrush(2, ShapeCircle, red).Stamp(10, 10, marks);
    const Coverage c = CoverageOf(marks, NoMarkColor);
    EXPECT_EQ(std::tuple(c.left, c.top, c.right, c.bottom, c.count), std::tuple(9, 9, 10, 10, 4));
  }
  {  // Size 3 is square whatever the shape.
    TBitmap32 marks(20, 20);
    MakeBrush(3, ShapeCircle, red).Stamp(10, 10, marks);
    EXPECT_EQ(CoverageOf(marks, NoMarkColor).count, 9);
  }
  {  // Size 5 round: a disc spanning 8..12, corners left out; stamping again changes nothing.
    TBitmap32 marks(20, 20);
    TShapeBrush brush = MakeBrush(5, ShapeCircle, red);
    brush.Stamp(10, 10, marks);
    const Coverage c = CoverageOf(marks, NoMarkColor);
    EXPECT_EQ(std::tuple(c.left, c.top, c.right, c.bottom), std::tuple(8, 8, 12, 12));
    for (auto [x, y] : {std::pair{8, 8}, {12, 8}, {8, 12}, {12, 12}})
      EXPECT_EQ(marks.Pixel(x, y), NoMarkColor);
    for (int i = 8; i <= 12; ++i) {
      EXPECT_EQ(marks.Pixel(i, 10), red);
      EXPECT_EQ(marks.Pixel(10, i), red);
    }
    TBitmap32 again;
    again.Assign(&marks);
    brush.Stamp(10, 10, again);
    EXPECT_TRUE(again.SamePixels(marks));
  }
  {  // A large round dab is a disc: about pi r^2 pixels, all opaque brush colour.
    const TShapeBrush brush = MakeBrush(50, ShapeCircle, red);
    const Coverage c = CoverageOf(brush.Dab, NoMarkColor);
    EXPECT_NEAR(c.count, 3.14159 * 25 * 25, 0.03 * 3.14159 * 25 * 25);
    EXPECT_EQ(std::tuple(c.left, c.top, c.right, c.bottom), std::tuple(0, 0, 49, 49));
    for (int i = 0; i < 50 * 50; ++i)
      EXPECT_TRUE(brush.Dab.Bits()[i] == 0 || brush.Dab.Bits()[i] == red);
  }
  {  // The square shape fills the whole dab.
    TBitmap32 marks(20, 20);
    MakeBrush(5, ShapeSquare, red).Stamp(10, 10, marks);
    EXPECT_EQ(CoverageOf(marks, NoMarkColor).count, 25);
  }
}

TEST(Brush, KeyColourNeverEatsTheDisc) {
  EXPECT_EQ(DabKeyColor(0xFF000000), 0xFF010101u);
  EXPECT_EQ(DabKeyColor(0xFF0000FF), 0xFF0000FEu);
  const int disc = CoverageOf(MakeBrush(9, ShapeCircle, 0xFFFF0000).Dab, NoMarkColor).count;
  for (TColor32 color : {0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF010101u}) {
    const TShapeBrush brush = MakeBrush(9, ShapeCircle, color);
    const Coverage c = CoverageOf(brush.Dab, NoMarkColor);
    EXPECT_EQ(c.count, disc) << std::hex << color;
    EXPECT_EQ(brush.Dab.Pixel(4, 4), color) << std::hex << color;
  }
}

TEST(Brush, StampsAreClippedToTheTarget) {
  for (TBrushShape shape : {ShapeSquare, ShapeCircle}) {
    TBitmap32 marks(10, 10);
    TShapeBrush brush = MakeBrush(7, shape, 0xFF00FF00);
    for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {0, 9}, {9, 0}, {-3, 5}, {12, 5}})
      brush.Stamp(x, y, marks);
    // Far outside, and on a picture smaller than the dab.
    brush.Stamp(-100, -100, marks);
    brush.Stamp(1 << 30, -(1 << 30), marks);
    TBitmap32 tiny(1, 1);
    brush.Stamp(0, 0, tiny);
    EXPECT_EQ(tiny.Pixel(0, 0), 0xFF00FF00u);
    // A corner stamp reaches 3 pixels in from the corner, (-3, 5) reaches columns 0..0.
    const Coverage c = CoverageOf(marks, NoMarkColor);
    EXPECT_EQ(std::tuple(c.left, c.top, c.right, c.bottom), std::tuple(0, 0, 9, 9));
    EXPECT_EQ(marks.Pixel(4, 4), NoMarkColor);
    EXPECT_EQ(marks.Pixel(0, 5), 0xFF00FF00u);
    EXPECT_EQ(marks.Pixel(1, 5), NoMarkColor);
  }
}

TEST(Brush, EraseRule) {
  const TColor32 mark = 0xFF123456;
  for (TBrushShape shape : {ShapeSquare, ShapeCircle}) {
    TBitmap32 marks(12, 12, mark);
    TShapeBrush brush = MakeBrush(5, shape, EraseMarker);
    brush.SetMode(ModeErase);
    brush.Stamp(5, 5, marks);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool underDab =
            x >= 3 && x <= 7 && y >= 3 && y <= 7 && brush.Dab.Pixel(x - 3, y - 3) != 0;
        EXPECT_EQ(marks.Pixel(x, y), underDab ? NoMarkColor : mark) << x << "," << y;
      }
    // Erasing where nothing is marked changes nothing; the erase colour never paints.
    TBitmap32 empty(12, 12), before;
    before.Assign(&empty);
    brush.Stamp(5, 5, empty);
    brush.SetMode(ModePaint);
    brush.Stamp(5, 5, empty);
    EXPECT_TRUE(empty.SamePixels(before));
  }
}

TEST(Brush, DegenerateColoursAndSizes) {
  TBitmap32 marks(10, 10, 0xFF00FF00), before;
  before.Assign(&marks);
  for (auto [size, shape] : {std::pair{2, ShapeCircle}, {6, ShapeCircle}, {6, ShapeSquare}}) {
    // The eyedropper picks 0x00000000 outside the view.
    MakeBrush(size, shape, 0x00000000).Stamp(5, 5, marks);
  }
  for (int size : {0, -4}) {
    TShapeBrush b = MakeBrush(size, ShapeCircle, 0xFFFF0000);
    EXPECT_EQ(b.Size, 0);
    b.Line(0, 0, 9, 9, marks, 0xFFFF0000);
  }
  EXPECT_TRUE(marks.SamePixels(before));

  // Too large for a picture: refused, the brush stays as it was.
  TShapeBrush brush = MakeBrush(6, ShapeCircle, 0xFFFF0000);
  EXPECT_THROW(brush.SetSize(40000), EBitmapError);
  EXPECT_EQ(brush.Size, 6);
  EXPECT_EQ(brush.Dab.Width(), 6);
}

TEST(Brush, OutlineIsADarkenedSilhouette) {
  EXPECT_EQ(BrushOutlineCombine(0xFF00FF00, 0xFFFFFFFF), 0xFF7F7F7Fu);
  EXPECT_EQ(BrushOutlineCombine(0, 0xFFFFFFFF), 0xFFFFFFFFu);
  // A square eraser dab (not opaque at all) shows as plainly as a round painting one.
  for (auto [shape, color] : {std::pair{ShapeSquare, EraseMarker}, {ShapeCircle, 0xFFFFFFFFu}}) {
    const TShapeBrush brush = MakeBrush(5, shape, color);
    TBitmap32 view(30, 30, 0xFFFFFFFF);
    PaintBrushOutline(brush.Dab, view, {10, 10, 20, 20});  // at 200 %
    const Coverage c = CoverageOf(view, 0xFFFFFFFF);
    EXPECT_EQ(std::tuple(c.left, c.top, c.right, c.bottom), std::tuple(10, 10, 19, 19));
    EXPECT_EQ(c.count, 4 * CoverageOf(brush.Dab, NoMarkColor).count);
    EXPECT_EQ(view.Pixel(15, 15), 0xFF7F7F7Fu);
  }
}
