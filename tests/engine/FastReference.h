// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A second, deliberately plain implementation of the fast colorizer, kept only as a test
// oracle: every step follows the method's description literally, speed is no concern.
// It shares no code with engine/ so that the two can be compared pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gr32/GR32.h"

namespace fastref {

// (Cr, Cb), each stored minus 128; (127, 127) stands for "the source's own chroma".
struct Chroma {
  int8_t Cr = 0;
  int8_t Cb = 0;
};
inline bool SameChroma(Chroma a, Chroma b) {
  return a.Cr == b.Cr && a.Cb == b.Cb;
}
constexpr Chroma kMarker{127, 127};

// round(v + 0.5) with halves to even, then clamped to 0..255.
int ConvRound(long double v);
// Mix's rounding: nearest, halves to even, nothing added.
int MixRound(double v);

struct YCbCr {
  int8_t Y, Cb, Cr;  // each minus 128
};
YCbCr RgbToYCbCr(int r, int g, int b);
struct Rgb {
  int R, G, B;  // 0..255
};
Rgb YCbCrToRgb(int y, int cb, int cr);

struct Link {
  int Row = 0;
  int Col = 0;
  Chroma C;
  int32_t Distance = 0;
};

// 256 first-in-first-out buckets; bucket k holds distance Base + ((k - Current) mod 256).
class BucketQueue {
 public:
  void Push(int32_t distance, const Link& link);
  // False when all buckets are empty (Base is then unchanged).
  bool Pop(Link& out);
  int32_t Base() const { return base_; }
  int Current() const { return current_; }

 private:
  std::array<std::deque<Link>, 256> buckets_;
  int32_t base_ = 0;
  int current_ = 0;
};

struct Item {
  int32_t Distance = 0;
  Chroma C;
};

// The per-pixel record: up to three chromas, nearest first.
class Record {
 public:
  bool CanAccept(int32_t distance, Chroma c, int32_t relevance) const;
  bool TryAdd(int32_t distance, Chroma c, int32_t relevance);
  // False when the record is empty; otherwise the mixed chroma goes to out.
  bool Mix(int8_t sourceCb, int8_t sourceCr, double blendFactor, Chroma& out) const;
  int Count() const { return count_; }
  const Item& At(int i) const { return items_[i]; }

 private:
  std::array<Item, 3> items_;
  int count_ = 0;
};

struct Params {
  double BlendFactor = 4.0;
  int32_t Relevance = 3;
  bool Denoise = false;
};

// The median of each pixel's own luminance and its 4-neighbours inside the picture.
std::vector<std::vector<int8_t>> MedianFilter(const std::vector<std::vector<int8_t>>& y);

// The whole method: a result of the source's size. Marks pixels beyond the marks picture
// count as unmarked.
TBitmap32 Colorize(const TBitmap32& source, const TBitmap32& marks, const Params& params);

}  // namespace fastref
