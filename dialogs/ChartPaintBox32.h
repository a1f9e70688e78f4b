// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The palette chart: a double-buffered control showing the RGB chart or the computed
// hue/saturation chart above a strip of five greys; colours are read from its buffer.
#pragma once

#include <QWidget>

#include "platform/gr32/GR32.h"

enum TColorMode { cmRGB = 0, cmHSL = 1 };

class TChartPaintBox32 : public QWidget {
  Q_OBJECT
 public:
  explicit TChartPaintBox32(QWidget* parent = nullptr);
  ~TChartPaintBox32() override;

  TColorMode ColorMode() const { return FChartMode; }
  // Rebuilds both pictures and repaints, also when the mode does not change.
  void SelectColorMode(TColorMode mode);

  // The shown colour at a control position; 0x00000000 outside the control.
  TColor32 ColorAt(int x, int y) const;
  const TBitmap32& Buffer() const { return buffer_; }

  // The chart pictures before scaling.
  static TBitmap32 RgbChart();     // "CHART", 248 × 109
  static TBitmap32 GraysChart();   // "CHARTGRAYS", 5 × 1
  static TBitmap32 HueSatChart();  // 256 × 256, HslBytesToColor(y, x, 128)

 signals:
  void MouseDown(QMouseEvent* e);
  void MouseMove(QMouseEvent* e);
  void MouseUp(QMouseEvent* e);
  void MouseEnter();
  void MouseLeave();

 protected:
  // Draws the chart, the grey strip and, in RGB mode, the black and white edge columns
  // into the back buffer.
  virtual void PaintChart();
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  TColorMode FChartMode = cmHSL;
  TBitmap32 FChartBitmap;
  TBitmap32 FGraysBitmap;
  TBitmap32 buffer_;
  bool dirty_ = true;
};
