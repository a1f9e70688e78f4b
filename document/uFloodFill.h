// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Scanline flood fill of one 4-connected area of a single colour.
#pragma once

#include <stdexcept>

#include "platform/gr32/GR32.h"

class EFloodFillException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EColorError : public EFloodFillException {
 public:
  using EFloodFillException::EFloodFillException;
};

// fmBackground: the area of BColor around the seed becomes FillColor.
enum TFloodFillMode { fmBackground };

// Recolours the 4-connected area of pixels exactly equal to BColor (all 32 bits) that
// contains (x, y). A seed outside the bitmap or not of BColor fills nothing. Throws
// EColorError, before any pixel changes, when FillColor equals BColor in red, green and
// blue: filled pixels must stop matching BColor.
void FloodFill(TBitmap32& bitmap, int x, int y, TColor32 BColor, TColor32 FillColor,
               TFloodFillMode mode = fmBackground);
