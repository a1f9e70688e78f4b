// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Test and benchmark helpers for the optimisation method: picture files, a greyscale copy
// of a colour photo with strokes in the photo's own colours, PSNR.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "platform/gr32/GR32.h"

namespace colorize_fixtures {

inline TBitmap32 LoadPng(const std::string& path) {
  return ReadPictureFile(path);
}

inline void SavePng(const std::string& path, const TBitmap32& b) {
  WritePictureFile(path, b, 90);
}

inline TBitmap32 Greyscale(const TBitmap32& colour) {
  TBitmap32 out(colour.Width(), colour.Height());
  for (std::size_t i = 0; i < colour.PixelCount(); ++i) {
    const TColor32 c = colour.Bits()[i];
    const double y = 0.299 * RedComponent(c) + 0.587 * GreenComponent(c) + 0.114 * BlueComponent(c);
    const auto v = std::uint8_t(std::lround(std::min(255.0, y)));
    out.Bits()[i] = Color32(v, v, v);
  }
  return out;
}

// Short strokes, three pixels wide, each in the photo's colour at its middle, at places a
// fixed generator picks: about one stroke per `area` pixels.
inline TBitmap32 Strokes(const TBitmap32& colour, int area = 800) {
  const int w = colour.Width(), h = colour.Height();
  TBitmap32 marks(w, h);
  std::uint32_t state = 12345;
  auto next = [&state](int range) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(range));
  };
  const int count = std::max(1, int(std::int64_t(w) * h / area));
  for (int k = 0; k < count; ++k) {
    const int cx = next(w), cy = next(h), len = 4 + next(12);
    const double angle = next(360) * 3.14159265358979 / 180;
    const TColor32 c = colour.Pixel(cx, cy) | 0xFF000000u;
    for (int t = -len; t <= len; ++t)
      for (int d = -1; d <= 1; ++d)
        marks.SetPixelS(cx + int(std::lround(t * std::cos(angle))) + d,
                        cy + int(std::lround(t * std::sin(angle))), c);
  }
  return marks;
}

inline double Psnr(const TBitmap32& a, const TBitmap32& b) {
  double se = 0;
  for (std::size_t i = 0; i < a.PixelCount(); ++i) {
    const TColor32 x = a.Bits()[i], y = b.Bits()[i];
    for (int s = 0; s < 24; s += 8) {
      const double d = double((x >> s) & 0xFF) - double((y >> s) & 0xFF);
      se += d * d;
    }
  }
  const double mse = se / (3.0 * double(a.PixelCount()));
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace colorize_fixtures
