// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/BrushLayer.h"

#include <QPainter>
#include <utility>
#include <vector>

// Turns a dab into a path once, then draws that path at any scale. SetDab merges equal rows into
// rectangles measured in dab pixels and announces the change; Paint maps those units onto the
// target and no longer needs the dab.
void TBrushLayer::SetDab(const TBitmap32& dab, std::uint64_t key) {
  if (built_ && key == key_ && width_ == dab.Width() && height_ == dab.Height()) return;
  built_ = true;
  key_ = key;
  width_ = dab.Width();
  height_ = dab.Height();
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  // A row whose runs equal the previous row's extends its rectangles downwards: a disc or
  // a square makes a few thousand rectangles at most.
  std::vector<std::pair<int, int>> runs, open;
  int openTop = 0;
  auto close = [&](int bottom) {
    // Runs are half-open: [2, 7) on rows 3 to 5 closes at 6 as a 5 × 3 rectangle.
    for (auto [l, r] : open) path.addRect(QRectF(l, openTop, r - l, bottom - openTop));
    open.clear();
  };
  for (int y = 0; y < height_; ++y) {
    runs.clear();
    const TColor32* row = dab.ScanLine(y);
    for (int x = 0; x < width_;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width_ && row[x] != 0) ++x;
      runs.emplace_back(start, x);
    }
    if (runs != open) {
      close(y);
      open = runs;
      openTop = y;
    }
  }
  // Rectangles reaching the last row have no differing row to close them.
  close(height_);
  silhouette_ = std::move(path);
  Changed();
}

void TBrushLayer::Paint(QPainter& painter, const QRectF& target) {
  if (silhouette_.isEmpty() || width_ <= 0 || height_ <= 0 || target.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.translate(target.topLeft());
  // A 10-pixel dab on a 40-pixel target scales by 4; the check above excludes zero divisors.
  painter.scale(target.width() / width_, target.height() / height_);
  painter.fillPath(silhouette_, QColor(0, 0, 0, 128));
  painter.restore();
}
