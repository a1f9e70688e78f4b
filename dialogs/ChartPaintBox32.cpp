// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/ChartPaintBox32.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "dialogs/Utils.h"
#include "platform/gr32/QtBitmap32.h"

namespace {

// Shows a palette picture above a strip of greys and lets callers read back the colour at a point.
// SelectColorMode rebuilds the unscaled pictures and marks the buffer stale; PaintChart scales
// them into the buffer, which both paintEvent and ColorAt read, so a picked colour is the one
// drawn. The dirty flag joins these steps: mode changes and resizes set it, and a completed
// PaintChart clears it. Mouse and hover events are passed on as signals.
TBitmap32 LoadResourcePicture(const char* path, int w, int h) {
  const QImage img(QString::fromLatin1(path));
  if (img.isNull()) return TBitmap32(w, h, clBlack32);
  TBitmap32 bmp = ImageToBitmap32(img);
  for (std::size_t i = 0; i < bmp.PixelCount(); ++i) bmp.Bits()[i] |= 0xFF000000u;
  return bmp;
}

}  // namespace

TChartPaintBox32::TChartPaintBox32(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt then skips clearing the background, so paintEvent must cover the whole widget; the buffer
  // has the widget's size for that reason.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SelectColorMode(cmHSL);
}

TChartPaintBox32::~TChartPaintBox32() = default;

TBitmap32 TChartPaintBox32::RgbChart() {
  return LoadResourcePicture(":/CHART.bmp", 248, 109);
}

TBitmap32 TChartPaintBox32::GraysChart() {
  return LoadResourcePicture(":/CHARTGRAYS.bmp", 5, 1);
}

TBitmap32 TChartPaintBox32::HueSatChart() {
  TBitmap32 bmp(256, 256);
  // Hue runs down and saturation to the right, so column 0 is plain grey, 0x808080.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      bmp.SetPixel(x, y, WinColorToColor32(HslBytesToColor(std::uint8_t(y), std::uint8_t(x), 128)));
  return bmp;
}

void TChartPaintBox32::SelectColorMode(TColorMode mode) {
  FChartMode = mode;
  FChartBitmap = mode == cmRGB ? RgbChart() : HueSatChart();
  FChartBitmap.Resampler = TResampler::CubicBSpline;
  FGraysBitmap = GraysChart();
  FGraysBitmap.Resampler = TResampler::Nearest;
  dirty_ = true;
  update();
}

void TChartPaintBox32::PaintChart() {
  const int W = width(), H = height();
  if (W <= 0 || H <= 0) {
    // Returning with dirty_ still set makes the next use try again.
    buffer_ = TBitmap32();
    return;
  }
  if (buffer_.Width() != W || buffer_.Height() != H) buffer_.SetSize(W, H);
  buffer_.Clear(clBlack32);
  // The greys take the bottom 8 rows: at H = 100 the chart fills rows 0 to 91. At 8 rows or fewer
  // the chart is left out.
  const int chartH = std::max(0, H - 8);
  if (chartH > 0)
    StretchDraw(FChartBitmap, FChartBitmap.BoundsRect(), buffer_, {0, 0, W, chartH},
                TResampler::CubicBSpline, TDrawMode::dmOpaque);
  StretchDraw(FGraysBitmap, FGraysBitmap.BoundsRect(), buffer_, {0, chartH, W, H},
              TResampler::Nearest, TDrawMode::dmOpaque);
  if (FChartMode == cmRGB) {
    // Pure black and pure white can be picked at the edges.
    for (int y = 0; y < H; ++y) {
      // Runs over the full height, grey strip included.
      buffer_.SetPixel(0, y, clBlack32);
      buffer_.SetPixel(W - 1, y, clWhite32);
    }
  }
  dirty_ = false;
}

TColor32 TChartPaintBox32::ColorAt(int x, int y) const {
  // Paints on demand, so a colour read right after a mode change does not come from the old
  // picture.
  if (dirty_) const_cast<TChartPaintBox32*>(this)->PaintChart();
  return buffer_.PixelS(x, y);
}

void TChartPaintBox32::paintEvent(QPaintEvent*) {
  if (dirty_ || buffer_.Width() != width() || buffer_.Height() != height()) PaintChart();
  QPainter p(this);
  if (!buffer_.Empty()) p.drawImage(0, 0, Bitmap32AsImage(std::as_const(buffer_)));
}

void TChartPaintBox32::resizeEvent(QResizeEvent*) {
  dirty_ = true;
  update();
}

void TChartPaintBox32::mousePressEvent(QMouseEvent* e) {
  // Qt owns the event and it lives only during this call, so receivers must be connected directly,
  // not queued.
  emit MouseDown(e);
}
void TChartPaintBox32::mouseMoveEvent(QMouseEvent* e) {
  emit MouseMove(e);
}
void TChartPaintBox32::mouseReleaseEvent(QMouseEvent* e) {
  emit MouseUp(e);
}
void TChartPaintBox32::enterEvent(QEnterEvent*) {
  emit MouseEnter();
}
void TChartPaintBox32::leaveEvent(QEvent*) {
  emit MouseLeave();
}
