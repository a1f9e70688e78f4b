// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <gtest/gtest.h>

#include <cmath>

#include "engine/uBlend.h"

namespace {

class FastBlend : public ::testing::Test {
 protected:
  void TearDown() override { RelevanceFactor = 3; }
};

TBlend Record(std::initializer_list<std::pair<int, TChroma>> items) {
  TBlend b;
  for (auto [d, c] : items) EXPECT_TRUE(b.TryAdd(d, c));
  return b;
}

constexpr TChroma A{40, -20}, B{-30, 10}, C{5, 5}, D{-7, 9};

}  // namespace

TEST_F(FastBlend, AcceptanceBoundaries) {
  struct TCase {
    int Relevance;
    std::initializer_list<std::pair<int, TChroma>> Items;
    int Distance;
    TChroma Chroma;
    bool Accepted;
  };
  const TCase cases[] = {
      {3, {}, 1000, A, true},                 // empty: anything
      {3, {{10, A}}, 30, B, true},            // 3 × 10
      {3, {{10, A}}, 31, B, false},           // beyond 3 × 10
      {3, {{10, A}}, 5, A, false},            // already there, even nearer
      {3, {{10, A}, {20, B}}, 30, A, false},  // already there as item 0
      {3, {{10, A}, {20, B}}, 25, B, false},  // already there as item 1
      {3, {{0, A}}, 0, B, true},              // nearest at 0: only 0
      {3, {{0, A}}, 1, B, false},
      {3, {{0, A}, {0, B}, {0, C}}, 0, D, false},  // full refuses even at 0
      {0, {{10, A}}, 0, B, true},                  // relevance 0: only at 0
      {0, {{10, A}}, 1, B, false},
      {1, {{10, A}}, 10, B, true},
      {1, {{10, A}}, 11, B, false},
      {9, {{10, A}, {12, B}}, 90, C, true},
      {3, {{0, SourceChromaMarker}}, 0, SourceChromaMarker, false},
  };
  for (const TCase& c : cases) {
    RelevanceFactor = c.Relevance;
    TBlend b = Record(c.Items);
    EXPECT_EQ(b.CanAccept(c.Distance, c.Chroma), c.Accepted)
        << "relevance " << c.Relevance << ", distance " << c.Distance << ", items "
        << c.Items.size();
    const int before = b.Count();
    EXPECT_EQ(b.TryAdd(c.Distance, c.Chroma), c.Accepted);
    EXPECT_EQ(b.Count(), before + (c.Accepted ? 1 : 0));
  }
}

TEST_F(FastBlend, TryAddKeepsOrderAndClearReuses) {
  TBlend b = Record({{10, A}, {20, B}});
  EXPECT_EQ(b.Item(0).Distance, 10);
  EXPECT_TRUE(SameChroma(b.Item(1).Chroma, B));
  EXPECT_EQ(b.Item(1).Distance, 20);
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_TRUE(b.Mix(1, 2, 4).Empty);
  EXPECT_TRUE(b.TryAdd(7, C));
  EXPECT_EQ(b.Item(0).Distance, 7);
  EXPECT_TRUE(SameChroma(b.Item(0).Chroma, C));
}

TEST_F(FastBlend, MixWeightsByDistancePower) {
  struct TCase {
    std::initializer_list<std::pair<int, TChroma>> Items;
    double BlendFactor;
    int Cr, Cb;
  };
  const TCase cases[] = {
      // 10⁻⁴ : 20⁻⁴ = 16 : 1 → Cr 35.88… → 36, Cb −18.24… → −18.
      {{{10, A}, {20, B}}, 4, 36, -18},
      // Blend factor 0: the plain mean, halves to even: (40 − 30) / 2, (−20 + 10) / 2 = −5.
      {{{10, A}, {20, B}}, 0, 5, -5},
      {{{10, {41, -21}}, {20, {-30, 10}}}, 0, 6, -6},  // 5.5 → 6, −5.5 → −6
      {{{10, {39, -19}}, {20, {-30, 10}}}, 0, 4, -4},  // 4.5 → 4, −4.5 → −4
      // Nearest at distance 0: only the items at 0 count, with equal weights.
      {{{0, A}, {0, {-29, 11}}}, 4, 6, -4},  // 5.5 → 6, −4.5 → −4
      {{{0, A}}, 9, 40, -20},
      // The marker stands for the source chroma given to Mix (Cb 8, Cr −6 below).
      {{{0, SourceChromaMarker}}, 4, -6, 8},
      {{{0, A}, {0, SourceChromaMarker}}, 4, 17, -6},  // (40 − 6) / 2, (−20 + 8) / 2
  };
  RelevanceFactor = 9;
  for (const TCase& c : cases) {
    const TMixResult m = Record(c.Items).Mix(8, -6, c.BlendFactor);
    EXPECT_FALSE(m.Empty);
    EXPECT_EQ(m.Chroma.Cr, c.Cr) << "blend " << c.BlendFactor << ", items " << c.Items.size();
    EXPECT_EQ(m.Chroma.Cb, c.Cb) << "blend " << c.BlendFactor << ", items " << c.Items.size();
  }
  // With the nearest at 0, an item farther away gets no weight at all.
  TBlend b;
  b.Head.Count = 2;
  b.Head.Distance0 = 0;
  b.Head.Chromas[0] = A;
  b.Head.Distance1 = 5;
  b.Head.Chromas[1] = B;
  EXPECT_EQ(b.Mix(0, 0, 4).Chroma.Cr, 40);
}

TEST_F(FastBlend, WeightIsExtendedPrecisionPowerKeptAsDouble) {
  EXPECT_EQ(BlendWeight(10, 4), double(std::pow(10.0L, -4.0L)));
  EXPECT_EQ(BlendWeight(7, 0), 1.0);
  EXPECT_EQ(BlendWeight(3, 9), double(std::pow(3.0L, -9.0L)));
}
