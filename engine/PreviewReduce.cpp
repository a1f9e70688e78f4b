// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/PreviewReduce.h"

#include <algorithm>
#include <cmath>

// Shrinks a picture and its colour marks onto one common grid, so that a colorization can run on
// far fewer pixels. PreviewSizeFor chooses the size, FootprintStarts cuts each axis into runs of
// whole pixels, and ReduceSource averages the source pixels of each footprint. TReducedMarks keeps
// the reduced marks from one change to the next: MarkDirty flags the reduced pixels a changed area
// touches, and Update later recomputes just those. It starts unmarked with nothing flagged, so
// marks that already exist need a MarkDirty over their area first. Source and marks line up only
// if both use the same picture and reduced sizes.
TPreviewSize PreviewSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight,
                            std::int64_t maxPixels) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  const double w = pictureWidth, h = pictureHeight;
  double scale = 1.0;
  // The scale starts at 1 and only shrinks, so a small picture is not enlarged. A box side below 1
  // counts as 1.
  scale = std::min(scale, std::max(boxWidth, 1) / w);
  scale = std::min(scale, std::max(boxHeight, 1) / h);
  // The root is taken because the scale applies to both sides. 4000 x 3000 with a limit of 250000
  // gives about 0.1443, so 577 x 433, or 249841 pixels.
  scale = std::min(scale, std::sqrt(double(std::max<std::int64_t>(maxPixels, 1)) / (w * h)));
  TPreviewSize s{std::clamp(int(std::floor(w * scale + 1e-9)), 1, pictureWidth),
                 std::clamp(int(std::floor(h * scale + 1e-9)), 1, pictureHeight)};
  // Rounding may leave one row or column too many for the pixel limit.
  while (std::int64_t(s.Width) * s.Height > maxPixels && (s.Width > 1 || s.Height > 1)) {
    // Raising a side to 1 can overshoot by far: 10000 x 2 with a limit of 100 starts at 707 x 1
    // and is cut to 100 x 1. The loop ends at 1 x 1 even if the limit is lower.
    if (s.Width >= s.Height)
      --s.Width;
    else
      --s.Height;
  }
  return s;
}

// Footprint k runs from entry k up to, but not including, entry k + 1, so neighbours neither
// overlap nor leave gaps. 7 pixels reduced to 3 give 0, 2, 4, 7. A reduced length of 0 gives the
// single entry 0.
std::vector<int> FootprintStarts(int pictureLength, int reducedLength) {
  std::vector<int> starts(std::size_t(std::max(reducedLength, 0)) + 1);
  for (int k = 0; k <= reducedLength; ++k)
    starts[std::size_t(k)] =
        int(std::int64_t(k) * std::max(pictureLength, 0) / std::max(reducedLength, 1));
  return starts;
}

namespace {

// The inverse of FootprintStarts: starts 0, 2, 4, 7 become 0 0 1 1 2 2 2, the reduced index of
// each picture pixel.
std::vector<int> ReducedIndexOf(const std::vector<int>& starts) {
  std::vector<int> of(std::size_t(starts.back()));
  for (std::size_t k = 0; k + 1 < starts.size(); ++k)
    std::fill(of.begin() + starts[k], of.begin() + starts[k + 1], int(k));
  return of;
}

}  // namespace

TBitmap32 ReduceSource(const TBitmap32& source, TPreviewSize size) {
  // With no side larger than the source's, each footprint holds at least one pixel, and the mean
  // below does not divide by zero.
  const int w = std::clamp(size.Width, 0, source.Width());
  const int h = w == 0 ? 0 : std::clamp(size.Height, 0, source.Height());
  TBitmap32 out;
  if (w == 0 || h == 0) return out;
  out.SetSizeUnset(w, h);
  const std::vector<int> cols = FootprintStarts(source.Width(), w);
  const std::vector<int> rows = FootprintStarts(source.Height(), h);
  // Sums for one reduced row, three per column, so that the source can be read line by line in
  // memory order.
  std::vector<std::uint64_t> sums(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = rows[std::size_t(y)]; sy < rows[std::size_t(y) + 1]; ++sy) {
      const TColor32* line = source.ScanLine(sy);
      for (int x = 0; x < w; ++x) {
        std::uint32_t r = 0, g = 0, b = 0;
        for (int sx = cols[std::size_t(x)]; sx < cols[std::size_t(x) + 1]; ++sx) {
          r += RedComponent(line[sx]);
          g += GreenComponent(line[sx]);
          b += BlueComponent(line[sx]);
        }
        sums[std::size_t(x) * 3] += r;
        sums[std::size_t(x) * 3 + 1] += g;
        sums[std::size_t(x) * 3 + 2] += b;
      }
    }
    TColor32* o = out.ScanLine(y);
    const std::uint64_t rowCount = std::uint64_t(rows[std::size_t(y) + 1] - rows[std::size_t(y)]);
    for (int x = 0; x < w; ++x) {
      const std::uint64_t n =
          rowCount * std::uint64_t(cols[std::size_t(x) + 1] - cols[std::size_t(x)]);
      // Rounds to the nearest integer, halves up: a sum of 5 over 2 pixels gives 12 / 4 = 3, and 7
      // over 3 gives 17 / 6 = 2.
      auto mean = [n](std::uint64_t s) { return std::uint8_t((2 * s + n) / (2 * n)); };
      o[x] = Color32(mean(sums[std::size_t(x) * 3]), mean(sums[std::size_t(x) * 3 + 1]),
                     mean(sums[std::size_t(x) * 3 + 2]));
    }
  }
  return out;
}

TReducedMarks::TReducedMarks(int pictureWidth, int pictureHeight, TPreviewSize size, TMarkRule rule)
    : rule_(rule),
      pictureWidth_(std::max(pictureWidth, 0)),
      pictureHeight_(std::max(pictureHeight, 0)) {
  const int w = std::clamp(size.Width, 0, pictureWidth_);
  const int h = w == 0 ? 0 : std::clamp(size.Height, 0, pictureHeight_);
  // Either both sides are zero or neither is, so Empty is the one test MarkDirty needs before it
  // uses the index tables.
  reduced_ = TBitmap32(h == 0 ? 0 : w, h, 0);
  colStart_ = FootprintStarts(pictureWidth_, reduced_.Width());
  rowStart_ = FootprintStarts(pictureHeight_, reduced_.Height());
  colOf_ = ReducedIndexOf(colStart_);
  rowOf_ = ReducedIndexOf(rowStart_);
  dirty_.assign(reduced_.PixelCount(), 0);
}

void TReducedMarks::MarkDirty(const TRect& area) {
  if (reduced_.Empty()) return;
  const TRect a = Intersect(area, TRect{0, 0, pictureWidth_, pictureHeight_});
  if (a.Empty()) return;
  // Right and Bottom are exclusive, so the last pixel inside is looked up and 1 added. With column
  // indices 0 0 1 1 2 2 2, an area from 1 to 3 flags reduced columns 0 and 1.
  const TRect r{colOf_[std::size_t(a.Left)], rowOf_[std::size_t(a.Top)],
                colOf_[std::size_t(a.Right - 1)] + 1, rowOf_[std::size_t(a.Bottom - 1)] + 1};
  const auto w = std::size_t(reduced_.Width());
  for (int y = r.Top; y < r.Bottom; ++y)
    std::fill_n(dirty_.begin() + std::ptrdiff_t(std::size_t(y) * w + std::size_t(r.Left)),
                r.Width(), std::uint8_t(1));
  // Only a bounding box: two distant changes also enclose unflagged pixels, which Update skips by
  // their flags.
  dirtyRows_ = Union(dirtyRows_, r);
}

// Reads the marks as they are now, so several MarkDirty calls before one Update cost a single
// recomputation per reduced pixel.
void TReducedMarks::Update(const TBitmap32& marks) {
  const auto w = std::size_t(reduced_.Width());
  for (int y = dirtyRows_.Top; y < dirtyRows_.Bottom; ++y) {
    std::uint8_t* d = dirty_.data() + std::size_t(y) * w;
    for (int x = dirtyRows_.Left; x < dirtyRows_.Right; ++x)
      if (d[x]) {
        d[x] = 0;
        if (rule_ == TMarkRule::FastMethod)
          ReducePixel<TMarkRule::FastMethod>(marks, x, y);
        else
          ReducePixel<TMarkRule::SlowMethod>(marks, x, y);
      }
  }
  dirtyRows_ = {};
}

namespace {

// No colour: red, green and blue fill 24 bits only.
constexpr std::uint32_t kUnmarked = 0xFFFFFFFFu;

// The colour a marks pixel votes for under the rule, or kUnmarked.
template <TMarkRule Rule>
std::uint32_t MarkColour(TColor32 pixel) {
  // The rules differ on black: 0xFF000000 is unmarked for the fast method but a mark of colour 0
  // for the slow one, where only a pixel of 0 is unmarked.
  const std::uint32_t rgb = pixel & 0x00FFFFFFu;
  if constexpr (Rule == TMarkRule::FastMethod)
    return rgb != 0 ? rgb : kUnmarked;
  else
    return pixel != 0 ? rgb : kUnmarked;
}

}  // namespace

// Unmarked pixels have no vote, so one marked pixel is enough to colour its footprint. The first
// pass settles footprints with a single colour; only mixed ones pay for the sort.
template <TMarkRule Rule>
void TReducedMarks::ReducePixel(const TBitmap32& marks, int x, int y) {
  // The part of the footprint that the marks cover; the rest counts as unmarked.
  const int left = colStart_[std::size_t(x)];
  const int right = std::min(colStart_[std::size_t(x) + 1], marks.Width());
  const int top = rowStart_[std::size_t(y)];
  const int bottom = std::min(rowStart_[std::size_t(y) + 1], marks.Height());
  std::uint32_t first = kUnmarked;
  bool mixed = false;
  for (int sy = top; sy < bottom; ++sy) {
    const TColor32* line = marks.ScanLine(sy);
    for (int sx = left; sx < right; ++sx) {
      const std::uint32_t c = MarkColour<Rule>(line[sx]);
      if (c == kUnmarked) continue;
      if (first == kUnmarked)
        first = c;
      else if (c != first)
        mixed = true;
    }
  }
  if (mixed) {
    // Several colours: the one with the most pixels.
    scratch_.clear();
    for (int sy = top; sy < bottom; ++sy) {
      const TColor32* line = marks.ScanLine(sy);
      for (int sx = left; sx < right; ++sx)
        if (const std::uint32_t c = MarkColour<Rule>(line[sx]); c != kUnmarked)
          scratch_.push_back(c);
    }
    // Sorting puts equal colours side by side, so each run's length is that colour's vote.
    std::sort(scratch_.begin(), scratch_.end());
    std::size_t best = 0;
    for (std::size_t i = 0; i < scratch_.size();) {
      std::size_t j = i;
      while (j < scratch_.size() && scratch_[j] == scratch_[i]) ++j;
      // On a tie the run met first wins, which is the lowest colour value: 0x0000FF beats 0xFF0000
      // at two pixels each, wherever they lie.
      if (j - i > best) {
        best = j - i;
        first = scratch_[i];
      }
      i = j;
    }
  }
  // Marks are written opaque, so black chosen under the slow method's rule stays distinct from the
  // 0 of an unmarked pixel.
  reduced_.SetPixel(x, y, first == kUnmarked ? 0 : first | 0xFF000000u);
}
