// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The Import marks command: a marks picture drawn over the active document's marks layer.
#include <QApplication>
#include <QMessageBox>

#include "document/CHILDWIN.h"
#include "formats/ImportMarks.h"
#include "shell/FileDialogs.h"
#include "shell/MAIN.h"

void TMainForm::FileImportExecute() {
  TMDIChild* doc = ActiveChild();
  if (!doc) return;
  const QString name = RunOpenDialog(this);
  if (!name.isEmpty()) ImportMarksFrom(doc, name);
}

bool TMainForm::ImportMarksFrom(TMDIChild* doc, const QString& name) {
  const std::string path = name.toStdString();
  TBitmap32 imported;
  try {
    // Read in full first: a file that cannot be read leaves the layer as it was.
    imported = ReadImportedMarks(path);
  } catch (const EImportError& ex) {
    QMessageBox::information(this, QApplication::applicationName(), QString::fromUtf8(ex.what()));
    return false;
  } catch (const std::exception& ex) {
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(ex.what()));
    return false;
  }
  // A change of the marks like any other: one undo step, and the document is modified.
  doc->RecordUndo();
  DrawImportedMarks(imported, doc->Marks());
  doc->MarksLayer->Changed();
  doc->SetModified(true);
  return true;
}
