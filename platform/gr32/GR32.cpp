// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/gr32/GR32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Stores, sizes, blends and scales 32-bit pictures. A size passes CheckBitmapSize before its pixel
// block is allocated, and the new block is swapped in only once it exists. Both DrawTo overloads
// end in CombineRow, which applies the draw mode one row at a time; the stretching one goes
// through StretchDraw, which clips and then either picks nearest pixels or runs two weighted
// passes from MakeTaps tables. Drawing a picture onto itself works from a copy, so no source pixel
// is overwritten before it is read.
void CheckBitmapSize(std::int64_t w, std::int64_t h) {
  if (w < 0 || h < 0) throw EBitmapError("Invalid picture size: negative width or height");
  if (w > MaxBitmapDimension || h > MaxBitmapDimension)
    throw EBitmapError("Picture too large: " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels (at most " + std::to_string(MaxBitmapDimension) +
                       " pixels wide and high)");
  // The side limit alone would allow about 2^30 pixels. 16384 × 16384 is exactly 2^28 and passes;
  // one more column throws.
  if (w * h > MaxBitmapPixels)
    throw EBitmapError("Picture too large: " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels (at most " + std::to_string(MaxBitmapPixels) + " pixels)");
}

TResampler ResamplerByName(const std::string& name) {
  if (name == "TNearestResampler") return TResampler::Nearest;
  if (name == "TLinearResampler") return TResampler::Linear;
  if (name == "TKernelResampler") return TResampler::CubicBSpline;
  throw std::invalid_argument("Unknown resampler: " + name);
}

TColor32 BlendColor32(TColor32 src, TColor32 dst) {
  const unsigned a = AlphaComponent(src);
  if (a == 0) return dst;
  if (a == 255) return src;
  TColor32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    // Adding 127 rounds to nearest instead of down. Alpha is mixed like the colours: alpha 128
    // over an opaque target gives (128*128 + 255*127 + 127) / 255 = 191, not 255.
    out |= TColor32((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

TBitmap32::TBitmap32(int width, int height, TColor32 fill) {
  SetSize(width, height);
  // SetSize has already zeroed the block; writing zeros again would touch the pages calloc left
  // unwritten.
  if (fill != 0) Clear(fill);
}

TPixelBlock TPixelBlock::Zeroed(std::size_t count) {
  TPixelBlock b;
  // calloc may return null for zero bytes, which the check below would take for lack of memory.
  if (count == 0) return b;
  b.data_ = static_cast<TColor32*>(std::calloc(count, sizeof(TColor32)));
  if (!b.data_) throw std::bad_alloc();
  b.size_ = count;
  return b;
}

TPixelBlock TPixelBlock::Unset(std::size_t count) {
  TPixelBlock b;
  if (count == 0) return b;
  // malloc gets a ready product, so a count that would wrap it has to be caught here.
  if (count > SIZE_MAX / sizeof(TColor32)) throw std::bad_alloc();
  b.data_ = static_cast<TColor32*>(std::malloc(count * sizeof(TColor32)));
  if (!b.data_) throw std::bad_alloc();
  b.size_ = count;
  return b;
}

TPixelBlock::TPixelBlock(const TPixelBlock& other) : TPixelBlock(Unset(other.size_)) {
  if (size_) std::memcpy(data_, other.data_, size_ * sizeof(TColor32));
}

TPixelBlock& TPixelBlock::operator=(const TPixelBlock& other) {
  // The copy is made before the swap, so a failed allocation leaves this block unchanged.
  if (this != &other) TPixelBlock(other).swap(*this);
  return *this;
}

bool TPixelBlock::operator==(const TPixelBlock& other) const {
  return size_ == other.size_ &&
         (size_ == 0 || std::memcmp(data_, other.data_, size_ * sizeof(TColor32)) == 0);
}

void TBitmap32::SetSize(int width, int height) {
  CheckBitmapSize(width, height);
  // Allocated before any field changes: if this throws, the old pixels and the old size still
  // belong together.
  TPixelBlock pixels = TPixelBlock::Zeroed(std::size_t(width) * std::size_t(height));
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void TBitmap32::SetSizeUnset(int width, int height) {
  CheckBitmapSize(width, height);
  TPixelBlock pixels = TPixelBlock::Unset(std::size_t(width) * std::size_t(height));
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

void TBitmap32::Clear(TColor32 color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
}

TColor32 TBitmap32::PixelS(int x, int y) const {
  return Contains(x, y) ? Pixel(x, y) : 0u;
}

void TBitmap32::SetPixelS(int x, int y, TColor32 c) {
  if (Contains(x, y)) SetPixel(x, y, c);
}

void TBitmap32::Assign(const TBitmap32* source) {
  if (source == this) return;
  // Null empties the picture but keeps its DrawMode, OnPixelCombine and Resampler.
  if (source == nullptr) {
    pixels_ = TPixelBlock();
    width_ = height_ = 0;
    return;
  }
  pixels_ = source->pixels_;
  width_ = source->width_;
  height_ = source->height_;
  DrawMode = source->DrawMode;
  OnPixelCombine = source->OnPixelCombine;
  Resampler = source->Resampler;
}

namespace {

void CombineRow(TDrawMode mode, const TPixelCombine& combine, TColor32* dst, const TColor32* src,
                int count) {
  switch (mode) {
    case TDrawMode::dmBlend:
      for (int i = 0; i < count; ++i) dst[i] = BlendColor32(src[i], dst[i]);
      break;
    case TDrawMode::dmCustom:
      // Without a combine function the custom mode copies like dmOpaque, as calling an empty
      // std::function would throw.
      if (combine) {
        for (int i = 0; i < count; ++i) dst[i] = combine(src[i], dst[i]);
        break;
      }
      [[fallthrough]];
    case TDrawMode::dmOpaque:
      std::copy(src, src + count, dst);
      break;
  }
}

}  // namespace

void TBitmap32::DrawTo(TBitmap32& dst, int x, int y) const {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.Width(), x + width_), y1 = std::min(dst.Height(), y + height_);
  if (x1 <= x0 || y1 <= y0) return;
  if (&dst == this) {
    TBitmap32 copy;
    // Assign also copies DrawMode and OnPixelCombine, so the copy draws by the same rule.
    copy.Assign(this);
    copy.DrawTo(dst, x, y);
    return;
  }
  // With x = -3 drawing starts at target column 0 and source column x0 - x = 3; rows shift in the
  // same way.
  for (int yy = y0; yy < y1; ++yy)
    CombineRow(DrawMode, OnPixelCombine, dst.ScanLine(yy) + x0, ScanLine(yy - y) + (x0 - x),
               x1 - x0);
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that do not meet would give negative sizes; they become all zeros, so empty results
  // compare equal.
  return r.Empty() ? TRect{} : r;
}

TRect Union(const TRect& a, const TRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

namespace {

// Source taps of one output coordinate: first index and weights (clamped at the edges).
struct Taps {
  std::vector<int> first;      // per output index
  std::vector<int> count;      // per output index
  std::vector<float> weights;  // count[i] weights from offset[i]
  // Where each output's weights begin in the shared list: counts 3, 2, 3 give offsets 0, 3, 5.
  std::vector<std::size_t> offset;
};

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

// On a sample's centre the weights are 1/6, 2/3, 1/6, so this kernel smooths even without scaling.
double CubicBSplineKernel(double x) {
  x = std::fabs(x);
  if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3.0;
  if (x < 2) {
    const double t = 2 - x;
    return t * t * t / 6;
  }
  return 0;
}

// Taps for outN outputs covering srcN source samples starting at srcStart; outputs and
// samples are aligned at their centres. The B-spline widens when shrinking so that it
// filters instead of skipping samples.
Taps MakeTaps(int srcN, int outN, TResampler kind) {
  Taps t;
  t.first.resize(outN);
  t.count.resize(outN);
  t.offset.resize(outN);
  const double scale = double(outN) / srcN;
  const bool widen = kind == TResampler::CubicBSpline && scale < 1;
  // Reach of the kernel in source samples. Halving with the B-spline gives 2 / 0.5 = 4 on each
  // side. Linear keeps 1 at any scale: shrinking 4 samples to 1 puts the centre at 1.5 and reads
  // only samples 1 and 2.
  const double support = (kind == TResampler::CubicBSpline ? 2.0 : 1.0) / (widen ? scale : 1.0);
  std::vector<double> w;
  for (int i = 0; i < outN; ++i) {
    const double center = (i + 0.5) / scale - 0.5;
    const int lo = int(std::ceil(center - support)), hi = int(std::floor(center + support));
    w.clear();
    double sum = 0;
    int first = -1;
    for (int j = lo; j <= hi; ++j) {
      const double d = (j - center) * (widen ? scale : 1.0);
      const double k = kind == TResampler::CubicBSpline ? CubicBSplineKernel(d) : Triangle(d);
      if (k <= 0) continue;
      if (first < 0) first = j;
      // Gaps cannot occur: both kernels are positive on one interval.
      w.push_back(k);
      sum += k;
    }
    if (first < 0) {  // centre exactly on a sample with a zero-width kernel
      first = int(std::lround(center));
      w.assign(1, 1.0);
      sum = 1;
    }
    // The range may run past either edge; StretchDraw clamps each index, so the edge sample takes
    // the outside weight. Linear from 2 to 4 samples has its first centre at -0.25: first is -1
    // with weights 0.25 and 0.75, and both read sample 0.
    t.first[i] = first;
    t.count[i] = int(w.size());
    t.offset[i] = t.weights.size();
    // Dividing by the sum keeps a flat colour flat: a B-spline widened for halving has raw weights
    // adding up to about 2.
    for (double k : w) t.weights.push_back(float(k / sum));
  }
  return t;
}

std::uint8_t ToByte(float v) {
  const float r = std::nearbyint(v);
  // Clamped before the cast, because converting an out-of-range float to an integer is undefined.
  return std::uint8_t(std::clamp(r, 0.0f, 255.0f));
}

}  // namespace

void StretchDraw(const TBitmap32& from, const TRect& srcRect, TBitmap32& dst, const TRect& dstRect,
                 TResampler resampler, TDrawMode mode, const TPixelCombine& combine) {
  // Clipping the source does not shrink dstRect: what remains of the source is stretched over all
  // of it.
  const TRect src = Intersect(srcRect, from.BoundsRect());
  if (src.Empty() || dstRect.Empty()) return;
  // Limits only which outputs are computed. The scale still comes from dstRect, so a partly hidden
  // picture keeps its proportions.
  const TRect vis = Intersect(dstRect, dst.BoundsRect());
  if (vis.Empty()) return;
  if (&dst == &from) {
    TBitmap32 copy;
    copy.Assign(&from);
    StretchDraw(copy, srcRect, dst, dstRect, resampler, mode, combine);
    return;
  }
  const int dw = dstRect.Width(), dh = dstRect.Height();
  const int sw = src.Width(), sh = src.Height();
  std::vector<TColor32> row(vis.Width());

  // Equal sizes take this path with any resampler, which gives an exact copy where the B-spline
  // would blur.
  if (resampler == TResampler::Nearest || (dw == sw && dh == sh)) {
    std::vector<int> sx(vis.Width());
    // Maps pixel centres: stretching 2 columns to 4 gives 0, 0, 1, 1, and equal widths give each
    // column itself. The product is taken in 64 bits so that it cannot overflow int.
    for (int x = vis.Left; x < vis.Right; ++x)
      sx[x - vis.Left] =
          src.Left + int((std::int64_t(2 * (x - dstRect.Left) + 1) * sw) / (std::int64_t(2) * dw));
    for (int y = vis.Top; y < vis.Bottom; ++y) {
      const int sy =
          src.Top + int((std::int64_t(2 * (y - dstRect.Top) + 1) * sh) / (std::int64_t(2) * dh));
      const TColor32* s = from.ScanLine(sy);
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = s[sx[i]];
      CombineRow(mode, combine, dst.ScanLine(y) + vis.Left, row.data(), vis.Width());
    }
    return;
  }

  // The tables cover the whole of dstRect, not just vis, so they are indexed from its left and top
  // edges.
  const Taps tx = MakeTaps(sw, dw, resampler);
  const Taps ty = MakeTaps(sh, dh, resampler);
  auto clampX = [&](int j) { return src.Left + std::clamp(j, 0, sw - 1); };
  auto clampY = [&](int j) { return src.Top + std::clamp(j, 0, sh - 1); };
  // Horizontal pass of the source rows the visible output needs, then vertical.
  int rowLo = sh, rowHi = -1;
  for (int y = vis.Top; y < vis.Bottom; ++y) {
    const int i = y - dstRect.Top;
    // Clamped just as clampY does, so every row the vertical pass asks for lies within
    // rowLo..rowHi.
    rowLo = std::min(rowLo, std::clamp(ty.first[i], 0, sh - 1));
    rowHi = std::max(rowHi, std::clamp(ty.first[i] + ty.count[i] - 1, 0, sh - 1));
  }
  const int vw = vis.Width();
  // Four floats a pixel keep the fractions between the passes; rounding happens once, in ToByte.
  std::vector<float> horiz(std::size_t(rowHi - rowLo + 1) * vw * 4);
  for (int r = rowLo; r <= rowHi; ++r) {
    const TColor32* s = from.ScanLine(src.Top + r);
    float* out = horiz.data() + std::size_t(r - rowLo) * vw * 4;
    for (int x = vis.Left; x < vis.Right; ++x) {
      const int i = x - dstRect.Left;
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < tx.count[i]; ++k) {
        const TColor32 c = s[clampX(tx.first[i] + k)];
        const float wgt = tx.weights[tx.offset[i] + k];
        // Alpha is weighted like the colours, which are not premultiplied by it.
        for (int ch = 0; ch < 4; ++ch) acc[ch] += wgt * float((c >> (8 * ch)) & 0xFF);
      }
      float* o = out + std::size_t(x - vis.Left) * 4;
      for (int ch = 0; ch < 4; ++ch) o[ch] = acc[ch];
    }
  }
  for (int y = vis.Top; y < vis.Bottom; ++y) {
    const int i = y - dstRect.Top;
    for (int x = 0; x < vw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < ty.count[i]; ++k) {
        // clampY returns a picture row; horiz counts rows from the top of src, so src.Top comes
        // off again.
        const int r = clampY(ty.first[i] + k) - src.Top;
        const float wgt = ty.weights[ty.offset[i] + k];
        const float* h = horiz.data() + (std::size_t(r - rowLo) * vw + x) * 4;
        for (int ch = 0; ch < 4; ++ch) acc[ch] += wgt * h[ch];
      }
      TColor32 c = 0;
      for (int ch = 0; ch < 4; ++ch) c |= TColor32(ToByte(acc[ch])) << (8 * ch);
      row[x] = c;
    }
    // The target's old pixels enter only here, after filtering, so blending sees the finished
    // colour.
    CombineRow(mode, combine, dst.ScanLine(y) + vis.Left, row.data(), vw);
  }
}

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const {
  StretchDraw(*this, srcRect, dst, dstRect, Resampler, DrawMode, OnPixelCombine);
}

TBitmap32 StretchBitmap(const TBitmap32& src, int w, int h, TResampler resampler) {
  // Starts all zero and stays so when src is empty; a size beyond the limits throws EBitmapError.
  TBitmap32 out(w, h);
  StretchDraw(src, src.BoundsRect(), out, out.BoundsRect(), resampler, TDrawMode::dmOpaque, {});
  return out;
}
