// Edit and tool commands of the main window.
#include <QDialog>

#include "dialogs/uOptions.h"
#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

void TMainForm::EditUndoExecute() {
  if (TMDIChild* c = ActiveChild()) c->UndoMarks();
  EditRedo->setEnabled(true);
}

void TMainForm::EditRedoExecute() {
  if (TMDIChild* c = ActiveChild()) c->RedoMarks();
  EditUndo->setEnabled(true);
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
}

// The clipboard and the colorization bring their own handlers.
void TMainForm::EditCopy1Execute() {}
void TMainForm::EditPaste1Execute() {}
void TMainForm::CopyStrokesExecute() {}
void TMainForm::PasteStrokesExecute() {}
