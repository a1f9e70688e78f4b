// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The print command of the main window.
#include <QString>

#include "dialogs/uPrintForm.h"
#include "dialogs/uPrintSetup.h"
#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

TPrintSetup& TMainForm::PrintSetup() {
  if (!printSetup_) printSetup_ = new TPrintSetup(this);
  return *printSetup_;
}

void TMainForm::FilePrintExecute() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  // Made for one use: the picture alone, never its marks, under the document's name, with
  // the printer set up as it was left last time.
  TPrintForm form(this, &PrintSetup());
  form.PrintPicture(child->Picture(), child->DocName);
}
