// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The brush outline shown over a document: a darkened silhouette of the dab.
#pragma once

#include <QPainterPath>
#include <cstdint>

#include "platform/ImgView32.h"

class TBrushLayer : public TBitmapLayer {
 public:
  using TBitmapLayer::TBitmapLayer;
  // Takes the silhouette of a dab: its pixels other than 0x00000000, as rectangles of
  // runs. Built only when key differs from the last dab's: the caller gives a key that
  // changes whenever the silhouette may (its size, shape, a clear colour), so that moving
  // a huge brush costs neither a scan nor a copy of its dab.
  void SetDab(const TBitmap32& dab, std::uint64_t key);
  // Every view pixel under the silhouette is mixed with opaque black at 128/255; the others
  // stay as they are. The silhouette is filled as a path, so the cost follows what the
  // screen shows, not the dab's size.
  void Paint(QPainter& painter, const QRectF& target) override;
  bool HasContent() const override { return !silhouette_.isEmpty(); }
  // Whether dab pixel (x, y) lies in the silhouette shown.
  bool Covers(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ &&
           silhouette_.contains(QPointF(x + 0.5, y + 0.5));
  }

 private:
  QPainterPath silhouette_;
  int width_ = 0, height_ = 0;
  std::uint64_t key_ = 0;
  bool built_ = false;
};
