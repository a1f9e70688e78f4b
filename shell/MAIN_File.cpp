// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// File commands of the main window: open, save, close prompt support.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "dialogs/uProjDlg.h"
#include "document/CHILDWIN.h"
#include "formats/FileFormats.h"
#include "shell/FileDialogs.h"
#include "shell/MAIN.h"
#include "shell/SingleInstance.h"

namespace {

int JpegQuality() {
  return TMainForm::OptJPEGQuality();
}

// The document that holds the file at canonical, if any. Exact comparison: names differing
// only in letter case are different files here.
TMDIChild* DocumentOfFile(const QList<TMDIChild*>& docs, const QString& canonical) {
  if (canonical.isEmpty()) return nullptr;
  for (TMDIChild* c : docs)
    if (c->CanonicalFile == canonical) return c;
  return nullptr;
}

}  // namespace

bool TMainForm::OpenDocumentFile(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    QMessageBox::critical(this, QApplication::applicationName(),
                          QStringLiteral("File not found: \"") + path + QStringLiteral("\""));
    MRUList.Remove(path);
    return false;
  }
  // A second window on the same file would let its stale copy be saved over newer work.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (TMDIChild* open = DocumentOfFile(Children(), canonical)) {
    if (open->isMinimized()) open->showNormal();
    MDIArea->setActiveSubWindow(open);
    MRUList.Add(path);
    DesktopRecent.Add(path);
    return true;
  }
  TBitmap32 picture, marks;
  TMetadata metadata;
  bool project = false;
  try {
    const std::string p = path.toStdString();
    project = IsProjectFile(p);
    if (project)
      ReadProjectFile(p, picture, marks);
    else
      picture = ReadPictureFile(p, &metadata);
  } catch (const std::exception& ex) {
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(ex.what()));
    return false;
  }
  TMDIChild* child = NewDocumentWindow(path);
  child->LoadPicture(&picture, project ? &marks : nullptr);
  child->CanonicalFile = canonical;
  child->Metadata = std::move(metadata);
  MRUList.Add(path);
  DesktopRecent.Add(path);
  return true;
}

void TMainForm::OpenHandedFiles(const THandOver& handOver) {
  handedFiles_ += handOver.Files;
  // Wayland lets a window take the focus only with the token its start was given.
  if (!handOver.ActivationToken.isEmpty() &&
      QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", handOver.ActivationToken.toLatin1());
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raise();
  activateWindow();
  OpenFilesHandedOver();
}

void TMainForm::OpenFilesHandedOver() {
  if (handedFiles_.isEmpty()) return;
  // A modal dialog or a command's own wait (the fast method's first half second) runs a loop
  // of its own: a new document then would land under what that command works on.
  if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1) {
    if (!handedWaiting_) {
      handedWaiting_ = true;
      QTimer::singleShot(250, this, [this] {
        handedWaiting_ = false;
        OpenFilesHandedOver();
      });
    }
    return;
  }
  for (const QString& f : std::exchange(handedFiles_, {})) OpenDocumentFile(f);
}

void TMainForm::FileOpen1Execute() {
  const QString name = RunOpenDialog(this);
  if (!name.isEmpty()) OpenDocumentFile(name);
}

void TMainForm::FileNew1Execute() {
  // The dialog's answer is not used.
  TNewProjectDlg dlg(this);
  dlg.exec();
}

bool TMainForm::WriteDocument(TMDIChild* child, const QString& path) {
  const std::string p = path.toStdString();
  try {
    // Another type is refused by the picture writer.
    if (IsProjectFile(p))
      WriteProjectFile(p, child->Picture(), child->Marks());
    else
      WritePictureFile(p, child->Picture(), JpegQuality(), &child->Metadata);
  } catch (const std::exception& ex) {
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromStdString(ex.what()));
    return false;
  }
  return true;
}

bool TMainForm::SaveDocument(TMDIChild* child) {
  if (!child) return false;
  if (IsProjectFile(child->FileName.toStdString())) {
    if (!WriteDocument(child, child->FileName)) return false;
    DesktopRecent.Add(child->FileName);
    child->MarksUnsaved = false;
    child->SetModified(false);
    return true;
  }
  return SaveDocumentAs(child);
}

bool TMainForm::SaveDocumentAs(TMDIChild* child) {
  if (!child) return false;
  // Completed with the selected type's extension when the name has none the program writes.
  const QString name = RunSaveDialog(this, SaveNameFor(child->FileName));
  if (name.isEmpty()) return false;
  if (!WriteDocument(child, name)) return false;
  MRUList.Add(name);
  DesktopRecent.Add(name);
  child->SetFileName(name);
  child->CanonicalFile = QFileInfo(name).canonicalFilePath();
  // A picture file holds no marks: marks that no project holds yet keep the document
  // modified, so that closing it still asks.
  if (IsProjectFile(name.toStdString())) child->MarksUnsaved = false;
  child->SetModified(child->MarksUnsaved);
  return true;
}

void TMainForm::FileSave1Execute() {
  SaveDocument(ActiveChild());
}
void TMainForm::FileSaveAs1Execute() {
  SaveDocumentAs(ActiveChild());
}
