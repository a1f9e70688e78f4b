// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The reduced copy of a document that the live preview colorizes: its size, the source
// scaled down by averaging, and the marks reduced so that no stroke disappears.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gr32/GR32.h"

// One run of the fast method on this many pixels stays well inside a blink.
inline constexpr std::int64_t MaxPreviewPixels = 500000;

struct TPreviewSize {
  int Width = 0, Height = 0;
  bool operator==(const TPreviewSize&) const = default;
};

// The picture's size scaled down to fit a box of boxWidth × boxHeight pixels and at most
// maxPixels, keeping its proportions; never larger than the picture, at least 1 × 1 for a
// picture that is not empty (0 × 0 for an empty one).
TPreviewSize PreviewSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight,
                            std::int64_t maxPixels = MaxPreviewPixels);

// Which reduced column (row) each picture column (row) falls in: reduced pixel k covers
// the picture pixels from floor(k·n/m) up to floor((k+1)·n/m), so that the footprints
// tile the picture and a picture of the reduced size maps onto itself.
std::vector<int> FootprintStarts(int pictureLength, int reducedLength);

// The source reduced to size: each pixel the mean of its footprint, rounded half up;
// opaque. The picture's own size gives an opaque copy of it.
TBitmap32 ReduceSource(const TBitmap32& source, TPreviewSize size);

// Which marks pixels are marks: the fast method's rule (red, green and blue not all 0) or
// the slow method's (any value but 0, so that an opaque black pixel is a black mark).
enum class TMarkRule { FastMethod, SlowMethod };

// The marks reduced to a size, kept up to date piece by piece. A reduced pixel is marked
// when any marks pixel of its footprint is (by the rule given), and takes the colour (red,
// green and blue) that most of those pixels have, the lowest such colour on a tie, made
// opaque; unmarked ones are 0. Either method then reads the reduced marks as it reads the
// picture's. Marks of another size than the picture count as cut or padded with unmarked
// pixels at the top-left corner, as Process takes them.
class TReducedMarks {
 public:
  TReducedMarks() = default;
  TReducedMarks(int pictureWidth, int pictureHeight, TPreviewSize size,
                TMarkRule rule = TMarkRule::FastMethod);

  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }
  TPreviewSize Size() const { return {reduced_.Width(), reduced_.Height()}; }

  // Notes a changed rectangle of the marks (picture coordinates; clipped).
  void MarkDirty(const TRect& area);
  void MarkAllDirty() { MarkDirty({0, 0, pictureWidth_, pictureHeight_}); }
  bool Dirty() const { return !dirtyRows_.Empty(); }
  // Recomputes the reduced pixels whose footprints meet a noted rectangle, from marks.
  void Update(const TBitmap32& marks);

  const TBitmap32& Bitmap() const { return reduced_; }

 private:
  template <TMarkRule Rule>
  void ReducePixel(const TBitmap32& marks, int x, int y);

  TMarkRule rule_ = TMarkRule::FastMethod;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::vector<int> colStart_, rowStart_;  // footprint starts, one more than the size
  std::vector<int> colOf_, rowOf_;        // reduced column (row) of each picture one
  // Reduced pixels to recompute (1), and the bounds of them.
  std::vector<std::uint8_t> dirty_;
  TRect dirtyRows_;
  std::vector<std::uint32_t> scratch_;
  TBitmap32 reduced_;
};
