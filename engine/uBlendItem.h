// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// One chroma that a pixel has accepted, with the distance at which it arrived.
#pragma once

#include <cstdint>

#include "engine/uBlendedMedium.h"

struct TBlendItem {
  std::int32_t Distance = 0;
  // The chroma, or the marker (127, 127) for the source's own chroma.
  TChroma Chroma;
};
