// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/Utils.h"

#include <gtest/gtest.h>

namespace {
struct Rgb {
  int r, g, b;
};
// TColor keeps red in the lowest byte and blue in the third: 0xFFFF00 splits into 0, 255, 255.
Rgb Split(TColor c) {
  return {c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF};
}
}  // namespace

// Hue bytes 85 and 170 are a third and two thirds of 255, hence green and blue. Lightness 128 is
// just over half, so the weak channels come out as 1, not 0.
TEST(HslBytesToColor, KnownColours) {
  struct Case {
    int h, s, l;
    Rgb want;
  } cases[] = {
      {0, 255, 128, {255, 1, 1}},   {85, 255, 128, {1, 255, 1}},     {170, 255, 128, {1, 1, 255}},
      {0, 128, 128, {192, 64, 64}}, {200, 100, 128, {149, 78, 178}},
  };
  for (const auto& c : cases) {
    const Rgb got = Split(HslBytesToColor(c.h, c.s, c.l));
    EXPECT_EQ(got.r, c.want.r) << c.h << "," << c.s << "," << c.l;
    EXPECT_EQ(got.g, c.want.g) << c.h << "," << c.s << "," << c.l;
    EXPECT_EQ(got.b, c.want.b) << c.h << "," << c.s << "," << c.l;
  }
  // Without saturation the hue must not matter.
  for (int h = 0; h < 256; ++h) EXPECT_EQ(HslBytesToColor(h, 0, 128), 0x808080);
}

TEST(HslToColor, HueWrapsAndTopByteIsZero) {
  EXPECT_EQ(HslToColor(0, 1, 0.5), 0x0000FF);
  EXPECT_EQ(HslToColor(0.5, 1, 0.5), 0xFFFF00);  // cyan: green and blue
  EXPECT_EQ(HslToColor(1, 1, 0.5), 0x0000FF);
  EXPECT_EQ(HslToColor(0, 0, 1), 0xFFFFFF);
  // A set top byte would make the result read as a system colour index, as in 0x8000000F below.
  for (int h = 0; h < 256; h += 15)
    for (int s = 0; s < 256; s += 15) EXPECT_EQ(HslBytesToColor(h, s, 200) >> 24, 0);
}

// Positions count from 1, so 0 can mean not found: the last "bc" in "abcabc" starts at index 4 and
// gives 5. An empty search text counts as not found.
TEST(TextHelpers, ReverseAndLastPos) {
  EXPECT_EQ(ReverseText(""), "");
  EXPECT_EQ(ReverseText("abc"), "cba");
  EXPECT_EQ(LastPos(".", "a.b.c"), 4u);
  EXPECT_EQ(LastPos(".", "abc"), 0u);
  EXPECT_EQ(LastPos("bc", "abcabc"), 5u);
  EXPECT_EQ(LastPos("", "abc"), 0u);
  EXPECT_EQ(LastPos("abcd", "abc"), 0u);
}

TEST(WindowColours, ConversionsRoundTrip) {
  EXPECT_EQ(WinColorToColor32(0x00332211), 0xFF112233u);
  EXPECT_EQ(Color32ToWinColor(0x80112233), 0x00332211);
  for (TColor c : {0x000000, 0xFFFFFF, 0x123456, 0x00FF00, 0xABCDEF})
    EXPECT_EQ(Color32ToWinColor(WinColorToColor32(c)), c);
  // The provider is shared state. Its answer is a TColor as well, so F0E0D0 comes back with red
  // and blue swapped.
  SetSystemColorProvider([](int index) { return index == 15 ? 0x00F0E0D0 : 0; });
  EXPECT_EQ(WinColorToColor32(TColor(0x8000000F)), 0xFFD0E0F0u);
  // Removed again so later tests do not see it; without a provider the colour must still be
  // opaque.
  SetSystemColorProvider({});
  EXPECT_EQ(AlphaComponent(WinColorToColor32(TColor(0x8000000F))), 255);
}
