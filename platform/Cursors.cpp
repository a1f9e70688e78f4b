// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Cursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::map<int, QCursor>& Registry() {
  static std::map<int, QCursor> cursors;
  return cursors;
}

// Each cursor is a 32 × 32 picture: black strokes with a white rim so that it reads on
// dark and light photos alike. It is drawn at the screens' whole scale, so that a scaled
// screen shows it at its size and sharp rather than half as large.
QPixmap Canvas() {
  const int ratio = std::max(1, int(std::ceil(qApp ? qApp->devicePixelRatio() - 0.01 : 1.0)));
  QPixmap pm(32 * ratio, 32 * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  return pm;
}

// Strokes the path twice. The white pen is 2.5 wider, so 1.25 pixels of rim stay visible on each
// side; it must go first or it would cover the black line.
void StrokeRimmed(QPainter& p, const QPainterPath& path, double width, const QBrush& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, width + 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(path);
}

QCursor MakeEyedrop() {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  // The pipette points to the lower left; its tip is the hot spot.
  QPainterPath body;
  body.moveTo(2, 29);
  body.lineTo(4, 23);
  body.lineTo(17, 10);
  body.lineTo(21, 14);
  body.lineTo(8, 27);
  body.closeSubpath();
  StrokeRimmed(p, body, 1.3, QBrush(QColor(230, 230, 230)));
  QPainterPath bulb;
  bulb.addEllipse(QRectF(19, 4, 9, 9));
  // Starts a second subpath: a collar along the body's top edge, (17, 10) to (21, 14), reaching 2
  // pixels further at both ends in x and y.
  bulb.moveTo(15, 8);
  bulb.lineTo(23, 16);
  StrokeRimmed(p, bulb, 1.6, QBrush(Qt::black));
  // Painting has to end before the pixmap is handed to the cursor.
  p.end();
  return QCursor(pm, 2, 29);
}

QCursor MakeZoom() {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  QPainterPath lens;
  lens.addEllipse(QRectF(2, 2, 18, 18));
  StrokeRimmed(p, lens, 2.0, QBrush(QColor(255, 255, 255, 160)));
  QPainterPath handle;
  handle.moveTo(18, 18);
  handle.lineTo(28, 28);
  StrokeRimmed(p, handle, 4.0, Qt::NoBrush);
  QPainterPath plus;
  plus.moveTo(7, 11);
  plus.lineTo(15, 11);
  plus.moveTo(11, 7);
  plus.lineTo(11, 15);
  p.setPen(QPen(Qt::black, 1.8));
  p.drawPath(plus);
  p.end();
  // The lens spans 2 to 20 on both axes, so its centre, where the plus sign crosses, is 11.
  return QCursor(pm, 11, 11);
}

QCursor MakeHand(bool closed) {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  QPainterPath hand;
  if (closed) {
    // A fist: knuckles over a palm.
    hand.addRoundedRect(QRectF(7, 11, 18, 14), 5, 5);
    for (int i = 0; i < 4; ++i) hand.addRoundedRect(QRectF(7 + i * 4.5, 8, 4.5, 7), 2, 2);
  } else {
    hand.addRoundedRect(QRectF(8, 14, 16, 13), 5, 5);
    // The remainder staggers the fingertips: their tops lie at 3, 4, 5 and 3.
    for (int i = 0; i < 4; ++i) hand.addRoundedRect(QRectF(8 + i * 4, 3 + (i % 3), 4, 15), 2, 2);
    hand.addRoundedRect(QRectF(3, 14, 7, 4), 2, 2);
  }
  // The rounded rectangles overlap. Winding fill keeps the overlaps from becoming holes, and
  // simplified() merges the outlines so that no inner edges are stroked.
  hand.setFillRule(Qt::WindingFill);
  StrokeRimmed(p, hand.simplified(), 1.3, QBrush(Qt::white));
  p.end();
  return QCursor(pm, 16, 16);
}

}  // namespace

void RegisterToolCursors() {
  auto& r = Registry();
  if (!r.empty()) return;
  r[crEyedrop] = MakeEyedrop();
  r[crZoom] = MakeZoom();
  r[crHand] = MakeHand(false);
  r[crHandClosed] = MakeHand(true);
}

QCursor ToolCursor(int id) {
  RegisterToolCursors();
  auto& r = Registry();
  const auto it = r.find(id);
  return it == r.end() ? QCursor(Qt::ArrowCursor) : it->second;
}
