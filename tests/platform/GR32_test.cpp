// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/gr32/GR32.h"

#include <gtest/gtest.h>

// Pixel (2, 1) of a 3 by 2 bitmap sits at index 1 * 3 + 2 = 5 of Bits().
TEST(TBitmap32, LayoutReadsAndAssign) {
  TBitmap32 b(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  b.SetPixel(2, 1, 0x11223344);
  EXPECT_EQ(b.Bits()[5], 0x11223344u);  // row-major from the top row
  EXPECT_EQ(b.PixelS(2, 1), 0x11223344u);
  // Each pair steps one past a different edge; PixelS answers 0 there instead of reading outside
  // the buffer.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) EXPECT_EQ(b.PixelS(x, y), 0u);
  b.SetPixelS(5, 5, 1);  // ignored

  b.DrawMode = TDrawMode::dmBlend;
  TBitmap32 c;
  c.Assign(&b);
  EXPECT_TRUE(c.SamePixels(b));
  EXPECT_EQ(c.DrawMode, TDrawMode::dmBlend);
  // Assigning null is allowed and empties the bitmap to 0 by 0.
  c.Assign(nullptr);
  EXPECT_EQ(c.Width(), 0);
  EXPECT_EQ(c.Height(), 0);
  EXPECT_TRUE(c.Empty());
}

// Both limits hold at once: a side stays below 32768, and the pixel count within 2^28. 20000 by
// 20000 has legal sides and fails on the count alone, while 32767 * 8192 = 268427264 just fits
// under 268435456.
TEST(TBitmap32, SizeLimits) {
  TBitmap32 b;
  EXPECT_THROW(b.SetSize(32768, 1), EBitmapError);
  EXPECT_THROW(b.SetSize(-1, 1), EBitmapError);
  EXPECT_THROW(CheckBitmapSize(20000, 20000), EBitmapError);  // 4e8 > 2^28
  EXPECT_NO_THROW(CheckBitmapSize(32767, 8192));
}

TEST(BlendColor32, AlphaRules) {
  const TColor32 dst = 0x80102030;
  // Alpha 0 must return the destination bit for bit, its own alpha of 0x80 included, and alpha 255
  // the source.
  EXPECT_EQ(BlendColor32(0x00FFFFFF, dst), dst);
  EXPECT_EQ(BlendColor32(0xFFABCDEF, dst), 0xFFABCDEFu);
  // Half alpha mixes every channel, alpha included: (s*a + d*(255-a) + 127) / 255.
  const TColor32 m = BlendColor32(0x80FF0000, 0xFF0000FF);
  // With truncating division, alpha is 48896 / 255 = 191, red 32767 / 255 = 128 and blue 32512 /
  // 255 = 127.
  EXPECT_EQ(AlphaComponent(m), (128 * 128 + 255 * 127 + 127) / 255);
  EXPECT_EQ(RedComponent(m), (255 * 128 + 127) / 255);
  EXPECT_EQ(BlueComponent(m), (255 * 127 + 127) / 255);
}

TEST(TBitmap32, DrawOpaqueBlendCustomClipped) {
  TBitmap32 src(2, 2, 0x80FF0000);
  src.SetPixel(1, 1, 0x00000000);
  TBitmap32 dst(3, 3, 0xFF0000FF);
  // The default mode copies, so the half-transparent source arrives unblended, alpha 0x80 and all.
  src.DrawTo(dst, 2, 2);  // only src(0,0) lands, at (2,2)
  EXPECT_EQ(dst.Pixel(2, 2), 0x80FF0000u);
  EXPECT_EQ(dst.Pixel(1, 1), 0xFF0000FFu);

  dst.Clear(0xFF0000FF);
  src.DrawMode = TDrawMode::dmBlend;
  src.DrawTo(dst, -1, -1);  // src(1,1) alpha 0 lands on (0,0)
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF0000FFu);
  src.DrawTo(dst, 0, 0);
  EXPECT_EQ(dst.Pixel(1, 0), BlendColor32(0x80FF0000, 0xFF0000FF));

  src.DrawMode = TDrawMode::dmCustom;
  src.OnPixelCombine = [](TColor32 s, TColor32 d) { return s ^ d; };
  dst.Clear(0x0000FFFF);
  src.DrawTo(dst, 0, 0);
  EXPECT_EQ(dst.Pixel(0, 0), 0x80FF0000u ^ 0x0000FFFFu);
}

TEST(Stretch, NearestIntegerScaleMakesBlocks) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, 1);
  src.SetPixel(1, 0, 2);
  const TBitmap32 big = StretchBitmap(src, 8, 4, TResampler::Nearest);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(big.Pixel(x, y), x < 4 ? 1u : 2u);
  // Halving keeps one of every two values unchanged (marks survive).
  const TBitmap32 half = StretchBitmap(big, 4, 2, TResampler::Nearest);
  // Output pixel 1 covers columns 2 and 3, both 1, and pixel 2 covers columns 4 and 5, both 2, so
  // either choice of column passes.
  EXPECT_EQ(half.Pixel(1, 0), 1u);
  EXPECT_EQ(half.Pixel(2, 1), 2u);
}

TEST(Stretch, LinearHalvingAveragesPairsAndKeepsFlatAreas) {
  TBitmap32 src(4, 2, 0xFF000000);
  src.SetPixel(0, 0, 0xFF0000FF);
  src.SetPixel(1, 0, 0xFF0000FF);
  src.SetPixel(0, 1, 0xFF0000FF);
  src.SetPixel(1, 1, 0xFF0000FF);
  const TBitmap32 half = StretchBitmap(src, 2, 1, TResampler::Linear);
  EXPECT_EQ(half.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(half.Pixel(1, 0), 0xFF000000u);
  TBitmap32 flat(7, 5, 0xFF808080);
  for (TResampler r : {TResampler::Linear, TResampler::CubicBSpline}) {
    // Width shrinks from 7 to 3 while height grows from 5 to 11, so both directions are covered; a
    // flat colour stays exact only if the filter weights sum to one at the borders too.
    const TBitmap32 s = StretchBitmap(flat, 3, 11, r);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(s.Bits()[i], 0xFF808080u);
  }
}

TEST(Stretch, CubicBSplineSmoothsAStep) {
  TBitmap32 src(8, 1, 0xFF000000);
  for (int x = 4; x < 8; ++x) src.SetPixel(x, 0, 0xFFFFFFFF);
  const TBitmap32 s = StretchBitmap(src, 16, 1, TResampler::CubicBSpline);
  int prev = -1;
  for (int x = 0; x < 16; ++x) {
    const int v = BlueComponent(s.Pixel(x, 0));
    EXPECT_GE(v, prev);  // monotone, no ringing
    prev = v;
  }
  EXPECT_EQ(BlueComponent(s.Pixel(0, 0)), 0);
  EXPECT_EQ(BlueComponent(s.Pixel(15, 0)), 255);
  // The step between columns 3 and 4 moves to between 7 and 8 at double width, so column 7 must
  // hold an intermediate value.
  EXPECT_GT(BlueComponent(s.Pixel(7, 0)), 0);
  EXPECT_LT(BlueComponent(s.Pixel(7, 0)), 255);
}

TEST(Stretch, ClipsToBothPictures) {
  TBitmap32 src(2, 2, 0xFF112233);
  TBitmap32 dst(3, 3);
  src.DrawTo(dst, TRect{-3, -3, 2, 2});  // 5 × 5 stretch, partly outside
  EXPECT_EQ(dst.Pixel(1, 1), 0xFF112233u);
  EXPECT_EQ(dst.Pixel(2, 2), 0u);
  // The single source pixel left, (1, 1), fills the whole target: scaling the target down with the
  // clipped source would leave (2, 2) at 0.
  src.DrawTo(dst, TRect{0, 0, 3, 3}, TRect{1, 1, 9, 9});  // source rect clipped to 1 × 1
  EXPECT_EQ(dst.Pixel(2, 2), 0xFF112233u);
}
