// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/PaintSteps.h"

#include <algorithm>
#include <cmath>

// Computes the next brush size in a sequence of roughly quarter steps and the zoom level at which
// a picture fits, both from the arguments alone.
int NextBrushSize(int size, int direction) {
  size = std::clamp(size, MinBrushSize, MaxBrushSize);
  const long scaled = direction > 0 ? std::lround(size * 1.25) : std::lround(size / 1.25);
  // Rounding can swallow a small step: 1 × 1.25 rounds back to 1, so 2 is taken instead, while 10
  // goes to 13.
  const long next =
      direction > 0 ? std::max<long>(scaled, size + 1L) : std::min<long>(scaled, size - 1L);
  return int(std::clamp<long>(next, MinBrushSize, MaxBrushSize));
}

int FittingZoomIndex(int width, int height, int roomWidth, int roomHeight,
                     std::span<const float> levels) {
  // Each later fit overwrites the earlier one, so the levels must ascend; an empty span also gives
  // 0.
  int best = 0;
  for (int i = 0; i < int(levels.size()); ++i) {
    const double z = levels[std::size_t(i)];
    if (std::lrint(width * z) <= roomWidth && std::lrint(height * z) <= roomHeight) best = i;
  }
  return best;
}
