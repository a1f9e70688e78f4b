// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The chroma pair that the fast method carries from the marks over the picture.
#pragma once

#include <bit>
#include <cstdint>

// (Cr, Cb) of YCbCr, each stored minus 128. Real chromas lie in -112..112; the pair
// (127, 127) is a marker: the pixels it reaches keep the source's own chroma.
struct TChroma {
  std::int8_t Cr = 0;
  std::int8_t Cb = 0;
};

constexpr TChroma SourceChromaMarker{127, 127};

// Both bytes as one number, so that a comparison is a single compare.
inline std::uint16_t ChromaKey(TChroma c) {
  return std::bit_cast<std::uint16_t>(c);
}

inline bool SameChroma(TChroma a, TChroma b) {
  return ChromaKey(a) == ChromaKey(b);
}

inline bool IsSourceChromaMarker(TChroma c) {
  return SameChroma(c, SourceChromaMarker);
}
