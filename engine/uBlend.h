// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The per-pixel record of the fast method: the chromas a pixel has accepted (at most three,
// nearest first), the acceptance test, and the final mixing by distance.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/uBlendItem.h"

// Shared by every record of every colorizer; initially 3. A second or third chroma is
// accepted only up to RelevanceFactor times the distance of the nearest one. Atomic: the
// preview's thread sets and reads it while Process may do the same.
extern std::atomic<std::int32_t> RelevanceFactor;

// The weight of an item at distance d > 0: d to the power -blendFactor, in extended
// precision, kept as a double.
inline double BlendWeight(std::int32_t d, double blendFactor) {
  return double(std::pow(static_cast<long double>(d), -static_cast<long double>(blendFactor)));
}

// Nearest integer, halves to even, kept within the signed byte (NaN gives 0).
inline std::int8_t RoundToChromaByte(double v) {
  double r;
  if (std::fabs(v) < 1e9) {
    // Adding and taking away 1.5 · 2^52 leaves v rounded to an integer by the current
    // (nearest, halves to even) mode, as nearbyint does, without a library call.
    constexpr double shift = 6755399441055744.0;
    r = (v + shift) - shift;  // not folded: the build keeps IEEE semantics
  } else {
    r = std::nearbyint(v);
    if (r != r) return 0;
  }
  return std::int8_t(r < -128 ? -128 : r > 127 ? 127 : r);
}

struct TMixResult {
  TChroma Chroma;
  bool Empty = true;
};

// A record in two parts, so that the colorizer can keep the 16 bytes that every offer reads
// (four records to a cache line) apart from the distance of item 2, which only adding a
// third chroma and mixing use.
struct TBlendHead {
  std::int32_t Distance0 = 0;  // item 0, the nearest
  std::int32_t Distance1 = 0;  // item 1
  TChroma Chromas[3];
  std::int8_t Count = 0;
  // Not part of the record's state: the colorizer keeps the pixel's step luminance here,
  // beside what every offer reads anyway.
  std::int8_t Spare = 0;
};
struct TBlendTail {
  std::int32_t Distance2 = 0;  // item 2
};

// The acceptance test: refused when the record is full, when the distance exceeds the
// nearest one times the relevance factor, or when the chroma is already there. Evaluated
// without branches: the outcome is as good as random, and the result is the same as
// testing the conditions one by one.
inline bool CanAcceptItem(const TBlendHead& h, std::int32_t distance, TChroma chroma,
                          std::int32_t relevance) {
  const int n = h.Count;
  // A 32-bit product, wrapping as the record's integers do.
  const auto limit = std::int32_t(std::uint32_t(h.Distance0) * std::uint32_t(relevance));
  // The slots past Count repeat the last chroma added (TryAddItem), so all three can be
  // compared once the record holds one.
  const std::uint16_t key = ChromaKey(chroma);
  // Bitwise on ints on purpose: no branches in this hot test.
  const int same =
      int(n > 0) & (int(ChromaKey(h.Chromas[0]) == key) | int(ChromaKey(h.Chromas[1]) == key) |
                    int(ChromaKey(h.Chromas[2]) == key));
  const int refuse = int(n == 3) | (int(n > 0) & int(distance > limit)) | same;
  return !refuse;
}

inline bool TryAddItem(TBlendHead& h, TBlendTail& t, std::int32_t distance, TChroma chroma,
                       std::int32_t relevance) {
  if (!CanAcceptItem(h, distance, chroma, relevance)) return false;
  // Slot and chroma fill chosen without branches on the count.
  const int n = h.Count;
  std::int32_t* slot = n == 0 ? &h.Distance0 : n == 1 ? &h.Distance1 : &t.Distance2;
  *slot = distance;
  for (int k = 0; k < 3; ++k) h.Chromas[k] = k >= n ? chroma : h.Chromas[k];
  h.Count = std::int8_t(n + 1);
  return true;
}

inline std::int32_t ItemDistance(const TBlendHead& h, const TBlendTail& t, int i) {
  return i == 0 ? h.Distance0 : i == 1 ? h.Distance1 : t.Distance2;
}

// The accepted chromas mixed by distance, the weight of a distance given by weightOf;
// sourceCb/sourceCr stand in for the marker.
template <class WeightOf>
TMixResult MixItems(const TBlendHead& h, const TBlendTail& t, std::int8_t sourceCb,
                    std::int8_t sourceCr, WeightOf&& weightOf) {
  if (h.Count == 0) return {};
  // When the nearest item arrived at distance 0, only the items at distance 0 count.
  const bool atZero = h.Distance0 == 0;
  double cbSum = 0, crSum = 0, weightSum = 0;
  for (int i = 0; i < h.Count; ++i) {
    const std::int32_t d = ItemDistance(h, t, i);
    const double w = atZero ? (d == 0 ? 1.0 : 0.0) : weightOf(d);
    const TChroma c = h.Chromas[i];
    const bool marker = IsSourceChromaMarker(c);
    cbSum += w * (marker ? sourceCb : c.Cb);
    crSum += w * (marker ? sourceCr : c.Cr);
    weightSum += w;
  }
  TMixResult r;
  r.Chroma.Cr = RoundToChromaByte(crSum / weightSum);
  r.Chroma.Cb = RoundToChromaByte(cbSum / weightSum);
  r.Empty = false;
  return r;
}

// One pixel's record. Items live inline and Clear keeps them for reuse; they are added in
// non-decreasing distance, so item 0 is the nearest.
class TBlend {
 public:
  void Clear() { Head.Count = 0; }

  bool CanAccept(std::int32_t distance, TChroma chroma) const {
    return CanAcceptItem(Head, distance, chroma, RelevanceFactor);
  }
  bool TryAdd(std::int32_t distance, TChroma chroma) {
    return TryAddItem(Head, Tail, distance, chroma, RelevanceFactor);
  }
  TMixResult Mix(std::int8_t sourceCb, std::int8_t sourceCr, double blendFactor) const {
    return MixItems(Head, Tail, sourceCb, sourceCr,
                    [blendFactor](std::int32_t d) { return BlendWeight(d, blendFactor); });
  }

  int Count() const { return Head.Count; }
  TBlendItem Item(int i) const { return {ItemDistance(Head, Tail, i), Head.Chromas[i]}; }

  TBlendHead Head{};
  TBlendTail Tail{};
};
