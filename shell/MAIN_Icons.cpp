// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The pictures of the command image list, indices 0 to 31, drawn by the program itself
// on a 24 × 24 design grid at whatever size and scale they are asked for, so that they stay
// sharp at any screen scale, and in colours that follow the palette: on a dark window the
// outlines and the bare strokes turn light.
#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

#include "shell/MAIN.h"

namespace {

// These colours stay the same under each palette. InkOf takes kInk, kBlue and kRed as the
// light-window values of Line, Arrow and Red.
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 246);
const QColor kBlue(52, 110, 200);
const QColor kFolder(236, 188, 72);
const QColor kRed(208, 56, 48);
const QColor kGreen(60, 160, 72);

// The colours of the picture being drawn (pictures are drawn on the user-interface thread
// only, one at a time): Line for outlines and strokes on the bare background, Shape for the
// brush shapes, which are the text colour itself, Arrow for undo and redo, Red for red
// strokes on the bare background.
struct TInk {
  QColor Line = kInk, Shape = kInk, Arrow = kBlue, Red = kRed;
};
// The drawing helpers read this object instead of taking colours as parameters, so it must be set
// before Paint runs. Render does that and puts the former value back afterwards.
TInk ink;

// A window counts as dark when the HSL lightness of its background is below one half: a grey of 48
// gives about 0.19 and is dark, one of 240 gives about 0.94 and is light.
TInk InkOf(const QPalette& pal) {
  // The Active group is read by name, so the pictures keep their colours while the window is
  // inactive.
  const QColor text = pal.color(QPalette::Active, QPalette::WindowText);
  const bool dark = pal.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
  TInk k;
  k.Shape = text;
  // On a light window the design's own dark ink; on a dark one the text colour, and a
  // blue light enough to read against it.
  k.Line = dark ? text : kInk;
  k.Arrow = dark ? QColor(110, 165, 245) : kBlue;
  k.Red = dark ? QColor(245, 110, 100) : kRed;
  return k;
}

QPen Ink(double w = 1.4) {
  return QPen(ink.Line, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its upper right corner cut off by 5 units, so the rectangle must be wider and
// higher than that.
void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 5, r.top());
  path.lineTo(r.right(), r.top() + 5);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Ink(1.2));
  p.setBrush(kPaper);
  p.drawPath(path);
  // These two strokes and the slanted edge form the folded corner. For the rectangle (3.5, 2.5,
  // 11, 14) they run from (9.5, 2.5) down to (9.5, 7.5) and on to (14.5, 7.5).
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

// One drawing serves both directions. For redo each x becomes 24 - x, so the arrowhead's outer
// point moves from 2.5 to 21.5; the restore at the end keeps the mirroring from later drawing.
void Arrow(QPainter& p, bool redo) {
  p.save();
  if (redo) {
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  QPainterPath path;
  path.moveTo(6, 10);
  path.cubicTo(12, 4, 21, 6, 20, 14);
  path.cubicTo(19.5, 18, 16, 20, 12, 20);
  p.setPen(QPen(ink.Arrow, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(ink.Arrow);
  p.drawPolygon(QPolygonF({QPointF(2.5, 6), QPointF(10.5, 6.5), QPointF(4, 13.5)}));
  p.restore();
}

void Floppy(QPainter& p) {
  p.setPen(Ink(1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(7, 3.5, 10, 6.5));
  p.setBrush(QColor(220, 220, 225));
  p.drawRect(QRectF(6.5, 13, 11, 7.5));
  // Fixed ink rather than ink.Line: the slot lies on the pale label, where the light line colour
  // of a dark window would hardly show.
  p.fillRect(QRectF(13.5, 4.5, 2, 4.5), kInk);
}

// The handle is drawn first so that the lens covers its rounded inner end. With the centre at (10,
// 10) and a radius of 6 it starts at 14.2, just inside the rim, and ends at 21.4.
void Magnifier(QPainter& p, QPointF c, double r) {
  p.setPen(QPen(ink.Line, 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.9, r * 1.9));
  p.setPen(Ink(1.8));
  p.setBrush(QColor(200, 228, 250));
  p.drawEllipse(c, r, r);
}

void Window(QPainter& p, QRectF r, const QColor& title) {
  p.setPen(Ink(1.0));
  p.setBrush(kPaper);
  p.drawRect(r);
  // The title bar starts half a unit inside the rectangle, which leaves the outline visible at the
  // left and at the top.
  p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 3.5), title);
}

void Brush(QPainter& p) {
  // Handle, ferrule and a loaded tip, pointing to the lower left.
  p.save();
  // The brush is laid out upright around the origin, from -12 to 12, and then turned clockwise.
  // The tip at (0, 12) lands at about (3.5, 20.5); Process relies on that point when it places its
  // small brush.
  p.translate(12, 12);
  p.rotate(45);
  p.setPen(Ink(1.0));
  p.setBrush(QColor(176, 120, 64));
  p.drawRoundedRect(QRectF(-2, -12, 4, 12), 1.5, 1.5);
  p.setBrush(QColor(190, 190, 200));
  p.drawRect(QRectF(-2.5, 0, 5, 3.5));
  QPainterPath tip;
  tip.moveTo(-2.5, 3.5);
  tip.cubicTo(-3.5, 7, -1, 10, 0, 12);
  tip.cubicTo(1, 10, 3.5, 7, 2.5, 3.5);
  tip.closeSubpath();
  p.setBrush(kRed);
  p.drawPath(tip);
  p.restore();
}

void Eraser(QPainter& p) {
  p.save();
  p.translate(12, 12);
  p.rotate(-35);
  p.setPen(Ink(1.1));
  p.setBrush(QColor(240, 130, 150));
  p.drawRoundedRect(QRectF(-9, -4.5, 11, 9), 1.5, 1.5);
  p.setBrush(QColor(90, 130, 210));
  p.drawRoundedRect(QRectF(2, -4.5, 7, 9), 1.5, 1.5);
  p.restore();
  // Drawn after the restore, in the unturned grid, so that the dashed line stays level under the
  // slanted eraser.
  p.setPen(QPen(QColor(150, 150, 150), 1.0, Qt::DashLine));
  p.drawLine(QPointF(3, 21.5), QPointF(13, 21.5));
}

void Eyedropper(QPainter& p) {
  p.save();
  p.translate(12, 12);
  p.rotate(45);
  p.setPen(Ink(1.1));
  p.setBrush(QColor(205, 225, 240));
  QPainterPath tube;
  tube.moveTo(-1.8, -3);
  tube.lineTo(1.8, -3);
  tube.lineTo(1.8, 7);
  tube.lineTo(0, 11);
  tube.lineTo(-1.8, 7);
  tube.closeSubpath();
  p.drawPath(tube);
  // The filling is 1.2 units wide to each side and ends at 7.5, where the tapering tube still
  // measures almost 1.6 to each side, so it stays within the outline.
  p.fillRect(QRectF(-1.2, 3, 2.4, 4.5), kRed);
  p.setBrush(ink.Line);
  p.drawRoundedRect(QRectF(-4, -5.5, 8, 2.5), 1, 1);
  p.drawRoundedRect(QRectF(-2.5, -11, 5, 6), 2.5, 2.5);
  p.restore();
}

void Bucket(QPainter& p) {
  p.save();
  p.translate(11, 13);
  p.rotate(-30);
  p.setPen(Ink(1.2));
  p.setBrush(QColor(210, 210, 220));
  p.drawRect(QRectF(-6, -5, 12, 11));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. This is the
  // upper half of the ellipse, whose ends meet the bucket's top edge at y = -5.
  p.drawArc(QRectF(-5, -11, 10, 12), 0, 180 * 16);
  p.restore();
  QPainterPath drop;
  drop.moveTo(19.5, 12);
  drop.cubicTo(17, 16, 17, 19, 19.5, 19.5);
  drop.cubicTo(22, 19, 22, 16, 19.5, 12);
  p.setPen(Ink(0.9));
  p.setBrush(kGreen);
  p.drawPath(drop);
  p.setBrush(kRed);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(2, 2, 5, 5));
}

void Hand(QPainter& p) {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(6, 11, 13, 11), 4, 4);
  // The fingers stand side by side, 3.3 units apart, with their tops at 3, 4, 5 and 3. They reach
  // down into the palm, so the parts overlap.
  for (int i = 0; i < 4; ++i)
    hand.addRoundedRect(QRectF(6 + i * 3.3, 3 + (i % 3), 3.3, 12), 1.6, 1.6);
  hand.addRoundedRect(QRectF(2, 11.5, 6, 3.5), 1.7, 1.7);
  // With the default odd-even rule the overlaps would become holes. The winding rule fills them,
  // and simplified() then merges the parts, so that no outline runs across the inside of the hand.
  hand.setFillRule(Qt::WindingFill);
  p.setPen(Ink(1.1));
  p.setBrush(QColor(250, 214, 176));
  p.drawPath(hand.simplified());
}

void Gear(QPainter& p) {
  QPainterPath gear;
  const QPointF c(12, 12);
  // Each tooth is the same rectangle turned by a further 45 degrees. It reaches inwards to 5.5,
  // and the disc of radius 7 drawn afterwards covers the inner end.
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(c);
    p.rotate(i * 45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 126, 140));
    p.drawRect(QRectF(-2, -10.5, 4, 5));
    p.restore();
  }
  p.setPen(Ink(1.2));
  p.setBrush(QColor(150, 156, 170));
  p.drawEllipse(c, 7, 7);
  p.setBrush(kPaper);
  p.drawEllipse(c, 2.8, 2.8);
}

void Circle(QPainter& p, const QColor& fill, const QString& text) {
  p.setPen(Ink(1.2));
  p.setBrush(fill);
  p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  QFont f = p.font();
  f.setBold(true);
  // A size in pixels counts in grid units here and scales with the picture; a point size would
  // also depend on the resolution of the device.
  f.setPixelSize(14);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, text);
}

void Process(QPainter& p) {
  // A photo, grey on the left and in colour on the right, and the brush that lays the colour
  // on, its tip on the border between the two halves.
  const QRectF photo(1.5, 5.5, 19, 15);
  // Both halves draw the whole landscape and differ in colours and clip only, so the line of the
  // hill runs on unbroken across the border.
  auto scene = [&](const QRectF& half, const QColor& sky, const QColor& hill, const QColor& sun) {
    p.save();
    // The restore below also drops this clip; otherwise the frame and the brush drawn later would
    // be cut off at the half.
    p.setClipRect(half);
    p.setPen(Qt::NoPen);
    p.fillRect(photo, sky);
    p.setBrush(sun);
    p.drawEllipse(QRectF(4, 7.5, 4.5, 4.5));
    QPainterPath ground;
    ground.moveTo(photo.bottomLeft());
    ground.lineTo(1.5, 15);
    ground.quadTo(8, 10.5, 13, 14);
    ground.quadTo(17, 16.5, 20.5, 13);
    ground.lineTo(photo.bottomRight());
    ground.closeSubpath();
    p.setBrush(hill);
    p.drawPath(ground);
    p.restore();
  };
  const double middle = photo.center().x();
  scene(QRectF(photo.left(), photo.top(), middle - photo.left(), photo.height()),
        QColor(205, 205, 205), QColor(120, 120, 120), QColor(235, 235, 235));
  scene(QRectF(middle, photo.top(), photo.right() - middle, photo.height()), QColor(120, 180, 240),
        QColor(70, 165, 70), QColor(255, 215, 60));
  p.setPen(Ink(1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(photo);
  p.save();
  // Scaled by 0.68 and then shifted, the brush tip goes from about (3.5, 20.5) to (11, 14.1), and
  // 11 is the x of the border. A change to the shift, the scale or the shape of Brush moves it
  // off.
  p.translate(8.6, 0.2);
  p.scale(0.68, 0.68);
  Brush(p);
  p.restore();
}

// Expects a painter already scaled to the 24-unit grid and ink already set. Cases may leave pen,
// brush and font changed, because a painter draws one picture only. DocumentIconIndex must differ
// from the numbers used as cases, or the switch does not compile.
void Paint(QPainter& p, int index) {
  switch (index) {
    case 0: {  // cut
      p.setPen(Ink(1.4));
      p.drawLine(QPointF(7, 3), QPointF(15, 15));
      p.drawLine(QPointF(17, 3), QPointF(9, 15));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink.Red, 2));
      p.drawEllipse(QPointF(7.5, 18), 3.3, 3.3);
      p.drawEllipse(QPointF(16.5, 18), 3.3, 3.3);
      break;
    }
    case 1:  // copy
      Page(p, QRectF(3.5, 2.5, 11, 14));
      // The front page comes second: its opaque paper hides the part of the back page that it
      // overlaps.
      Page(p, QRectF(9.5, 7.5, 11, 14));
      break;
    case 2:  // paste
      p.setPen(Ink(1.2));
      p.setBrush(QColor(186, 140, 90));
      p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
      p.setBrush(QColor(200, 200, 205));
      p.drawRoundedRect(QRectF(7, 2.5, 7, 4), 1, 1);
      Page(p, QRectF(10.5, 9.5, 10, 12));
      break;
    case 3:
      Arrow(p, false);
      break;
    case 4:
      Arrow(p, true);
      break;
    case 5:
      Process(p);
      break;
    case 6:  // new
      Page(p, QRectF(5.5, 2.5, 13, 19));
      p.setPen(QPen(QColor(240, 180, 0), 1.6));
      p.drawLine(QPointF(17, 14), QPointF(17, 22));
      p.drawLine(QPointF(13, 18), QPointF(21, 18));
      break;
    case 7: {  // open
      p.setPen(Ink(1.1));
      p.setBrush(kFolder.darker(115));
      p.drawRect(QRectF(2.5, 6.5, 16, 13));
      p.drawRect(QRectF(2.5, 4.5, 7, 2));
      QPainterPath front;
      front.moveTo(5, 10.5);
      front.lineTo(22, 10.5);
      front.lineTo(18.5, 19.5);
      front.lineTo(2.5, 19.5);
      front.closeSubpath();
      p.setBrush(kFolder);
      p.drawPath(front);
      break;
    }
    case 8:
      Floppy(p);
      break;
    case 12:
      Magnifier(p, QPointF(10, 10), 6);
      break;
    case 13:
      Eraser(p);
      break;
    case 14:  // print
      p.setPen(Ink(1.1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(6.5, 2.5, 11, 7));
      p.setBrush(QColor(150, 155, 165));
      p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(6.5, 14.5, 11, 7));
      p.fillRect(QRectF(17, 10.5, 2, 2), kGreen);
      break;
    case 15:  // one above the other
      Window(p, QRectF(2.5, 2.5, 19, 8.5), kBlue);
      Window(p, QRectF(2.5, 13, 19, 8.5), kBlue);
      break;
    case 16:  // side by side
      Window(p, QRectF(2.5, 2.5, 8.5, 19), kBlue);
      Window(p, QRectF(13, 2.5, 8.5, 19), kBlue);
      break;
    case 17:  // cascade
      // Drawn from back to front, each window covering part of the one before, with the title bars
      // growing darker towards the front.
      Window(p, QRectF(2.5, 2.5, 12, 10), kBlue.lighter(140));
      Window(p, QRectF(6.5, 6.5, 12, 10), kBlue.lighter(120));
      Window(p, QRectF(10.5, 10.5, 11, 10), kBlue);
      break;
    case 18:
      Brush(p);
      break;
    case 19:
      Eyedropper(p);
      break;
    case 20:
      p.setPen(QPen(ink.Shape, 1.4));
      p.setBrush(ink.Shape);
      p.drawEllipse(QRectF(4, 4, 16, 16));
      break;
    case 21:
      p.setPen(QPen(ink.Shape, 1.4));
      p.setBrush(ink.Shape);
      p.drawRect(QRectF(4.5, 4.5, 15, 15));
      break;
    case 22:  // save as
      Floppy(p);
      p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(13, 21), QPointF(22, 12));
      p.setPen(QPen(QColor(255, 220, 120), 1.2));
      p.drawLine(QPointF(13.5, 20.5), QPointF(14.5, 19.5));
      break;
    case 23: {  // clear the marks
      p.setPen(QPen(QColor(130, 130, 130), 1.0, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(2.5, 2.5, 19, 19));
      p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 16), QPointF(11, 9));
      p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 17), QPointF(18, 8));
      p.setPen(QPen(ink.Line, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    }
    case 24:
      Bucket(p);
      break;
    case 25:
      Gear(p);
      break;
    case 26:
      Circle(p, kBlue, QStringLiteral("?"));
      break;
    case 27:
      Circle(p, kGreen, QStringLiteral("i"));
      break;
    case 28:
      Hand(p);
      break;
    case 29: {  // the result in the view: a frame filled with colour
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(60, 130, 215));
      p.drawRect(QRectF(2.5, 3.5, 19, 17));
      p.setBrush(QColor(40, 135, 45));
      p.drawRect(QRectF(2.5, 14, 19, 6.5));
      p.setBrush(QColor(245, 190, 30));
      p.drawEllipse(QRectF(14.5, 6, 4.5, 4.5));
      p.setPen(Ink(1.4));
      // Without this the frame would be filled with the sun's yellow and hide the picture. The
      // frame itself comes last because the fills would cover the inner half of its line.
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(2.5, 3.5, 19, 17));
      break;
    }
    case 30: {  // before and after: grey on the left, colour on the right, the divider
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(170, 170, 170));
      p.drawRect(QRectF(2.5, 4.5, 9.5, 15));
      p.setBrush(QColor(230, 120, 60));
      // The halves meet at x = 12, since 2.5 + 9.5 = 12, and the divider is drawn along that line.
      p.drawRect(QRectF(12, 4.5, 9.5, 15));
      p.setPen(Ink(1.0));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(2.5, 4.5, 19, 15));
      p.setPen(QPen(kInk, 1.6));
      p.drawLine(QPointF(12, 2), QPointF(12, 22));
      p.setBrush(kPaper);
      p.drawRect(QRectF(10.5, 9.5, 3, 5));
      break;
    }
    case 31: {  // linked views: two windows and a chain link
      Window(p, QRectF(2.5, 2.5, 10, 9), kBlue.lighter(130));
      Window(p, QRectF(11.5, 12.5, 10, 9), kBlue);
      p.setPen(QPen(kInk, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(6, 13, 7, 4), 2, 2);
      p.drawRoundedRect(QRectF(11, 7, 7, 4), 2, 2);
      break;
    }
    case TMainForm::DocumentIconIndex: {  // a photograph: sky, sun and a hill
      p.setPen(Ink(1.0));
      p.setBrush(QColor(150, 200, 240));
      p.drawRect(QRectF(2.5, 4.5, 19, 15));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 210, 70));
      p.drawEllipse(QRectF(14, 7, 4.5, 4.5));
      QPainterPath hill;
      hill.moveTo(3, 19);
      hill.cubicTo(7, 11, 11, 12, 21, 19);
      hill.closeSubpath();
      p.setBrush(kGreen);
      p.drawPath(hill);
      break;
    }
    default:  // indices without a command: a neutral square
      p.setPen(Ink(1.0));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 4.5, 15, 15));
      break;
  }
}

// Drawn at the device size asked for, in the application palette's colours; a disabled
// picture is the style's greyed form of the normal one.
QPixmap Render(int index, QSize size, QIcon::Mode mode) {
  // The palette is read at each call, so a change of colours shows at the next painting without
  // the cache being emptied.
  const QPalette pal = QGuiApplication::palette();
  const TInk k = InkOf(pal);
  // The key must name everything the picture depends on, or a stale one would be returned. The
  // window colour stands in it because the style makes the greyed form from the palette. A new
  // palette-dependent colour in Paint needs a place here too.
  const QString key = QStringLiteral("tintavo-icon-%1-%2x%3-%4-%5-%6-%7-%8-%9")
                          .arg(index)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(int(mode))
                          .arg(k.Line.rgba())
                          .arg(k.Shape.rgba())
                          .arg(k.Arrow.rgba())
                          .arg(k.Red.rgba())
                          .arg(pal.color(QPalette::Window).rgba());
  QPixmap pm;
  if (QPixmapCache::find(key, &pm)) return pm;
  pm = QPixmap(size);
  // A new pixmap starts with undefined content, and the drawings do not cover the whole square.
  pm.fill(Qt::transparent);
  {
    // The painter lives in a block of its own, so that it has finished with the pixmap before the
    // style or the cache gets it.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Square, centred in a box that is not.
    const int side = std::min(size.width(), size.height());
    // For a box of 40 by 24 the side is 24, the shift 8 to the right and the scale 1. The
    // floating-point divisors matter: 16 / 24 in whole numbers would scale the picture to nothing.
    p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    p.scale(side / 24.0, side / 24.0);
    const TInk kept = ink;
    ink = k;
    Paint(p, index);
    ink = kept;
  }
  if (mode == QIcon::Disabled) {
    QStyleOption opt;
    opt.palette = pal;
    pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
  }
  QPixmapCache::insert(key, pm);
  return pm;
}

// Holds the index alone and keeps no pixmap, so an icon made once follows later changes of size,
// scale and palette.
class TCommandIconEngine : public QIconEngine {
 public:
  explicit TCommandIconEngine(int index) : index_(index) {}
  QIconEngine* clone() const override { return new TCommandIconEngine(index_); }
  QString key() const override { return QStringLiteral("TCommandIconEngine"); }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  // Only a list for callers that ask for sizes; Render draws other sizes just as well.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(20, 20), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
  }
  // An empty size gives a null pixmap, as there would be nothing for a painter to draw on.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return size.isEmpty() ? QPixmap() : Render(index_, size, mode);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // In device pixels of the target, so that a scaled screen gets a picture of its own
    // size rather than an enlarged one.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Rounded to the nearest pixel: a width of 16 at a ratio of 1.25 gives 20, and 15 at 1.5 gives
    // 23.
    const QSize device(int(std::lround(rect.width() * ratio)),
                       int(std::lround(rect.height() * ratio)));
    if (device.isEmpty()) return;
    QPixmap pm = Render(index_, device, mode);
    // Pixmaps share their data until changed, so this marks a copy and leaves the cached one at a
    // ratio of 1. With it, 20 pixels at 1.25 count as 16 units and fill the rectangle without
    // being resampled.
    pm.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pm);
  }

 private:
  int index_;
};

}  // namespace

QIcon TMainForm::CommandIcon(int index) {
  // The icon takes ownership of the engine. The index is not checked here; one without a case in
  // Paint shows the neutral square.
  return QIcon(new TCommandIconEngine(index));
}
