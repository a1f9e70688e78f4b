// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/uFloodFill.h"

#include <cstdint>
#include <vector>

namespace {

struct TSegment {
  std::uint8_t direction;  // 0: look at the row above next, 1: the row below
  int y;                   // already filled
  int xl, xr;
};

// Pending segments; fills usually need far fewer than this, but the stack grows for
// areas of any complexity.
constexpr std::size_t InitialSegments = 16384;

struct TRun {
  int L, R;  // empty when L > R
};

// Fills the run of BColor through column x of one row; an empty run is (x + 1, x).
inline TRun ScanRun(TColor32* row, int width, int x, TColor32 bcolor, TColor32 fill) {
  int l = x;
  while (l >= 0 && row[l] == bcolor) row[l--] = fill;
  if (l == x) return {x + 1, x};
  int r = x + 1;
  while (r < width && row[r] == bcolor) row[r++] = fill;
  return {l + 1, r - 1};
}

}  // namespace

void FloodFill(TBitmap32& bitmap, int x, int y, TColor32 BColor, TColor32 FillColor,
               TFloodFillMode /*mode*/) {
  if ((BColor & 0x00FFFFFFu) == (FillColor & 0x00FFFFFFu))
    throw EColorError(
        "FloodFill error: Border color (BColor) and fill color (FillColor)\r\n"
        "must be different in fmBackground mode.");
  if (!bitmap.Contains(x, y)) return;
  const int width = bitmap.Width(), height = bitmap.Height();

  const TRun seed = ScanRun(bitmap.ScanLine(y), width, x, BColor, FillColor);
  if (seed.L > seed.R) return;
  std::vector<TSegment> stack;
  stack.reserve(InitialSegments);
  stack.push_back({1, y, seed.L, seed.R});
  stack.push_back({0, y, seed.L, seed.R});

  while (!stack.empty()) {
    const TSegment s = stack.back();
    stack.pop_back();
    const int ny = s.direction == 0 ? s.y - 1 : s.y + 1;
    if (ny < 0 || ny >= height) continue;
    TColor32* row = bitmap.ScanLine(ny);
    const std::uint8_t back = std::uint8_t(1 - s.direction);
    int cx = s.xl;
    while (cx <= s.xr) {
      TRun run = ScanRun(row, width, cx, BColor, FillColor);
      while (run.L > run.R && run.L <= s.xr) run = ScanRun(row, width, run.L, BColor, FillColor);
      cx = run.R + 1;
      if (run.L > s.xr) break;
      stack.push_back({s.direction, ny, run.L, run.R});
      if (run.L < s.xl - 1) stack.push_back({back, ny, run.L, s.xl - 1});
      if (run.R > s.xr + 1) stack.push_back({back, ny, s.xr + 1, run.R});
    }
  }
}
