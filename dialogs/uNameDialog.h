// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The name dialog of the colour presets: one name, OK or Cancel.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TNameDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TNameDialog(QWidget* parent = nullptr);
  ~TNameDialog() override;

  QLineEdit* edtName = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The application's name dialog (made at start-up), or null.
extern TNameDialog* NameDialog;
