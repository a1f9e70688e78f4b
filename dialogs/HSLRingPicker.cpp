// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/HSLRingPicker.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Draws a hue ring around a saturation/lightness square and turns mouse drags into a colour. State
// can enter from two sides: SetSelectedColor derives the scaled values from a colour, SetHSL
// derives the colour from scaled values, and both repaint and raise Change. A left press decides
// which area is dragged, and Track then feeds SetHSL until the release. The three scales here are
// shared by all pickers. The swatch is separate and only fills its panel.
int gMaxHue = 239, gMaxSat = 240, gMaxLum = 240;
constexpr double kPi = 3.14159265358979323846;

// Opaque 0x00BBGGRR; a system colour is resolved first.
TColor Plain(TColor c) {
  return Color32ToWinColor(WinColorToColor32(c));
}

}  // namespace

QColor WinColorToQColor(TColor color) {
  const TColor c = Plain(color);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

THSLRingPicker::THSLRingPicker(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 120);
  setCursor(Qt::CrossCursor);
  SetSelectedColor(0xFFFFFF);
}

void THSLRingPicker::SetScales(int maxHue, int maxSat, int maxLum) {
  // The scales are used as divisors, hence at least 1. Set them before building pickers, as values
  // already held are not converted.
  gMaxHue = std::max(1, maxHue);
  gMaxSat = std::max(1, maxSat);
  gMaxLum = std::max(1, maxLum);
}
int THSLRingPicker::MaxHue() {
  return gMaxHue;
}
int THSLRingPicker::MaxSat() {
  return gMaxSat;
}
int THSLRingPicker::MaxLum() {
  return gMaxLum;
}

void THSLRingPicker::SetSelectedColor(TColor color) {
  // Kept as given rather than recomputed from the rounded values below, so reading it back loses
  // nothing.
  color_ = Plain(color);
  const double r = (color_ & 0xFF) / 255.0, g = ((color_ >> 8) & 0xFF) / 255.0,
               b = ((color_ >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2, d = mx - mn;
  // A hue of -1 means none; it survives to the test below only for greys.
  double s = 0, h = -1;
  // Also guards the division: black and white have d = 0 and would make the divisor 0. Pure blue
  // gives l = 0.5, s = 1, h = 4 / 6, which on the default scales is hue 159, saturation 240,
  // lightness 120.
  if (d > 0) {
    s = d / (1 - std::abs(2 * l - 1));
    if (mx == r)
      h = (g - b) / d;
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
    // Negative when red is the largest and blue exceeds green: magenta gives -1/6, which becomes
    // 5/6.
    if (h < 0) h += 1;
  }
  if (h >= 0) hue_ = int(std::lround(h * gMaxHue)) % (gMaxHue + 1);  // grey keeps the hue
  sat_ = std::clamp(int(std::lround(s * gMaxSat)), 0, gMaxSat);
  lum_ = std::clamp(int(std::lround(l * gMaxLum)), 0, gMaxLum);
  update();
  emit Change();
}

void THSLRingPicker::SetHSL(int hue, int saturation, int lightness) {
  // The values are stored as passed, apart from clamping, so the hue survives a drag through grey,
  // where the colour alone could not give it back.
  hue_ = std::clamp(hue, 0, gMaxHue);
  sat_ = std::clamp(saturation, 0, gMaxSat);
  lum_ = std::clamp(lightness, 0, gMaxLum);
  color_ = HslToColor(double(hue_) / gMaxHue, double(sat_) / gMaxSat, double(lum_) / gMaxLum);
  update();
  emit Change();
}

QPointF THSLRingPicker::Center() const {
  return QRectF(rect()).center();
}
double THSLRingPicker::OuterRadius() const {
  return std::min(width(), height()) / 2.0 - 2;
}
double THSLRingPicker::InnerRadius() const {
  return OuterRadius() * 0.8;
}

QRectF THSLRingPicker::SquareRect() const {
  // The largest square inside a circle of radius r has side r * sqrt(2); the 6 pixels keep its
  // corners off the ring. A 120 × 120 widget has radii 58 and 46.4 and a side of about 59.6.
  const double side = InnerRadius() * std::sqrt(2.0) - 6;
  return QRectF(Center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

void THSLRingPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = Center();
  const double ro = OuterRadius(), ri = InnerRadius();

  QConicalGradient hues(c, 0);
  // Stops every 30 degrees include all six corners of the hue circle, between which the channels
  // change linearly. The first and last are both red, so the ring closes without a seam.
  for (int i = 0; i <= 12; ++i)
    hues.setColorAt(i / 12.0, WinColorToQColor(HslToColor(i / 12.0, 1, 0.5)));
  QPainterPath ring;
  ring.addEllipse(c, ro, ro);
  // The path's default odd-even fill turns this inner circle into a hole.
  ring.addEllipse(c, ri, ri);
  p.fillPath(ring, hues);
  p.setPen(QPen(palette().color(QPalette::Mid), 1));
  p.drawEllipse(c, ro, ro);
  p.drawEllipse(c, ri, ri);

  const QRectF sq = SquareRect();
  const int side = std::max(1, int(sq.width()));
  // The pixels depend only on hue and size, so drags inside the square reuse the image.
  if (squareHue_ != hue_ || square_.width() != side) {
    square_ = QImage(side, side, QImage::Format_RGB32);
    const double h = double(hue_) / gMaxHue;
    for (int y = 0; y < side; ++y) {
      auto* line = reinterpret_cast<QRgb*>(square_.scanLine(y));
      // The top row is white and the bottom row black; the max avoids dividing by 0 at a side of
      // 1.
      const double l = 1 - double(y) / std::max(1, side - 1);
      for (int x = 0; x < side; ++x) {
        const TColor col = HslToColor(h, double(x) / std::max(1, side - 1), l);
        line[x] = qRgb(col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF);
      }
    }
    squareHue_ = hue_;
  }
  p.drawImage(sq.topLeft(), square_);
  p.drawRect(sq);

  // Markers: a line across the ring at the hue, a circle in the square at (S, L).
  const double a = 2 * kPi * hue_ / gMaxHue;
  // Screen y grows downwards, so the sine is negated to turn counter-clockwise from the right, as
  // the gradient does.
  const QPointF dir(std::cos(a), -std::sin(a));
  // Black under a thinner white line stays visible on every hue.
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(c + dir * (ri + 1), c + dir * (ro - 1));
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(c + dir * (ri + 1), c + dir * (ro - 1));
  const QPointF at(sq.left() + sq.width() * sat_ / gMaxSat,
                   sq.top() + sq.height() * (1 - double(lum_) / gMaxLum));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(lum_ > gMaxLum / 2 ? Qt::black : Qt::white, 1.5));
  p.drawEllipse(at, 4, 4);
}

void THSLRingPicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  const double dist = std::hypot(p.x() - Center().x(), p.y() - Center().y());
  // The few pixels of slack make the edges easier to hit. A press elsewhere starts no drag.
  if (SquareRect().adjusted(-3, -3, 3, 3).contains(p))
    drag_ = TDrag::Square;
  else if (dist >= InnerRadius() - 2 && dist <= OuterRadius() + 3)
    drag_ = TDrag::Ring;
  else
    return;
  Track(p);
}

void THSLRingPicker::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ != TDrag::None) Track(event->position());
}

void THSLRingPicker::mouseReleaseEvent(QMouseEvent*) {
  drag_ = TDrag::None;
}

void THSLRingPicker::Track(QPointF p) {
  if (drag_ == TDrag::Ring) {
    // The inverse of the marker's direction in paintEvent. Straight down gives -pi/2, moved to
    // 3*pi/2, or hue 179 of 239.
    double a = std::atan2(-(p.y() - Center().y()), p.x() - Center().x());
    if (a < 0) a += 2 * kPi;
    SetHSL(int(std::lround(a / (2 * kPi) * gMaxHue)) % (gMaxHue + 1), sat_, lum_);
  } else if (drag_ == TDrag::Square) {
    const QRectF sq = SquareRect();
    // Clamping lets a drag leave the square and follow along its edge.
    const double sx = std::clamp((p.x() - sq.left()) / sq.width(), 0.0, 1.0);
    const double ly = std::clamp(1 - (p.y() - sq.top()) / sq.height(), 0.0, 1.0);
    SetHSL(hue_, int(std::lround(sx * gMaxSat)), int(std::lround(ly * gMaxLum)));
  }
}

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TColorSwatch::SetColor(TColor color) {
  color_ = color;
  update();
}

void TColorSwatch::paintEvent(QPaintEvent* event) {
  {
    // The inner scope ends this painter before QFrame opens its own, since a widget takes one
    // active painter at a time.
    QPainter p(this);
    p.fillRect(contentsRect(), WinColorToQColor(color_));
  }
  QFrame::paintEvent(event);
}
