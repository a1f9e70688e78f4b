// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/CompareLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/gr32/QtBitmap32.h"

// Draws a picture into a target rectangle, limited to the columns on one side of a split, then the
// divider with its handle. From and To turn Split and LeftOfSplit into a half-open column range,
// which Paint scales and cuts to the exposed area. A negative Split means the full width and no
// divider. With Split 40 and a width of 100, the range is 0 to 40 when LeftOfSplit is set,
// otherwise 40 to 100.
int TCompareLayer::From() const {
  if (Split < 0 || LeftOfSplit) return 0;
  return std::min(Split, Shown().Width());
}

int TCompareLayer::To() const {
  if (Split < 0 || !LeftOfSplit) return Shown().Width();
  return std::min(Split, Shown().Width());
}

// A split counts even without a picture, since Paint still draws the divider then.
bool TCompareLayer::HasContent() const {
  return !Shown().Empty() || Split >= 0;
}

void TCompareLayer::Paint(QPainter& painter, const QRectF& target) {
  const TBitmap32& shown = Shown();
  if (target.isEmpty()) return;
  // An empty picture gets scale 1, which avoids a division by zero.
  const double sx = shown.Empty() ? 1.0 : target.width() / shown.Width();
  const double sy = shown.Empty() ? 1.0 : target.height() / shown.Height();
  const int from = From(), to = To();
  if (!shown.Empty() && to > from) {
    // Only the exposed pixels of the shown columns are drawn, as the picture itself is.
    QRectF exposed = target.intersected(
        QRectF(target.left() + from * sx, target.top(), (to - from) * sx, target.height()));
    if (painter.hasClipping()) exposed = exposed.intersected(painter.clipBoundingRect());
    if (!exposed.isEmpty()) {
      // Rounded outwards to whole picture pixels: at scale 4, an exposed span from 10 to 18 gives
      // columns 2 up to, not including, 5.
      const int x0 = std::max(from, int(std::floor((exposed.left() - target.left()) / sx)));
      const int y0 = std::max(0, int(std::floor((exposed.top() - target.top()) / sy)));
      const int x1 = std::min(to, int(std::ceil((exposed.right() - target.left()) / sx)));
      const int y1 =
          std::min(shown.Height(), int(std::ceil((exposed.bottom() - target.top()) / sy)));
      if (x1 > x0 && y1 > y0)
        painter.drawImage(
            QRectF(target.left() + x0 * sx, target.top() + y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy),
            Bitmap32AsImage(shown), QRectF(x0, y0, x1 - x0, y1 - y0));
    }
  }
  if (Split >= 0) {
    // The divider: one screen column at the split, light over dark so that it shows on any
    // picture; its handle in the middle.
    const int x = int(std::floor(target.left() + Split * sx));
    // Keeps the composition mode set here from reaching later painting.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRectF(x, target.top(), 1, target.height()), QColor(255, 255, 255));
    const double mid = target.top() + target.height() / 2;
    painter.fillRect(QRectF(x - 3, mid - 12, 7, 24), QColor(40, 40, 48));
    painter.fillRect(QRectF(x - 2, mid - 11, 5, 22), QColor(255, 255, 255));
    painter.restore();
  }
}
