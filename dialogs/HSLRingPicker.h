// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Our colour-picker pack: a hue ring around a saturation/lightness square, and a swatch.
#pragma once

#include <QFrame>
#include <QImage>
#include <QWidget>

#include "dialogs/Utils.h"

class THSLRingPicker : public QWidget {
  Q_OBJECT
 public:
  explicit THSLRingPicker(QWidget* parent = nullptr);

  // The program-wide scales of hue, saturation and lightness (defaults 239, 240, 240): hue
  // runs 0..MaxHue around the ring, saturation and lightness 0..MaxSat / 0..MaxLum in the
  // square.
  static void SetScales(int maxHue, int maxSat, int maxLum);
  static int MaxHue();
  static int MaxSat();
  static int MaxLum();

  // The selected colour as 0x00BBGGRR. Setting it moves the ring and the square to it and
  // raises Change; the colour read back is exactly the one set until the user moves.
  TColor SelectedColor() const { return color_; }
  void SetSelectedColor(TColor color);
  int Hue() const { return hue_; }
  int Saturation() const { return sat_; }
  int Lightness() const { return lum_; }
  // As a drag would: the colour becomes that of the three scaled values; raises Change.
  void SetHSL(int hue, int saturation, int lightness);

  QSize sizeHint() const override { return {265, 249}; }

 signals:
  // Raised on every change of the selected colour, set or made by the user.
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class TDrag { None, Ring, Square };
  QPointF Center() const;
  double OuterRadius() const;
  double InnerRadius() const;
  QRectF SquareRect() const;
  void Track(QPointF p);

  TColor color_ = 0xFFFFFF;
  int hue_ = 0, sat_ = 0, lum_ = 0;
  TDrag drag_ = TDrag::None;
  QImage square_;  // the square's colours for hue squareHue_
  int squareHue_ = -1;
};

// A colour swatch: a sunken panel filled with one colour.
class TColorSwatch : public QFrame {
  Q_OBJECT
 public:
  explicit TColorSwatch(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor color_ = 0xFFFFFF;
};

QColor WinColorToQColor(TColor color);
