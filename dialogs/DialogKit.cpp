// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/DialogKit.h"

#include <QFocusEvent>

// Builds uniform dialog buttons and tells real edit exits from focus changes caused by window
// switches or popups.
QPushButton* MakeDialogButton(QWidget* parent, const QString& text, const char* objectName,
                              bool isDefault) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  // Buttons in a QDialog are auto-default from the start, so without the else branch a focused one
  // would take Enter.
  if (isDefault)
    b->setDefault(true);
  else
    b->setAutoDefault(false);
  b->setMinimumSize(75, 25);
  return b;
}

bool IsEditExit(const QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
