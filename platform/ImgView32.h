// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A zoomable, scrollable picture view with bitmap layers placed in picture coordinates.
// Paints, bottom to top: the paint stage (a replaceable background), the picture, then
// every visible layer, all scaled with nearest-neighbour sampling. The picture is centred
// when it is smaller than the view; scroll bars appear only when it does not fit.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gr32/GR32.h"

class TImgView32;

// A layer that shows a bitmap over a rectangle given in picture coordinates.
class TBitmapLayer {
 public:
  explicit TBitmapLayer(TImgView32* view) : view_(view) {}
  virtual ~TBitmapLayer() = default;

  TBitmap32 Bitmap;

  TRect Location() const { return location_; }
  // Moves the layer and repaints only the old and the new place.
  void SetLocation(const TRect& r);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Repaints the part of the view that shows the given rectangle of the layer's bitmap
  // (bitmap coordinates); the whole layer without an argument.
  void Changed();
  void Changed(const TRect& bitmapRect);
  // Told of every Changed, with the rectangle of the bitmap (the whole of it without one).
  std::function<void(const TRect& bitmapRect)> OnChanged;

  // Draws the bitmap into target (view coordinates) through painter.
  virtual void Paint(class QPainter& painter, const QRectF& target);
  // Whether Paint would draw anything: the bitmap is not empty.
  virtual bool HasContent() const { return !Bitmap.Empty(); }

 protected:
  TImgView32* view_;

 private:
  TRect location_;
  bool visible_ = true;
};

class TImgView32 : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TImgView32(QWidget* parent = nullptr);
  ~TImgView32() override;

  // The picture shown; call Changed() after altering its pixels or size.
  TBitmap32 Bitmap;

  // Layers, bottom first; the view owns them.
  std::vector<std::unique_ptr<TBitmapLayer>> Layers;
  void ClearLayers();
  template <class L>
  L* AddLayer() {
    auto layer = std::make_unique<L>(this);
    L* raw = layer.get();
    Layers.push_back(std::move(layer));
    return raw;
  }

  double Scale() const { return scale_; }
  void SetScale(double s);

  // The background under the picture; replaces the default clearing to the window colour.
  // Receives the painter and the view's client area without the scroll bars.
  std::function<void(QPainter&, const QRect&)> OnPaintStage;

  // Screen position of the picture's top-left corner, in view coordinates.
  QPointF PictureOrigin() const;
  // Picture coordinates of a view point, truncated toward zero; may lie outside.
  QPoint ControlToBitmap(const QPoint& p) const;
  QRectF BitmapToControl(const TRect& r) const;
  // Scrolls so that the picture point (x, y) lies in the centre of the view.
  void ScrollToCenter(int x, int y);
  // Moves the picture by (dx, dy) screen pixels within the scroll range (panning).
  void ScrollBy(int dx, int dy);

  // Picture size or pixels changed: recompute scroll bars and repaint everything.
  void Changed();
  // Repaint only the view area showing this rectangle of picture coordinates.
  void InvalidateBitmapRect(const QRectF& bitmapRect);

  // Size the view needs to show the whole scaled picture without scroll bars.
  QSize ScaledPictureSize() const;

 signals:
  void MouseDown(QMouseEvent* e);
  void MouseMove(QMouseEvent* e);
  void MouseUp(QMouseEvent* e);
  void MouseWheel(QWheelEvent* e);
  void MouseEnter();
  void MouseLeave();
  void Resized();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void UpdateScrollBars();
  // What paints the picture: the picture itself, or for one drawn opaque whose pixels are
  // not all of alpha 255 a copy with full alpha (rebuilt after Changed).
  QImage ShownPicture();
  double scale_ = 1.0;
  QImage opaque_;
  bool shownStale_ = true;
};
