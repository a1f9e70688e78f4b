// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The oracle checked against hand-worked figures; its implementation is compiled here.
#include "FastReference.cpp"

#include <gtest/gtest.h>

namespace {

using namespace fastref;

TEST(FastReference, ConversionRounding) {
  // v + 0.5, halves to even: 10.2 -> 11, 10.0 -> 10, 11.0 -> 12; clamped.
  EXPECT_EQ(ConvRound(10.2L), 11);
  EXPECT_EQ(ConvRound(10.0L), 10);
  EXPECT_EQ(ConvRound(11.0L), 12);
  // The clamp comes after the rounding: -3.0 gives -2.5, then -2, then 0.
  EXPECT_EQ(ConvRound(-3.0L), 0);
  EXPECT_EQ(ConvRound(300.0L), 255);
  EXPECT_EQ(MixRound(2.5), 2);
  EXPECT_EQ(MixRound(-2.5), -2);
  EXPECT_EQ(MixRound(3.5), 4);
}

TEST(FastReference, WhiteStaysWhite) {
  YCbCr v = RgbToYCbCr(255, 255, 255);
  Rgb back = YCbCrToRgb(v.Y, v.Cb, v.Cr);
  EXPECT_EQ(back.R, 255);
  EXPECT_EQ(back.G, 255);
  EXPECT_EQ(back.B, 255);
}

TEST(FastReference, QueueWrapAndOrder) {
  BucketQueue q;
  Link a, b, c, out;
  a.Row = 1;
  b.Row = 2;
  c.Row = 3;
  // Base and Current both start at 0, so 0 and 255 are the two ends of the 256-bucket window.
  // Equal distances leave in push order, so c comes out before b.
  q.Push(0, a);
  q.Push(255, b);
  q.Push(0, c);
  ASSERT_TRUE(q.Pop(out));
  EXPECT_EQ(out.Row, 1);
  ASSERT_TRUE(q.Pop(out));
  EXPECT_EQ(out.Row, 3);
  ASSERT_TRUE(q.Pop(out));
  EXPECT_EQ(out.Row, 2);
  EXPECT_EQ(q.Base(), 255);
  EXPECT_EQ(q.Current(), 255);
  // Base and Current are both 255 here, and 10 further on is (255 + 10) mod 256 = 9.
  q.Push(255 + 10, a);  // wraps to bucket 9
  ASSERT_TRUE(q.Pop(out));
  EXPECT_EQ(q.Base(), 265);
  EXPECT_EQ(q.Current(), 9);
  EXPECT_FALSE(q.Pop(out));
  EXPECT_EQ(q.Base(), 265);
  EXPECT_EQ(q.Current(), 9);
}

TEST(FastReference, RecordAcceptanceAndMix) {
  Record r;
  ASSERT_TRUE(r.TryAdd(10, {40, -20}, 3));
  // The limit is relevance times the nearest distance, 3 * 10 = 30, and is itself still accepted.
  EXPECT_FALSE(r.CanAccept(31, {1, 1}, 3));
  EXPECT_TRUE(r.CanAccept(30, {1, 1}, 3));
  // Distance 12 is within the limit; the repeated chroma is what refuses it.
  EXPECT_FALSE(r.CanAccept(12, {40, -20}, 3));
  ASSERT_TRUE(r.TryAdd(20, {-30, 10}, 3));
  Chroma m;
  ASSERT_TRUE(r.Mix(0, 0, 4.0, m));
  // The figures fit weights of (nearest / distance)^4, here 1 and 1/16: (40 - 30/16) / (17/16) =
  // 35.9, and (-20 + 10/16) / (17/16) = -18.2.
  EXPECT_EQ(m.Cr, 36);
  EXPECT_EQ(m.Cb, -18);

  Record marker;
  marker.TryAdd(5, kMarker, 3);
  // Mix takes Cb before Cr, the reverse of Chroma's field order.
  ASSERT_TRUE(marker.Mix(-7, 9, 4.0, m));
  EXPECT_EQ(m.Cb, -7);
  EXPECT_EQ(m.Cr, 9);
  EXPECT_FALSE(Record().Mix(0, 0, 4.0, m));
}

TEST(FastReference, MedianOfFive) {
  std::vector<std::vector<int8_t>> y{{0, 9, 0}, {1, 5, 7}, {0, 3, 0}};
  auto m = MedianFilter(y);
  EXPECT_EQ(m[1][1], 5);  // 1 3 5 7 9
  EXPECT_EQ(m[0][0], 1);  // 0 1 9 -> 1
  // With an even count the upper middle value is taken, not an average.
  EXPECT_EQ(m[0][1], 5);  // 9 5 0 0 -> sorted 0 0 5 9, position 2
}

}  // namespace
