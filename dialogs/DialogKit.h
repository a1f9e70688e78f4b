// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Small pieces every dialog of the program builds the same way.
#pragma once

#include <QEvent>
#include <QPushButton>
#include <QString>

// A 75 × 25 dialog button named for tests; only the default button takes Enter.
QPushButton* MakeDialogButton(QWidget* parent, const QString& text, const char* objectName,
                              bool isDefault = false);

// True when the event is an edit losing the focus to another control of the same
// window; switching windows or opening a popup is not leaving the edit.
bool IsEditExit(const QEvent* event);
