// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// One offer of a chroma to a pixel, waiting in the propagation queue.
#pragma once

#include <cstdint>

#include "engine/uBlendedMedium.h"

// Links live in their pool's contiguous store and are addressed by index.
using TLinkRef = std::uint32_t;
constexpr TLinkRef NoLink = 0xFFFFFFFFu;

struct TLink {
  // 16-bit coordinates: the fast method takes pictures of at most 32767 × 32767.
  std::int16_t Row = 0;
  std::int16_t Col = 0;
  TChroma Chroma;
  // Geodesic distance at which the chroma reaches the pixel.
  std::int32_t Distance = 0;
  // Next link of the pool's free list; NoLink while the link is in use.
  TLinkRef Next = NoLink;
};

// The compact form of a link inside the colorizer's queue: the pixel's record (an index
// into the colorizer's record array) and the chroma, packed in one 64-bit word (a store of
// it cannot alias the queue's own fields). Its distance is the bucket's, the queue's Base
// when it is popped.
struct TQueuedLink {
  std::uint64_t Bits = 0;

  TQueuedLink() = default;
  TQueuedLink(std::uint32_t record, TChroma chroma)
      : Bits(std::uint64_t(record) | std::uint64_t(ChromaKey(chroma)) << 32) {}
  // From the chroma key shifted left by 32, or-ed with the record.
  static TQueuedLink FromBits(std::uint64_t bits) {
    TQueuedLink l;
    l.Bits = bits;
    return l;
  }
  std::uint32_t Record() const { return std::uint32_t(Bits); }
  TChroma Chroma() const { return std::bit_cast<TChroma>(std::uint16_t(Bits >> 32)); }
};
