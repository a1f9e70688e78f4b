// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview's reduced copy: its size, the averaged source, the marks that keep every
// stroke, and exactness where the preview has the picture's own size.
#include <gtest/gtest.h>

#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "engine/uColorization.h"
#include "tests/engine/FastTestPictures.h"

namespace {

constexpr TColor32 Red = 0xFFFF0000, Blue = 0xFF0000FF;

bool Same(const TBitmap32& a, const TBitmap32& b) {
  return a.SamePixels(b);
}

}  // namespace

TEST(PreviewSize, FitsTheBoxAndThePixelLimitNeverEnlarging) {
  struct Case {
    int pw, ph, bw, bh;
    TPreviewSize want;
  } cases[] = {
      {4000, 3000, 400, 300, {400, 300}},    // the box decides
      {4000, 3000, 400, 1000, {400, 300}},   // proportions kept
      {4000, 3000, 4000, 3000, {816, 612}},  // the pixel limit decides
      {6000, 4000, 9999, 9999, {866, 577}},
      {100, 80, 800, 600, {100, 80}},    // never larger than the picture
      {707, 707, 800, 800, {707, 707}},  // 499 849 pixels: the picture's own size
      {32767, 1, 100, 100, {100, 1}},
      {1, 30000, 50, 10, {1, 10}},
      {4000, 3000, 0, -5, {1, 1}},  // a box with no room still shows a pixel
      {0, 0, 100, 100, {0, 0}},
      {10, 0, 100, 100, {0, 0}},
  };
  for (const Case& c : cases) {
    const TPreviewSize s = PreviewSizeFor(c.pw, c.ph, c.bw, c.bh);
    EXPECT_EQ(s, c.want) << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh << ": " << s.Width
                         << "x" << s.Height;
    EXPECT_LE(std::int64_t(s.Width) * s.Height, MaxPreviewPixels);
  }
}

TEST(PreviewReduce, FootprintsTileThePicture) {
  for (auto [n, m] : {std::pair{10, 10}, {10, 3}, {24000, 866}, {7, 1}}) {
    const std::vector<int> s = FootprintStarts(n, m);
    ASSERT_EQ(s.size(), std::size_t(m) + 1);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), n);
    for (int k = 0; k < m; ++k) EXPECT_LT(s[std::size_t(k)], s[std::size_t(k) + 1]);
    if (n == m) {
      for (int k = 0; k <= m; ++k) EXPECT_EQ(s[std::size_t(k)], k);
    }
  }
}

TEST(PreviewReduce, SourceIsTheMeanOfEachFootprint) {
  // 4 x 2 to 2 x 1: each output the mean of a 2 x 2 block, halves rounded up.
  TBitmap32 src(4, 2);
  const TColor32 px[8] = {Color32(0, 10, 255), Color32(1, 10, 255), Color32(100, 0, 0),
                          Color32(200, 0, 0),  Color32(0, 11, 255), Color32(2, 10, 255),
                          Color32(100, 0, 0),  Color32(201, 0, 1)};
  for (int i = 0; i < 8; ++i) src.Bits()[i] = px[i];
  const TBitmap32 r = ReduceSource(src, {2, 1});
  ASSERT_EQ(r.Width(), 2);
  ASSERT_EQ(r.Height(), 1);
  EXPECT_EQ(r.Pixel(0, 0), Color32(1, 10, 255));  // 3/4 rounds to 1, 41/4 to 10
  EXPECT_EQ(r.Pixel(1, 0), Color32(150, 0, 0));   // 601/4 = 150.25, 1/4 rounds to 0
  // The picture's own size: the same pixels, made opaque.
  TBitmap32 half(3, 2, 0x80102030u);
  EXPECT_TRUE(Same(ReduceSource(half, {3, 2}), TBitmap32(3, 2, 0xFF102030u)));
  EXPECT_TRUE(ReduceSource(TBitmap32(), {5, 5}).Empty());
}

TEST(PreviewReduce, OnePixelStrokeOnA24MegapixelPictureSurvives) {
  const int w = 6000, h = 4000;
  TBitmap32 marks(w, h);
  const TPreviewSize size = PreviewSizeFor(w, h, 10000, 10000);
  TReducedMarks reduced(w, h, size);
  reduced.MarkAllDirty();
  reduced.Update(marks);
  for (std::size_t i = 0; i < reduced.Bitmap().PixelCount(); ++i)
    ASSERT_EQ(reduced.Bitmap().Bits()[i], 0u);
  // A single pixel in a corner and one in the middle, each noted by its own rectangle.
  const std::vector<int> cols = FootprintStarts(w, size.Width);
  const std::vector<int> rows = FootprintStarts(h, size.Height);
  for (auto [x, y] : {std::pair{w - 1, h - 1}, {3001, 1999}}) {
    marks.SetPixel(x, y, Red);
    reduced.MarkDirty({x, y, x + 1, y + 1});
  }
  reduced.Update(marks);
  int marked = 0;
  for (int y = 0; y < size.Height; ++y)
    for (int x = 0; x < size.Width; ++x)
      if (reduced.Bitmap().Pixel(x, y) != 0) {
        ++marked;
        EXPECT_EQ(reduced.Bitmap().Pixel(x, y), Red);
        const bool corner = x == size.Width - 1 && y == size.Height - 1;
        const bool middle = cols[std::size_t(x)] <= 3001 && 3001 < cols[std::size_t(x) + 1] &&
                            rows[std::size_t(y)] <= 1999 && 1999 < rows[std::size_t(y) + 1];
        EXPECT_TRUE(corner || middle) << x << "," << y;
      }
  EXPECT_EQ(marked, 2);
}

TEST(PreviewReduce, MarksTakeTheColourCoveringMostOfTheFootprint) {
  // 3 x 3 footprints: 6 x 3 marks to 2 x 1.
  TBitmap32 marks(6, 3);
  // Left: five red, three blue, one black with alpha (no mark to the fast method).
  const TColor32 left[9] = {Red, Blue, Red, Blue, Red, 0xFF000000u, Red, Blue, Red};
  // Right: two red, two blue, the rest unmarked: the tie goes to the lower colour.
  const TColor32 right[9] = {0, Red, 0, Blue, 0, Blue, Red, 0, 0};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      marks.SetPixel(x, y, left[y * 3 + x]);
      marks.SetPixel(x + 3, y, right[y * 3 + x]);
    }
  TReducedMarks reduced(6, 3, {2, 1});
  reduced.MarkAllDirty();
  reduced.Update(marks);
  EXPECT_EQ(reduced.Bitmap().Pixel(0, 0), Red);
  EXPECT_EQ(reduced.Bitmap().Pixel(1, 0), Blue);
  // Only noted rectangles are looked at again.
  marks.Clear(0);
  reduced.MarkDirty({3, 0, 4, 1});
  EXPECT_TRUE(reduced.Dirty());
  reduced.Update(marks);
  EXPECT_FALSE(reduced.Dirty());
  EXPECT_EQ(reduced.Bitmap().Pixel(0, 0), Red);
  EXPECT_EQ(reduced.Bitmap().Pixel(1, 0), 0u);
  // Rectangles outside the picture, or empty, note nothing.
  reduced.MarkDirty({-5, -5, 0, 3});
  reduced.MarkDirty({6, 0, 9, 3});
  reduced.MarkDirty({2, 2, 2, 3});
  EXPECT_FALSE(reduced.Dirty());
}

TEST(PreviewReduce, MarksOfAnotherSizeAreCutOrPadded) {
  // Marks smaller than the picture: the rest is unmarked. Larger: what lies beyond the
  // picture is ignored.
  TBitmap32 small(2, 2, Red);
  TBitmap32 large(8, 8, Blue);
  TReducedMarks a(4, 4, {4, 4});
  a.MarkAllDirty();
  a.Update(small);
  EXPECT_EQ(a.Bitmap().Pixel(1, 1), Red);
  EXPECT_EQ(a.Bitmap().Pixel(2, 1), 0u);
  EXPECT_EQ(a.Bitmap().Pixel(1, 3), 0u);
  TReducedMarks b(4, 4, {2, 2});
  b.MarkAllDirty();
  b.Update(large);
  EXPECT_EQ(b.Bitmap().Width(), 2);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b.Bitmap().Bits()[i], Blue);
  // The exact path: a fitted layer colorizes as Process colorizes it.
  const fasttest::TProject p = fasttest::PhotoProject(40, 30);
  TBitmap32 bigger(50, 35);
  p.Marks.DrawTo(bigger);
  bigger.SetPixel(45, 32, Red);
  TReducedMarks fitted(40, 30, {40, 30});
  fitted.MarkAllDirty();
  fitted.Update(bigger);
  EXPECT_TRUE(Same(ColorizeFast(ReduceSource(p.Source, {40, 30}), fitted.Bitmap(), {}),
                   ColorizeFast(p.Source, p.Marks, {})));
}

TEST(PreviewReduce, PreviewOfASmallPictureIsTheFastMethodsResult) {
  // The photo with strokes in its colours, white and source-chroma marks and colours with
  // alpha as the marks layer holds them.
  fasttest::TProject p = fasttest::PhotoProject(120, 90);
  p.Marks.SetPixel(3, 4, 0xFFFFFFFFu);
  p.Marks.SetPixel(50, 60, 0xFF010101u);
  p.Marks.SetPixel(70, 20, 0x7F00FF00u);
  for (const TFastParams params :
       {TFastParams{}, TFastParams{0, 0, true}, TFastParams{9, 9, false}}) {
    TColorization colorizer(p.Source);
    colorizer.SetBlendFactor(params.BlendFactor);
    colorizer.SetRelevanceFactor(params.RelevanceFactor);
    colorizer.SetDenoise(params.Denoise);
    const TBitmap32 expected = colorizer.ColorizeBitmap(p.Marks);
    const TPreviewSize size = PreviewSizeFor(120, 90, 200, 200);
    ASSERT_EQ(size, (TPreviewSize{120, 90}));
    TReducedMarks marks(120, 90, size);
    marks.MarkAllDirty();
    marks.Update(p.Marks);
    EXPECT_TRUE(Same(ColorizeFast(ReduceSource(p.Source, size), marks.Bitmap(), params), expected));
  }
  RelevanceFactor = 3;
}

TEST(PreviewReduce, EachMethodsRuleDecidesWhatIsMarked) {
  // One 2 x 2 footprint per case, reduced by both rules: the fast method ignores opaque
  // black, the slow one counts every value but 0 (its colour black), and alpha never
  // splits a colour's vote.
  constexpr TColor32 OpaqueBlack = 0xFF000000u, HalfRed = 0x80FF0000u;
  struct Case {
    const char* what;
    TColor32 px[4];
    TColor32 fast, slow;
  } cases[] = {
      {"nothing", {0, 0, 0, 0}, 0, 0},
      {"opaque black only", {OpaqueBlack, 0, 0, 0}, 0, OpaqueBlack},
      {"black outvotes red for the slow method",
       {OpaqueBlack, OpaqueBlack, OpaqueBlack, Red},
       Red,
       OpaqueBlack},
      {"red's alpha does not count", {HalfRed, Red, Blue, OpaqueBlack}, Red, Red},
      {"a tie goes to the lowest colour", {Blue, Red, OpaqueBlack, 0}, Blue, OpaqueBlack},
      {"colour with alpha 0", {0x00FF0000u, 0, 0, 0}, Red, Red},
  };
  for (const Case& c : cases) {
    TBitmap32 marks(2, 2);
    for (int i = 0; i < 4; ++i) marks.Bits()[i] = c.px[i];
    TReducedMarks fast(2, 2, {1, 1});
    TReducedMarks slow(2, 2, {1, 1}, TMarkRule::SlowMethod);
    fast.MarkAllDirty();
    slow.MarkAllDirty();
    fast.Update(marks);
    slow.Update(marks);
    EXPECT_EQ(fast.Bitmap().Pixel(0, 0), c.fast) << c.what;
    EXPECT_EQ(slow.Bitmap().Pixel(0, 0), c.slow) << c.what;
  }
}
