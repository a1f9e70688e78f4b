// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/hint.h"

#include <QBoxLayout>
#include <QLabel>

#include "dialogs/HSLRingPicker.h"
#include "dialogs/Utils.h"

TColorHint* ColorHint = nullptr;

TColorHint::TColorHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName("ColorHint");
  if (!ColorHint) ColorHint = this;
  // A tool-tip window: no frame, no taskbar entry, and it never takes the keyboard focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // A tool tip's colours by their roles, so that they follow a palette that changes later.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);

  lblR = new QLabel(QStringLiteral("R: 255"), this);
  lblR->setObjectName("lblR");
  lblG = new QLabel(QStringLiteral("G: 255"), this);
  lblG->setObjectName("lblG");
  lblB = new QLabel(QStringLiteral("B: 255"), this);
  lblB->setObjectName("lblB");
  pnlColor = new TColorSwatch(this);
  pnlColor->setObjectName("pnlColor");
  pnlColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlColor->setLineWidth(2);  // a double lowered bevel
  pnlColor->setFixedSize(33, 33);

  auto* labels = new QVBoxLayout;
  labels->setSpacing(0);
  for (QLabel* l : {lblR, lblG, lblB}) {
    l->setForegroundRole(QPalette::ToolTipText);
    l->setMinimumWidth(36);  // the swatch starts 48 pixels in
    labels->addWidget(l);
  }
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 2, 4, 2);
  layout->setSpacing(4);
  layout->addLayout(labels);
  layout->addWidget(pnlColor, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  // 104 x 50, as ShowColorAt's placement counts on, unless large fonts need more.
  setFixedSize(std::max(104, layout->minimumSize().width()),
               std::max(50, layout->sizeHint().height()));
}

TColorHint::~TColorHint() {
  if (ColorHint == this) ColorHint = nullptr;
}

void TColorHint::ShowColorAt(int X, int Y, TColor32 Color) {
  // For X = 500 and a width of 104 the left edge is 412 and the right edge 516.
  move(X - width() + 16, Y + 32);
  // The converted colour has red in its low byte, hence the shifts 0, 8 and 16 below.
  const TColor c = Color32ToWinColor(Color);
  pnlColor->SetColor(c);
  lblR->setText(QStringLiteral("R: ") + QString::number(c & 0xFF));
  lblG->setText(QStringLiteral("G: ") + QString::number((c >> 8) & 0xFF));
  lblB->setText(QStringLiteral("B: ") + QString::number((c >> 16) & 0xFF));
}
