// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour hint: a small window near the pointer showing a colour's red, green and blue.
#pragma once

#include <QWidget>

#include "platform/gr32/GR32.h"

class QLabel;
class TColorSwatch;

class TColorHint : public QWidget {
  Q_OBJECT
 public:
  explicit TColorHint(QWidget* parent = nullptr);
  ~TColorHint() override;

  // Places the hint below the screen point, its right edge 16 pixels right of it, and shows
  // the colour (alpha dropped). The caller shows and hides the hint.
  void ShowColorAt(int X, int Y, TColor32 Color);

  QLabel* lblR = nullptr;
  QLabel* lblG = nullptr;
  QLabel* lblB = nullptr;
  TColorSwatch* pnlColor = nullptr;
};

// The application's colour hint (made at start-up), or null.
extern TColorHint* ColorHint;
