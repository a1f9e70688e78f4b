// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/ImgView32.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/gr32/QtBitmap32.h"

// The old rectangle is invalidated before location_ changes, since nothing remembers it
// afterwards. A hidden layer only stores its new place, and SetVisible(true) repaints it there
// later. Moving a visible layer goes through Changed, so OnChanged fires although no bitmap pixel
// changed.
void TBitmapLayer::SetLocation(const TRect& r) {
  if (r == location_) return;
  if (visible_)
    view_->InvalidateBitmapRect(
        QRectF(location_.Left, location_.Top, location_.Width(), location_.Height()));
  location_ = r;
  if (visible_) Changed();
}

// Showing and hiding repaint the same rectangle, as both change what is seen there. OnChanged is
// not called.
void TBitmapLayer::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  view_->InvalidateBitmapRect(
      QRectF(location_.Left, location_.Top, location_.Width(), location_.Height()));
}

void TBitmapLayer::Changed() {
  view_->InvalidateBitmapRect(
      QRectF(location_.Left, location_.Top, location_.Width(), location_.Height()));
  if (OnChanged) OnChanged(Bitmap.BoundsRect());
}

void TBitmapLayer::Changed(const TRect& r) {
  // Listeners are told first, even when the layer has no area to repaint.
  if (OnChanged) OnChanged(r);
  // An empty bitmap would make the scale factors below divide by zero.
  if (Bitmap.Empty() || location_.Empty()) return;
  // Bitmap pixels map onto the location rectangle, which may be scaled.
  const double sx = double(location_.Width()) / Bitmap.Width();
  const double sy = double(location_.Height()) / Bitmap.Height();
  // With a bitmap 100 pixels wide over a location 200 wide that starts at 50, sx is 2, so r.Left =
  // 10 starts the repaint at picture x = 70.
  view_->InvalidateBitmapRect(QRectF(location_.Left + r.Left * sx, location_.Top + r.Top * sy,
                                     r.Width() * sx, r.Height() * sy));
}

void TBitmapLayer::Paint(QPainter& painter, const QRectF& target) {
  if (Bitmap.Empty() || target.isEmpty()) return;
  // Only the bitmap pixels behind the exposed part are drawn: a large layer at a deep zoom
  // costs what the screen shows, not what the layer holds.
  const QRectF exposed =
      painter.hasClipping() ? target.intersected(painter.clipBoundingRect()) : target;
  if (exposed.isEmpty()) return;
  const double sx = target.width() / Bitmap.Width(), sy = target.height() / Bitmap.Height();
  // Floor at the near edges and ceil at the far ones take in partly exposed pixels; the clamps
  // keep the range inside the bitmap. At sx = 4, a part exposed from 50 to 70 past the target's
  // left edge gives x0 = 12 and x1 = 18.
  const int x0 = std::max(0, int(std::floor((exposed.left() - target.left()) / sx)));
  const int y0 = std::max(0, int(std::floor((exposed.top() - target.top()) / sy)));
  const int x1 = std::min(Bitmap.Width(), int(std::ceil((exposed.right() - target.left()) / sx)));
  const int y1 = std::min(Bitmap.Height(), int(std::ceil((exposed.bottom() - target.top()) / sy)));
  if (x1 <= x0 || y1 <= y0) return;
  // The destination is rebuilt from whole bitmap pixels (48 to 72 in that example), so a pixel
  // keeps its place whatever part is exposed.
  painter.drawImage(
      QRectF(target.left() + x0 * sx, target.top() + y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy),
      Bitmap32AsImage(std::as_const(Bitmap)), QRectF(x0, y0, x1 - x0, y1 - y0));
}

TImgView32::TImgView32(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCornerWidget(new QSizeGrip(this));
  // Without tracking, MouseMove would be emitted only while a button is held.
  viewport()->setMouseTracking(true);
  // Qt then does not clear the viewport before a paint, so paintEvent must cover all of it; an
  // OnPaintStage handler has to fill the whole exposed area.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

TImgView32::~TImgView32() = default;

// Destroys the layers, so pointers returned by AddLayer are invalid afterwards.
void TImgView32::ClearLayers() {
  Layers.clear();
  viewport()->update();
}

void TImgView32::SetScale(double s) {
  // scale_ is a divisor in ControlToBitmap and paintEvent, so zero and negative values leave the
  // old scale in place.
  if (s <= 0) return;
  scale_ = s;
  Changed();
}

QSize TImgView32::ScaledPictureSize() const {
  return QSize(int(std::lrint(Bitmap.Width() * scale_)), int(std::lrint(Bitmap.Height() * scale_)));
}

void TImgView32::UpdateScrollBars() {
  // Decide from the whole area whether bars are needed, so that bars shown for a larger
  // zoom do not keep themselves alive by narrowing the viewport.
  const QSize pic = ScaledPictureSize();
  const QSize full = contentsRect().size();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool needH = pic.width() > full.width(), needV = pic.height() > full.height();
  // One bar takes room from the other direction and may force the second. In an area of 800 x 600
  // with bars 16 wide, a picture of 795 x 700 needs the vertical bar; that leaves 784 columns, so
  // the horizontal bar is needed too, and the ranges become 11 and 116.
  if (needH && !needV) needV = pic.height() > full.height() - bar;
  if (needV && !needH) needH = pic.width() > full.width() - bar;
  const QSize vp(full.width() - (needV ? bar : 0), full.height() - (needH ? bar : 0));
  horizontalScrollBar()->setPageStep(vp.width());
  verticalScrollBar()->setPageStep(vp.height());
  horizontalScrollBar()->setSingleStep(16);
  verticalScrollBar()->setSingleStep(16);
  horizontalScrollBar()->setRange(0, needH ? std::max(0, pic.width() - vp.width()) : 0);
  verticalScrollBar()->setRange(0, needV ? std::max(0, pic.height() - vp.height()) : 0);
}

// Each axis is decided alone. The integer division keeps a centred origin on a whole pixel: a view
// 801 wide and a picture 100 wide give 350.
QPointF TImgView32::PictureOrigin() const {
  const QSize pic = ScaledPictureSize();
  const QSize vp = viewport()->size();
  const double x =
      pic.width() < vp.width() ? (vp.width() - pic.width()) / 2 : -horizontalScrollBar()->value();
  const double y =
      pic.height() < vp.height() ? (vp.height() - pic.height()) / 2 : -verticalScrollBar()->value();
  return QPointF(x, y);
}

// Truncation folds a strip just outside the left and top edges onto pixel 0: at scale 4 with the
// origin at 100, x = 98 gives -0.5 and so 0.
QPoint TImgView32::ControlToBitmap(const QPoint& p) const {
  const QPointF o = PictureOrigin();
  return QPoint(int(std::trunc((p.x() - o.x()) / scale_)),
                int(std::trunc((p.y() - o.y()) / scale_)));
}

QRectF TImgView32::BitmapToControl(const TRect& r) const {
  const QPointF o = PictureOrigin();
  return QRectF(o.x() + r.Left * scale_, o.y() + r.Top * scale_, r.Width() * scale_,
                r.Height() * scale_);
}

// setValue clamps to the bar's range, so a point near an edge comes only as close to the centre as
// scrolling allows. At scale 2 in a view 400 wide, x = 300 asks for 600 - 200 = 400.
void TImgView32::ScrollToCenter(int x, int y) {
  const QSize vp = viewport()->size();
  horizontalScrollBar()->setValue(int(std::lround(x * scale_ - vp.width() / 2.0)));
  verticalScrollBar()->setValue(int(std::lround(y * scale_ - vp.height() / 2.0)));
}

// A bar's value is the negated origin, so moving the picture right lowers it.
void TImgView32::ScrollBy(int dx, int dy) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() - dy);
}

// The opaque copy is only marked stale here and rebuilt at the next paint, so several changes in a
// row cost one scan.
void TImgView32::Changed() {
  shownStale_ = true;
  UpdateScrollBars();
  viewport()->update();
}

QImage TImgView32::ShownPicture() {
  if (shownStale_) {
    shownStale_ = false;
    // A copy left from before would still be returned below once the picture has become fully
    // opaque.
    opaque_ = QImage();
    const TColor32* bits = Bitmap.Bits();
    const std::size_t n = Bitmap.PixelCount();
    const bool seeThrough =
        Bitmap.DrawMode == TDrawMode::dmOpaque &&
        std::any_of(bits, bits + n, [](TColor32 c) { return (c >> 24) != 0xFF; });
    if (seeThrough) {
      // The colours as they are, alpha dropped: what the colorizers see of the picture.
      opaque_ = OpaqueImageCopy(Bitmap);
    }
  }
  return opaque_.isNull() ? Bitmap32AsImage(std::as_const(Bitmap)) : opaque_;
}

void TImgView32::InvalidateBitmapRect(const QRectF& r) {
  const QPointF o = PictureOrigin();
  const QRectF screen(o.x() + r.left() * scale_, o.y() + r.top() * scale_, r.width() * scale_,
                      r.height() * scale_);
  // One pixel of slack covers rounding at the edges of scaled pixels.
  viewport()->update(screen.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TImgView32::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.setClipRegion(e->region());
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect area = viewport()->rect();
  if (OnPaintStage)
    OnPaintStage(p, area);
  else
    p.fillRect(e->rect(), palette().window());

  // Without a picture the layers are not painted either.
  if (Bitmap.Empty()) return;
  const QPointF o = PictureOrigin();
  // Draw only the source pixels behind the exposed rectangle: keeps deep zooms cheap.
  const QRectF exposed = QRectF(e->rect()).intersected(
      QRectF(o, QSizeF(Bitmap.Width() * scale_, Bitmap.Height() * scale_)));
  if (!exposed.isEmpty()) {
    const int sx0 = std::max(0, int(std::floor((exposed.left() - o.x()) / scale_)));
    const int sy0 = std::max(0, int(std::floor((exposed.top() - o.y()) / scale_)));
    const int sx1 = std::min(Bitmap.Width(), int(std::ceil((exposed.right() - o.x()) / scale_)));
    const int sy1 = std::min(Bitmap.Height(), int(std::ceil((exposed.bottom() - o.y()) / scale_)));
    if (sx1 > sx0 && sy1 > sy0) {
      // Fetched only when some of the picture is exposed, because this may scan and copy the whole
      // bitmap.
      const QImage img = ShownPicture();
      const QRectF src(sx0, sy0, sx1 - sx0, sy1 - sy0);
      const QRectF dst(o.x() + sx0 * scale_, o.y() + sy0 * scale_, (sx1 - sx0) * scale_,
                       (sy1 - sy0) * scale_);
      // Pictures are shown opaque, as the stage lies beneath only around them.
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.drawImage(dst, img, src);
    }
  }
  // Later layers cover earlier ones. Paint finds the exposed part from the clip region set above.
  for (auto& layer : Layers) {
    if (!layer->Visible() || !layer->HasContent()) continue;
    const QRectF target = BitmapToControl(layer->Location());
    if (!target.intersects(QRectF(e->rect()))) continue;
    layer->Paint(p, target);
  }
}

// The bars are settled before Resized is emitted, so receivers can already rely on PictureOrigin
// and ScrollToCenter.
void TImgView32::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBars();
  emit Resized();
}

// The offsets are not needed, since PictureOrigin reads the bar values afresh at each paint.
void TImgView32::scrollContentsBy(int, int) {
  viewport()->update();
}

// Enter and leave events over the picture area go to the viewport, not to this widget, so they are
// caught here. The base class must still get each event, as it routes paint and mouse events to
// the handlers.
bool TImgView32::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::Enter:
      emit MouseEnter();
      break;
    case QEvent::Leave:
      emit MouseLeave();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

// The event lives only while the handler runs, so receivers must use it during the signal and not
// keep the pointer.
void TImgView32::mousePressEvent(QMouseEvent* e) {
  emit MouseDown(e);
}
void TImgView32::mouseMoveEvent(QMouseEvent* e) {
  emit MouseMove(e);
}
void TImgView32::mouseReleaseEvent(QMouseEvent* e) {
  emit MouseUp(e);
}
// The base handler is left out, so the wheel does not move the bars by itself. Accepting after the
// signal keeps the event from the parent, whatever a receiver set.
void TImgView32::wheelEvent(QWheelEvent* e) {
  emit MouseWheel(e);
  e->accept();
}
