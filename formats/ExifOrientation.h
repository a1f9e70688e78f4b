// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The EXIF orientation of a photo (the one tag cameras write so that viewers show the
// picture upright) and the placement of its stored pixels in the upright picture.
#pragma once

#include <cstddef>
#include <cstdint>

// The orientation an APP1 segment's payload (the bytes after its length) gives: 1..8 as
// TIFF defines them, 1 when the segment is not EXIF or its IFD0 holds no well-formed
// orientation tag. Every offset and count is checked against the payload's n bytes; only
// IFD0 is read, so no chain of IFDs is ever followed.
int ExifOrientation(const std::uint8_t* payload, std::size_t n);
// Whether an APP1 segment's payload is EXIF: it starts with "Exif" and two zero bytes.
bool IsExifPayload(const std::uint8_t* payload, std::size_t n);

// Orientations 5 to 8 turn the picture a quarter: width and height change places.
inline bool SwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

// Where the stored pixel (x, y) of a width x height picture lands in the upright one, as an
// index into its pixels (rows top first, no gaps): Origin + x * StepX + y * StepY.
struct TOrientationMap {
  std::ptrdiff_t Origin = 0, StepX = 1, StepY = 0;

  std::ptrdiff_t operator()(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return Origin + x * StepX + y * StepY;
  }
};

// The map of an orientation 1..8 (any other value is 1).
TOrientationMap OrientationMap(int orientation, int width, int height);
