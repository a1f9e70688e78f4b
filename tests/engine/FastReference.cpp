// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The oracle's implementation. Not compiled on its own: the test files that use it include it.
#include "FastReference.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace fastref {

// The added half pushes fractions upward, and an exact integer becomes a tie that goes to the even
// neighbour: 16.2 gives 17, 16 stays 16, 17 gives 18. Clamping to 0..255 lets callers subtract 128
// and still fit int8_t.
int ConvRound(long double v) {
  // rintl rounds halves to even in the default rounding mode (never changed here).
  long double r = std::rintl(v + 0.5L);
  if (r < 0) return 0;
  if (r > 255) return 255;
  return int(r);
}

// Unlike ConvRound, no half is added and nothing is clamped; 2.5 gives 2.
int MixRound(double v) {
  return int(std::rint(v));
}

YCbCr RgbToYCbCr(int r, int g, int b) {
  long double R = r, G = g, B = b;
  long double y = 0.256788235294118L * R + 0.504129411764706L * G + 0.0979058823529412L * B + 16;
  long double cb = -0.148223529411765L * R - 0.290992156862745L * G + 0.43921568627451L * B + 128;
  long double cr = 0.43921568627451L * R - 0.367788235294118L * G - 0.0714274509803921L * B + 128;
  return {int8_t(ConvRound(y) - 128), int8_t(ConvRound(cb) - 128), int8_t(ConvRound(cr) - 128)};
}

Rgb YCbCrToRgb(int y, int cb, int cr) {
  long double Y = y, Cb = cb, Cr = cr;
  // Adding 112 undoes both the 128 shift of the stored Y and its offset of 16: black is stored as
  // -112 and gives 0 here. Cb and Cr are already centred on zero.
  long double r = 1.16438355L * (Y + 112) + 1.59602715L * Cr;
  long double g = 1.16438355L * (Y + 112) - 0.3917616L * Cb - 0.81296805L * Cr;
  long double b = 1.16438355L * (Y + 112) + 2.01723105L * Cb;
  return {ConvRound(r), ConvRound(g), ConvRound(b)};
}

// The caller keeps distance within base_ to base_ + 255, so that one subtraction is enough to
// wrap. With base_ and current_ both 250, distance 260 gives 260 and lands in bucket 4.
void BucketQueue::Push(int32_t distance, const Link& link) {
  int32_t b = distance - base_ + current_;
  if (b > 255) b -= 256;
  buckets_.at(size_t(b)).push_back(link);
}

bool BucketQueue::Pop(Link& out) {
  for (int k = 0; k <= 255; ++k) {
    auto& bucket = buckets_[size_t(current_)];
    if (!bucket.empty()) {
      base_ += k;
      out = bucket.front();
      bucket.pop_front();
      return true;
    }
    // After 256 empty buckets current_ is back where it began, and base_ has not moved, so a
    // failed Pop changes nothing.
    current_ = (current_ + 1) % 256;
  }
  return false;
}

bool Record::CanAccept(int32_t distance, Chroma c, int32_t relevance) const {
  if (count_ == 3) return false;
  // The first item sets the limit: with relevance 2 and a first distance of 10, 20 passes and 21
  // does not. A first distance of 0 admits only further zeros.
  if (count_ > 0 && distance > items_[0].Distance * relevance) return false;
  for (int i = 0; i < count_; ++i)
    if (SameChroma(items_[i].C, c)) return false;
  return true;
}

bool Record::TryAdd(int32_t distance, Chroma c, int32_t relevance) {
  if (!CanAccept(distance, c, relevance)) return false;
  items_[size_t(count_)] = {distance, c};
  ++count_;
  return true;
}

bool Record::Mix(int8_t sourceCb, int8_t sourceCr, double blendFactor, Chroma& out) const {
  if (count_ == 0) return false;
  // A zero distance has no finite inverse power, so zero-distance items then share the weight
  // equally.
  bool z = items_[0].Distance == 0;
  double cbSum = 0, crSum = 0, wSum = 0;
  for (int i = 0; i < count_; ++i) {
    int32_t d = items_[i].Distance;
    double w;
    if (z)
      w = d == 0 ? 1 : 0;
    else
      w = double(std::pow((long double)d, -(long double)blendFactor));
    if (SameChroma(items_[i].C, kMarker)) {
      cbSum += w * sourceCb;
      crSum += w * sourceCr;
    } else {
      cbSum += w * items_[i].C.Cb;
      crSum += w * items_[i].C.Cr;
    }
    wSum += w;
  }
  out.Cb = int8_t(MixRound(cbSum / wSum));
  out.Cr = int8_t(MixRound(crSum / wSum));
  return true;
}

using Plane = std::vector<std::vector<int8_t>>;

Plane NewPlane(int h, int w) {
  return Plane(size_t(h), std::vector<int8_t>(size_t(w), 0));
}

Plane MedianFilter(const Plane& y) {
  int h = int(y.size()), w = h ? int(y[0].size()) : 0;
  Plane out = NewPlane(h, w);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      std::vector<int8_t> v{y[r][c]};
      if (r + 1 < h) v.push_back(y[r + 1][c]);
      if (r > 0) v.push_back(y[r - 1][c]);
      if (c + 1 < w) v.push_back(y[r][c + 1]);
      if (c > 0) v.push_back(y[r][c - 1]);
      std::sort(v.begin(), v.end());
      // Neighbours outside the image are left out, so an edge may have four values; the upper
      // middle one is then taken, 3 from {1, 2, 3, 4}.
      out[r][c] = v[v.size() / 2];
    }
  return out;
}

TBitmap32 Colorize(const TBitmap32& source, const TBitmap32& marks, const Params& p) {
  // Planes have rows of columns: with no row there is no column either.
  const int h = source.Height(), w = h == 0 ? 0 : source.Width();
  Plane Y = NewPlane(h, w), Cb = Y, Cr = Y;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      TColor32 px = source.Pixel(c, r);
      YCbCr v = RgbToYCbCr(int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255));
      Y[r][c] = v.Y;
      Cb[r][c] = v.Cb;
      Cr[r][c] = v.Cr;
    }
  // The filtered plane only steers distances; the output is built from the unfiltered Y.
  const Plane D = p.Denoise ? MedianFilter(Y) : Y;

  std::vector<std::vector<Record>> rec{size_t(h), std::vector<Record>(size_t(w))};
  BucketQueue queue;

  auto tryPush = [&](int32_t d, int fr, int fc, int tr, int tc, Chroma ch) {
    // An early filter using the distance before this step. Records only fill up and the step adds
    // zero or more, so nothing TryAdd would later accept is dropped.
    if (!rec[tr][tc].CanAccept(d, ch, p.Relevance)) return;
    Link l;
    l.Row = tr;
    l.Col = tc;
    l.C = ch;
    // Distance sums the luma differences along the path. A step adds at most 255, which keeps
    // pushes made while serving inside the queue's window.
    l.Distance = d + std::abs(int(D[fr][fc]) - int(D[tr][tc]));
    queue.Push(l.Distance, l);
  };
  // Equal distances are served in push order, so this neighbour order and the seeding scan decide
  // which chroma gets a record's last place.
  auto pushNeighbours = [&](int32_t d, int r, int c, Chroma ch) {
    if (c > 0) tryPush(d, r, c, r, c - 1, ch);
    if (r > 0) tryPush(d, r, c, r - 1, c, ch);
    if (c + 1 < w) tryPush(d, r, c, r, c + 1, ch);
    if (r + 1 < h) tryPush(d, r, c, r + 1, c, ch);
  };

  // Seeding, row by row from the top, each row left to right.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Marks may be smaller than the source; pixels beyond them count as black, meaning unmarked.
      TColor32 m = marks.Contains(c, r) ? marks.Pixel(c, r) : 0;
      int mr = int(m >> 16 & 255), mg = int(m >> 8 & 255), mb = int(m & 255);
      Chroma ch;
      if (mr == 0 && mg == 0 && mb == 0) continue;
      if (mr == 1 && mg == 1 && mb == 1) {
        // Spreads this pixel's own chroma, whereas the marker below makes each reached pixel use
        // its own source chroma in Mix.
        ch = {Cr[r][c], Cb[r][c]};
      } else if (mr == 255 && mg == 255 && mb == 255) {
        ch = kMarker;
      } else {
        YCbCr v = RgbToYCbCr(mr, mg, mb);
        ch = {v.Cr, v.Cb};
      }
      pushNeighbours(0, r, c, ch);
      rec[r][c].TryAdd(0, ch, p.Relevance);
    }

  Link l;
  // The record may have changed since the push, so TryAdd checks again with the full distance. A
  // record accepts at most three items, which bounds the pushes and ends the loop.
  while (queue.Pop(l))
    if (rec[l.Row][l.Col].TryAdd(l.Distance, l.C, p.Relevance))
      pushNeighbours(l.Distance, l.Row, l.Col, l.C);

  TBitmap32 out(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      Chroma ch;
      // Pixels with an empty record keep their source chroma, since Mix then returns false.
      int cb = Cb[r][c], cr = Cr[r][c];
      if (rec[r][c].Mix(Cb[r][c], Cr[r][c], p.BlendFactor, ch)) {
        cb = ch.Cb;
        cr = ch.Cr;
      }
      Rgb v = YCbCrToRgb(Y[r][c], cb, cr);
      out.SetPixel(c, r, Color32(uint8_t(v.R), uint8_t(v.G), uint8_t(v.B)));
    }
  return out;
}

}  // namespace fastref
