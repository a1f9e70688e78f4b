// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Hostile files too large to keep among the fixtures, made by the tests that need them
// (tests/data/hostile/make-fixtures.py writes the same bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostile {

// An RLE8 file of 16384 x 16384 pixels with 263 KB of end-of-line codes, more than the
// picture has rows: enough data for the ratio of pixels to bytes any encoder reaches, so
// only the codes themselves show the damage. Made here, as it is too large to keep.
inline std::vector<std::uint8_t> RleEndOfLineBomb() {
  constexpr std::uint32_t side = 16384, codes = 131500, tableBytes = 8;
  // 00 00 after the headers: end of line, again and again.
  std::vector<std::uint8_t> b(54 + tableBytes + 2 * codes, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, std::uint32_t(b.size()));
  put32(10, 54 + tableBytes);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  b[26] = 1;  // planes
  b[28] = 8;  // bits per pixel
  b[30] = 1;  // RLE8
  put32(34, 2 * codes);
  b[46] = 2;  // colours used
  return b;
}

}  // namespace hostile
