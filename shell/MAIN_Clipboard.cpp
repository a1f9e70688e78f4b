// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The clipboard commands: the picture out (Copy) and in as a new document (Paste), the marks
// out and onto the active document (Copy strokes, Paste strokes), and their availability.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>

#include "document/CHILDWIN.h"
#include "shell/ClipboardAlpha.h"
#include "shell/ClipboardIO.h"
#include "shell/MAIN.h"

namespace {

void ShowError(QWidget* parent, const std::exception& ex) {
  QMessageBox::critical(parent, QApplication::applicationName(), QString::fromUtf8(ex.what()));
}

// Puts what content makes of the active document on the clipboard; nothing without one.
template <class Content>
void CopyLayer(TMainForm* form, Content content) {
  TMDIChild* doc = form->ActiveChild();
  if (!doc) return;
  try {
    PlaceOnClipboard(content(*doc));
  } catch (const std::exception& ex) {
    ShowError(form, ex);
  }
}

}  // namespace

void TMainForm::ListenToClipboard() {
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TMainForm::PBClipBoard1Change);
  // Under Wayland only the focused program hears of clipboard changes: look again on return.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) PBClipBoard1Change();
  });
}

void TMainForm::CheckClipboard() {
  clipboardHoldsImage_ = HoldsImage(ClipboardContent());
}

void TMainForm::PBClipBoard1Change() {
  if (!listening_) return;
  CheckClipboard();
  UpdateCommandStates();
}

void TMainForm::EditCopy1Execute() {
  CopyLayer(this, [](TMDIChild& doc) { return PictureMimeData(doc.Picture()); });
}

void TMainForm::CopyStrokesExecute() {
  CopyLayer(this, [](TMDIChild& doc) { return StrokesMimeData(doc.Marks()); });
}

void TMainForm::EditPaste1Execute() {
  // Decoded before anything else: a paste that fails opens no window and takes no number.
  TBitmap32 picture;
  try {
    std::optional<TBitmap32> pasted = ReadClipboardPicture(ClipboardContent());
    if (!pasted) return;
    picture = FlattenedPicture(std::move(*pasted));
  } catch (const std::exception& ex) {
    ShowError(this, ex);
    return;
  }
  TMDIChild* child =
      NewDocumentWindow(QStringLiteral("Image") + QString::number(NextDocumentNumber()));
  child->LoadPicture(&picture, nullptr);
  child->SetModified(true);
}

void TMainForm::PasteStrokesExecute() {
  TMDIChild* doc = ActiveChild();
  if (!doc) return;
  const QMimeData* content = ClipboardContent();
  // Drawn on a copy, so that a refused record leaves the layer and its history alone.
  TBitmap32 marks(doc->Marks());
  try {
    std::optional<TBitmap32> pasted = ReadClipboardPicture(content);
    if (!pasted) return;
    const std::optional<QByteArray> record = ReadAlphaRecord(content);
    std::optional<std::span<const std::uint8_t>> alpha;
    if (record)
      alpha.emplace(reinterpret_cast<const std::uint8_t*>(record->constData()),
                    std::size_t(record->size()));
    PasteStrokesOnto(std::move(*pasted), alpha, marks);
  } catch (const std::exception& ex) {
    ShowError(this, ex);
    return;
  }
  // One undo step, and the document asks before these strokes are lost.
  doc->RecordUndo();
  doc->Marks().Assign(&marks);
  doc->MarksLayer->Changed();
  doc->SetModified(true);
}
