// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Pictures for the fast colorizer's tests and benchmark: the test photos, and photo-like
// projects (an upscaled greyscale photo with strokes in the photo's own colours).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "formats/FileFormats.h"
#include "platform/gr32/GR32.h"

namespace fasttest {

inline TBitmap32 TestPhoto(const char* name) {
  return ReadPictureFile(std::string(TINTAVO_TEST_DATA) + "/" + name);
}

inline TBitmap32 Greyscale(const TBitmap32& picture) {
  TBitmap32 grey(picture.Width(), picture.Height());
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) {
    const TColor32 c = picture.Bits()[i];
    const int g =
        (299 * RedComponent(c) + 587 * GreenComponent(c) + 114 * BlueComponent(c) + 500) / 1000;
    grey.Bits()[i] = Color32(g, g, g);
  }
  return grey;
}

struct TProject {
  TBitmap32 Source;  // greyscale
  TBitmap32 Marks;   // strokes over about 1% of the pixels, NoMarkColor elsewhere
};

// Straight strokes, three pixels thick, each in the colour of the photo where it starts.
inline void DrawStrokes(const TBitmap32& colour, TBitmap32& marks, int count, int length,
                        std::uint32_t seed) {
  std::uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  const int w = marks.Width(), h = marks.Height();
  for (int k = 0; k < count; ++k) {
    int x0 = int(next() % std::uint32_t(w)), y0 = int(next() % std::uint32_t(h));
    const double angle = double(next() % 6283u) / 1000.0;
    const TColor32 c = colour.PixelS(x0, y0) | 0xFF000000u;  // marks may be larger
    for (int t = 0; t < length; ++t) {
      const int x = x0 + int(std::lround(t * std::cos(angle)));
      const int y = y0 + int(std::lround(t * std::sin(angle)));
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) marks.SetPixelS(x + dx, y + dy, c);
    }
  }
}

// coffee.png stretched to w × h, made grey, with strokes in its colours.
inline TProject PhotoProject(int w, int h) {
  const TBitmap32 colour = StretchBitmap(TestPhoto("coffee.png"), w, h, TResampler::CubicBSpline);
  TProject p{Greyscale(colour), TBitmap32(w, h)};
  const int length = std::max(1, w / 10);
  DrawStrokes(colour, p.Marks, std::max(1, h / 30), length, 12345u);
  return p;
}

// PhotoProject(w, h), made once per size: the benchmarks ask for it in every run.
inline const TProject& CachedPhotoProject(int w, int h) {
  static std::map<std::pair<int, int>, TProject> cache;
  auto it = cache.find({w, h});
  if (it == cache.end()) it = cache.emplace(std::pair{w, h}, PhotoProject(w, h)).first;
  return it->second;
}

// Stroke k of a series: three pixels thick across a tenth of the picture, as the brush leaves
// it, at a place and in a colour of its own; its rectangle.
inline TRect Stroke(TBitmap32& marks, int k) {
  const int w = marks.Width(), h = marks.Height();
  const auto n = std::uint64_t(k);
  const int y = int(n * 7919 % std::uint64_t(h - 4)) + 1;
  const int x0 = int(n * 104729 % std::uint64_t(w - w / 10 - 2)) + 1;
  const TColor32 c = k % 2 ? 0xFFC08040u : 0xFF4080C0u;
  for (int x = x0; x < x0 + w / 10; ++x)
    for (int dy = -1; dy <= 1; ++dy) marks.SetPixel(x, y + dy, c);
  return {x0 - 1, y - 2, x0 + w / 10 + 1, y + 3};
}

}  // namespace fasttest
