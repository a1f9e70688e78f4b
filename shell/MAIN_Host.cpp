// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the document windows ask of the main window, their host.
#include <QComboBox>

#include "dialogs/hint.h"
#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

TDocumentHost::TTool TMainForm::ActiveTool() const {
  return TTool(CurrentTool);
}

TShapeBrush* TMainForm::Brush() const {
  return CurrentBrush.get();
}

TColor32 TMainForm::Foreground() const {
  return ForegroundColor;
}

TColor32 TMainForm::Background() const {
  return BackgroundColor;
}

void TMainForm::ShowColorHintAt(const QPoint& screen, TColor32 c) {
  if (ColorHint) ColorHint->ShowColorAt(screen.x(), screen.y(), c);
}

QIcon TMainForm::DocumentIcon() const {
  return CommandIcon(DocumentIconIndex);
}

void TMainForm::ProposeSaveName(const QString& name) {
  SaveDialogFileName = name;
}

bool TMainForm::ConfirmClose() const {
  return OptConfirmClose();
}

bool TMainForm::UndoCompression() const {
  return OptUndoCompression();
}

qint64 TMainForm::MaxUndoMem() const {
  return OptMaxUndoMem();
}

TPostToUiThread TMainForm::MainThreadPost() const {
  // Static: a capture may still finish while the main window goes.
  return &TMainForm::PostToMainThread;
}

void TMainForm::HistoryChanged(TMDIChild& doc) {
  // Undo and Redo show the active document's history; another one's change must not end
  // what the last Undo or Redo step left enabled.
  if (&doc != ActiveChild()) return;
  keptEnabled_ = nullptr;
  UpdateCommandStates();
}

void TMainForm::ZoomChanged(TMDIChild& doc) {
  if (!cbZoom) return;
  // With no active document yet (a window being set up), the one that asks speaks.
  if (ActiveChild() && ActiveChild() != &doc) return;
  QSignalBlocker block(cbZoom);
  cbZoom->setCurrentIndex(doc.ZoomIndex);
}

void TMainForm::DocumentPressed(TMDIChild& doc) {
  // A click that activates the window keeps the frame's active look in step.
  if (ActiveChild() != &doc)
    QMetaObject::invokeMethod(
        this, [this] { ReactivateDocument(); }, Qt::QueuedConnection);
}
