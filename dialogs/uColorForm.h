// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour dialog: one colour edited with the hue ring and its red, green and blue fields.
#pragma once

#include <QDialog>

#include "dialogs/Utils.h"

class QLineEdit;
class QPushButton;
class THSLRingPicker;
class TColorSwatch;

class TColorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TColorDialog(QWidget* parent = nullptr);
  ~TColorDialog() override;

  // The colour being edited (0x00BBGGRR) and, after OK, the result.
  TColor ChosenColor = 0xFFFFFF;
  void SetChosenColor(TColor Color);

  void HSLRingPickerChange();
  // Shared by the three fields, told apart by their names.
  void edtRCompChange(QLineEdit* Sender);
  void edtRCompExit(QLineEdit* Sender);
  void ShowColorValues(TColor Color);

  THSLRingPicker* HSLRingPicker = nullptr;
  QLineEdit* edtRComp = nullptr;
  QLineEdit* edtGComp = nullptr;
  QLineEdit* edtBComp = nullptr;
  TColorSwatch* CurrentColor = nullptr;
  TColorSwatch* PreviousColor = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool showingValues_ = false;  // the fields' change handler is detached
};

// The application's colour dialog (made at start-up), or null.
extern TColorDialog* ColorDialog;
