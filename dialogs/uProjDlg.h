// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The new-project dialog: the paths of a source picture and of an optional marks picture.
#pragma once

#include <QDialog>

class QFileDialog;
class QLineEdit;
class QPushButton;

class TNewProjectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TNewProjectDlg(QWidget* parent = nullptr);

  void btnLoadSrcClick();
  void btnLoadMarkClick();

  QLineEdit* edtSrc = nullptr;
  QPushButton* btnLoadSrc = nullptr;
  QLineEdit* edtMark = nullptr;
  QPushButton* btnLoadMark = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QFileDialog* OpenPictureDialog = nullptr;

 private:
  // Runs the picture dialog; the chosen path, or empty when the user cancels.
  QString Browse();
  QString lastChosen_;
};
