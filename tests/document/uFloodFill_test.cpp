// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/uFloodFill.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small hand-drawn pictures and large generated ones are filled in place by FloodFill and checked
// pixel by pixel. The small ones are written as rows of letters, turned into a bitmap by FromArt
// and back by ToArt to compare with the expected rows. The large ones have no written answer, so
// ExpectSameAsOracle fills two copies, one with FloodFill and one with BfsFill, and compares them.
// A further test covers the refusal of fill colours that equal the area's colour apart from alpha.
constexpr TColor32 Area = 0xFF00FF00, Other = 0xFF000080, Fill = 0xFFFF0000;

// Rows of '.' (Area), '#' (Other) and 'x' (Fill).
TBitmap32 FromArt(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and no row may be shorter than
  // the first.
  TBitmap32 b(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.SetPixel(x, y, rows[y][x] == '.' ? Area : rows[y][x] == 'x' ? Fill : Other);
  return b;
}

std::vector<std::string> ToArt(const TBitmap32& b) {
  std::vector<std::string> rows(b.Height(), std::string(b.Width(), '?'));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      // A colour outside the three becomes '?', which no expected picture contains, so a stray
      // value fails the comparison.
      rows[y][x] = c == Area ? '.' : c == Fill ? 'x' : c == Other ? '#' : '?';
    }
  return rows;
}

// The oracle: a plain breadth-first fill over the four neighbours.
void BfsFill(TBitmap32& b, int x, int y, TColor32 from, TColor32 to) {
  // The two colours must differ: with from equal to to, painted pixels would still match and be
  // queued again without end.
  if (!b.Contains(x, y) || b.Pixel(x, y) != from) return;
  std::vector<std::pair<int, int>> queue{{x, y}};
  // Pixels are painted when queued, not when visited, so none enters the queue twice.
  b.SetPixel(x, y, to);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // A copy, not a reference: emplace_back below may move the queue's storage.
    const auto [px, py] = queue[i];
    for (auto [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}})
      if (b.Contains(nx, ny) && b.Pixel(nx, ny) == from) {
        b.SetPixel(nx, ny, to);
        queue.emplace_back(nx, ny);
      }
  }
}

void ExpectSameAsOracle(const TBitmap32& picture, int x, int y, const char* what) {
  TBitmap32 fill, oracle;
  fill.Assign(&picture);
  oracle.Assign(&picture);
  FloodFill(fill, x, y, Area, Fill);
  BfsFill(oracle, x, y, Area, Fill);
  EXPECT_TRUE(fill.SamePixels(oracle)) << what;
}

}  // namespace

TEST(FloodFill, Shapes) {
  const struct {
    const char* what;
    int x, y;
    std::vector<std::string> before, after;
  } cases[] = {
      {"isolated pixel; diagonal neighbours stay",
       1,
       1,
       {".#.",  //
        "#.#",  //
        ".#."},
       {".#.",  //
        "#x#",  //
        ".#."}},
      {"U shape seeded in one arm",
       0,
       0,
       {".##.#",  //
        ".##.#",  //
        "....#",  //
        "#####"},
       {"x##x#",  //
        "x##x#",  //
        "xxxx#",  //
        "#####"}},
      {"U shape upside down, seeded in the right arm",
       4,
       3,
       {"#....",  //
        "#.##.",  //
        "#.##.",  //
        "#.##."},
       {"#xxxx",  //
        "#x##x",  //
        "#x##x",  //
        "#x##x"}},
      {"ring around a hole",
       0,
       0,
       {".....",  //
        ".#.#.",  //
        ".....",  //
        "....."},
       {"xxxxx",  //
        "x#x#x",  //
        "xxxxx",  //
        "xxxxx"}},
      {"area touching all four edges",
       4,
       2,
       {"..#..",  //
        ".....",  //
        "..#.."},
       {"xx#xx",  //
        "xxxxx",  //
        "xx#xx"}},
      {"seed not of the area's colour",
       1,
       1,
       {"...",  //
        ".#.",  //
        "..."},
       {"...",  //
        ".#.",  //
        "..."}},
      {"seed outside the picture", -1, 0, {"..."}, {"..."}},
      {"one-pixel picture", 0, 0, {"."}, {"x"}},
  };
  for (const auto& c : cases) {
    TBitmap32 b = FromArt(c.before);
    FloodFill(b, c.x, c.y, Area, Fill);
    // Compared as text, so a failure prints the rows.
    EXPECT_EQ(ToArt(b), c.after) << c.what;
  }
}

TEST(FloodFill, AlphaAloneIsNotADifference) {
  TBitmap32 b = FromArt({"...", "..."}), before;
  before.Assign(&b);
  try {
    // The fill is 0x0000FF00 against an area of 0xFF00FF00: only alpha differs.
    FloodFill(b, 0, 0, Area, Area & 0x00FFFFFF);
    ADD_FAILURE() << "no EColorError";
  } catch (const EColorError& e) {
    EXPECT_STREQ(e.what(),
                 "FloodFill error: Border color (BColor) and fill color (FillColor)\r\n"
                 "must be different in fmBackground mode.");
  }
  EXPECT_TRUE(b.SamePixels(before));
  EXPECT_THROW(FloodFill(b, -5, -5, Area, Area), EFloodFillException);  // checked first

  FloodFill(b, 0, 0, Area, Area + 1);  // one step in blue is enough
  // The corner opposite the seed, so the fill has crossed the whole picture.
  EXPECT_EQ(b.Pixel(2, 1), Area + 1);
}

TEST(FloodFill, LargeAreasMatchTheOracle) {
  {  // A one-pixel corridor winding inward from the corner.
    const int n = 501;
    TBitmap32 b(n, n, Other);
    int x = 0, y = 0, dx = 1, dy = 0, len = n - 1;
    b.SetPixel(0, 0, Area);
    for (int turn = 1; len > 0; ++turn) {
      for (int i = 0; i < len; ++i) b.SetPixel(x += dx, y += dy, Area);
      std::swap(dx, dy);
      dx = -dx;
      // The legs run right, down, left, up with lengths 500, 500, 500, 498, 498, 496, 496 and so
      // on down to 2, 2. Shrinking by two leaves a wall one pixel thick between windings, and the
      // last leg ends at (250, 250), the second seed below.
      if (turn >= 2 && turn % 2 == 1) len -= 2;
    }
    ExpectSameAsOracle(b, 0, 0, "spiral");
    ExpectSameAsOracle(b, n / 2, n / 2, "spiral from its centre");
  }
  {  // Full rows joined through every other column: each row leaves about n / 2 segments
     // pending, some 40,000 at once here, far beyond the 16384 the stack starts with.
    const int n = 400;
    TBitmap32 b(n, n, Other);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (y % 2 == 0 || x % 2 == 0) b.SetPixel(x, y, Area);
    ExpectSameAsOracle(b, 0, 0, "ladder");
    // The bottom row, 399, is odd and open only at even columns, so the seed is at column 398, not
    // 399.
    ExpectSameAsOracle(b, n - 2, n - 1, "ladder from the bottom");
  }
  {  // Noise just above the percolation threshold: ragged areas of every shape.
    // The fixed generator seed repeats the same picture and starting points on each run.
    std::mt19937 rng(5);
    const int n = 300;
    TBitmap32 b(n, n);
    for (int i = 0; i < n * n; ++i) b.Bits()[i] = rng() % 100 < 62 ? Area : Other;
    for (int seed = 0; seed < 5; ++seed) {
      // The point may fall on Other; both fills must then leave the picture unchanged.
      const int x = int(rng() % n), y = int(rng() % n);
      ExpectSameAsOracle(b, x, y, "noise");
    }
  }
}
