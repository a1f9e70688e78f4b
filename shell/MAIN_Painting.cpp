// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The painting keys, which leave the command table's shortcuts alone: [ and ] shrink and grow
// the brush, Ctrl+0 fits the picture into the document area, Ctrl+1 shows it at 100 %, Ctrl+=
// and Ctrl+- step through the zoom levels.
#include <QCursor>
#include <QLineEdit>
#include <QShortcut>
#include <functional>

#include "document/Brushes.h"
#include "document/CHILDWIN.h"
#include "platform/UpDown.h"
#include "shell/MAIN.h"
#include "shell/PaintSteps.h"

void TMainForm::CreatePaintingKeys() {
  struct TKey {
    const char* name;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  const TKey keys[] = {
      {"BrushSmallerKey", {QKeySequence(Qt::Key_BracketLeft)}, [this] { StepBrushSize(-1); }},
      {"BrushLargerKey", {QKeySequence(Qt::Key_BracketRight)}, [this] { StepBrushSize(1); }},
      {"ZoomFitKey", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { FitActiveToArea(); }},
      {"ZoomActualKey", {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { ZoomActiveToActualSize(); }},
      // Ctrl+= is Ctrl++ without Shift on most keyboards.
      {"ZoomInKey",
       {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
       [this] { ZoomActiveBy(1); }},
      {"ZoomOutKey", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { ZoomActiveBy(-1); }},
  };
  for (const TKey& k : keys)
    for (const QKeySequence& seq : k.keys) {
      auto* s = new QShortcut(seq, this);
      s->setObjectName(QString::fromLatin1(k.name));
      s->setContext(Qt::WindowShortcut);
      connect(s, &QShortcut::activated, this, k.run);
    }
}

void TMainForm::StepBrushSize(int direction) {
  // Like the box itself, only while a document is open.
  if (!edtBrushSize->isEnabled()) return;
  bool ok = false;
  const int shown = edtBrushSize->text().trimmed().toInt(&ok);
  // The box shows the new size at once; its change rebuilds the brush.
  UpDown1->SetPosition(NextBrushSize(ok ? shown : CurrentBrush->Size, direction));
  // A shown outline takes the new size where it stands.
  for (TMDIChild* c : Children()) {
    if (!c->OutlineLayer || !c->OutlineLayer->Visible()) continue;
    const TRect at = c->OutlineLayer->Location();
    c->ShowBrushOutline(at.Left + at.Width() / 2, at.Top + at.Height() / 2);
  }
}

namespace {

// After a zoom, the outline moves to the picture point now under the pointer.
void OutlineFollowsPointer(TMDIChild& c) {
  if (!c.OutlineLayer || !c.OutlineLayer->Visible()) return;
  QWidget* surface = c.ImgView->viewport();
  const QPoint at = surface->mapFromGlobal(QCursor::pos());
  if (!surface->rect().contains(at)) {
    c.HideBrushOutline();
    return;
  }
  const QPoint b = c.ImgView->ControlToBitmap(at);
  c.ShowBrushOutline(b.x(), b.y());
}

}  // namespace

void TMainForm::ZoomActiveBy(int steps) {
  TMDIChild* c = ActiveChild();
  if (!c) return;
  for (; steps > 0; --steps) c->ZoomIn();
  for (; steps < 0; ++steps) c->ZoomOut();
  OutlineFollowsPointer(*c);
}

void TMainForm::ZoomActiveToActualSize() {
  TMDIChild* c = ActiveChild();
  if (!c) return;
  c->SetZoom(ZoomLevels[ZoomIndexOne]);
  OutlineFollowsPointer(*c);
}

void TMainForm::FitActiveToArea() {
  TMDIChild* c = ActiveChild();
  if (!c || c->Picture().Empty()) return;
  QSize room;
  if (c->isMaximized()) {
    room = c->ImgView->viewport()->size();
  } else {
    // The window keeps its frame; it moves to the area's corner when the picture would fit
    // better there.
    const QSize frame = c->size() - c->widget()->size();
    const QSize whole = FreeArea() - frame;
    const QSize here = whole - QSize(c->x(), c->y());
    const auto fits = [&](const QSize& r) {
      return FittingZoomIndex(c->Picture().Width(), c->Picture().Height(), r.width(), r.height(),
                              ZoomLevels);
    };
    if (fits(whole) > fits(here)) c->move(0, 0);
    room = whole - QSize(c->x(), c->y());
  }
  const int index = FittingZoomIndex(c->Picture().Width(), c->Picture().Height(), room.width(),
                                     room.height(), ZoomLevels);
  c->SetZoom(ZoomLevels[std::size_t(index)]);
  c->FitToImage();
  OutlineFollowsPointer(*c);
}
