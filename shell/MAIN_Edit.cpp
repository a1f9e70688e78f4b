// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Edit and tool commands of the main window.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include "dialogs/uOptions.h"
#include "document/CHILDWIN.h"
#include "shell/ColourView.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"

void TMainForm::EditCut1Execute() {
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->cut();
}

// An Undo step leaves Redo enabled, a Redo step Undo, whatever the history then says.
void TMainForm::EditUndoExecute() {
  if (TMDIChild* c = ActiveChild()) c->UndoMarks();
  keptEnabled_ = EditRedo;
  UpdateCommandStates();
}

void TMainForm::EditRedoExecute() {
  if (TMDIChild* c = ActiveChild()) c->RedoMarks();
  keptEnabled_ = EditUndo;
  UpdateCommandStates();
}

void TMainForm::EditClearExecute() {
  if (TMDIChild* c = ActiveChild()) c->ClearMarks();
}

void TMainForm::OptionsExecute() {
  if (frmOptions) {
    // The dialog's clear button empties this window's list at once.
    frmOptions->OnClearRecentFiles = [this] { MRUList.Clear(); };
    frmOptions->exec();
  }
  SetChartMode(OptPaletteHS());
  ttbPreview->OptionsChanged();
  if (ColourViewer) ColourViewer->OptionsChanged();
}
