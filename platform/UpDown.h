// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// An up-down control: two small arrow buttons that step the whole number in an
// associated edit, never below a minimum.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);
  void SetAssociate(QLineEdit* edit);
  int Min = 1;
  int Max = 9999;
  int Position() const { return position_; }
  void SetPosition(int p);
  void StepBy(int delta);

 private:
  QPointer<QLineEdit> edit_;
  int position_ = 0;
};
