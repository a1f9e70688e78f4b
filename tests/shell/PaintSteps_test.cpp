// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/PaintSteps.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(BrushSteps, GrowAndShrinkByAQuarterAndAtLeastOne) {
  struct Case {
    int size, larger, smaller;
  };
  const Case cases[] = {
      {1, 2, 1},  // the smallest brush stays
      {2, 3, 1},          {3, 4, 2},          {4, 5, 3},    {5, 6, 4},           {7, 9, 6},
      {8, 10, 6},  // 8 / 1.25 = 6.4
      {10, 13, 8},        {13, 16, 10},       {16, 20, 13}, {20, 25, 16},        {100, 125, 80},
      {125, 156, 100},    {9000, 9999, 7200},  // the box holds four digits
      {9999, 9999, 7999}, {0, 2, 1},          {-5, 2, 1},   {20000, 9999, 7999},  // out of range:
                                                                                  // clamped first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextBrushSize(c.size, 1), c.larger) << c.size;
    EXPECT_EQ(NextBrushSize(c.size, -1), c.smaller) << c.size;
  }
}

TEST(BrushSteps, ALargerStepIsUndoneByASmallerOneFromTen) {
  // Sizes a user reaches with ] come back with [, so the keys feel reversible.
  for (int size = 10; size <= 1000; size = NextBrushSize(size, 1))
    EXPECT_EQ(NextBrushSize(NextBrushSize(size, 1), -1), size) << size;
}

TEST(FittingZoom, LargestLevelWhoseRoundedSizeFits) {
  constexpr std::array<float, 5> levels = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
  struct Case {
    int w, h, roomW, roomH, index;
  };
  const Case cases[] = {
      {100, 50, 1000, 1000, 4},   // small picture: the largest level
      {100, 50, 200, 100, 3},     // exactly 2x fits
      {100, 50, 199, 100, 2},     // one pixel short: down a level
      {100, 50, 400, 99, 2},      // the height decides
      {1000, 1000, 100, 100, 0},  // nothing fits: the smallest level
      {3, 3, 1, 1, 0},           {5, 5, 1, 1, 0},
      {6, 6, 2, 2, 0},  // 6 × 0.25 = 1.5 rounds to 2: fits
      {10, 10, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingZoomIndex(c.w, c.h, c.roomW, c.roomH, levels), c.index)
        << c.w << "x" << c.h << " in " << c.roomW << "x" << c.roomH;
}

}  // namespace
