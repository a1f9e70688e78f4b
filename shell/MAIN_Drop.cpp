// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Files dropped on the main window: pictures and projects open as through Open, each in its
// own window; with Shift held over a document, pictures are imported as its marks instead.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

namespace {

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url.toLocalFile();
  return files;
}

// Always a copy: Shift proposes a move, which would let a file manager delete the file.
bool AcceptCopy(QDropEvent* e) {
  if (!(e->possibleActions() & Qt::CopyAction) || LocalFiles(e->mimeData()).isEmpty()) return false;
  e->setDropAction(Qt::CopyAction);
  e->accept();
  return true;
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  AcceptCopy(e);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* e) {
  AcceptCopy(e);
}

void TMainForm::dropEvent(QDropEvent* e) {
  if (!AcceptCopy(e)) return;
  const QStringList files = LocalFiles(e->mimeData());
  TMDIChild* target = nullptr;
  if (e->modifiers() & Qt::ShiftModifier)
    for (QWidget* w = childAt(e->position().toPoint()); w && !target; w = w->parentWidget())
      target = qobject_cast<TMDIChild*>(w);
  // After the drop has returned: a message box inside it would hold the dragging program too.
  QTimer::singleShot(0, this, [this, files, doc = QPointer<TMDIChild>(target), shift = !!target] {
    if (shift && !doc) return;
    OpenDroppedFiles(files, doc);
  });
}

void TMainForm::OpenDroppedFiles(const QStringList& files, TMDIChild* marksOf) {
  for (const QString& f : files) {
    if (marksOf)
      ImportMarksFrom(marksOf, f);
    else
      OpenDocumentFile(f);
  }
}
