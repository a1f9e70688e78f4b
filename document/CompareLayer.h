// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The layer over a document's picture that shows the other picture of a before-and-after
// pair: the colorized result over the grey picture (the result in the view), or over a
// result window's colours its source's grey original. It may show only the picture's
// columns on one side of a divider, which it then draws.
#pragma once

#include "platform/ImgView32.h"
#include "platform/gr32/GR32.h"

class TCompareLayer : public TBitmapLayer {
 public:
  using TBitmapLayer::TBitmapLayer;

  // What is shown: another picture (not owned; of the location's size) or, without one,
  // Bitmap.
  const TBitmap32* External = nullptr;
  const TBitmap32& Shown() const { return External ? *External : Bitmap; }

  // The divider: -1 for none (the whole picture shown), else a picture column from 0 to the
  // width; the layer then shows the columns before it (LeftOfSplit) or from it on.
  int Split = -1;
  bool LeftOfSplit = false;
  // The picture columns the layer shows, [From, To).
  int From() const;
  int To() const;

  void Paint(class QPainter& painter, const QRectF& target) override;
  bool HasContent() const override;
};
