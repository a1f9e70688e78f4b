// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the mouse does inside a document's picture view: the document keeps the stroke and
// its undo state, the active tool (Tools.h) acts.
#include "document/CHILDWIN_Tools.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

#include "document/Brushes.h"
#include "document/CHILDWIN.h"
#include "document/Tools.h"

void ReplaceColorEverywhere(TColor32 newColor, TColor32 oldColor, TBitmap32& bitmap) {
  TColor32* p = bitmap.Bits();
  std::replace(p, p + bitmap.PixelCount(), oldColor, newColor);
}

TColor32 ViewPixel(TImgView32& view, const QPoint& p) {
  QWidget* surface = view.viewport();
  if (!surface->rect().contains(p)) return 0x00000000u;
  // Render just that pixel as the view paints it, so the checkerboard, the picture and the
  // marks all count, at any zoom.
  const QImage shot = surface->grab(QRect(p, QSize(1, 1))).toImage();
  if (shot.isNull()) return 0x00000000u;
  return TColor32(shot.pixel(0, 0)) | 0xFF000000u;
}

namespace {

// Follows the Space key across the whole application: the press may reach any widget, and
// a window that loses the focus never hears the release.
// Every document window hears of a change, whichever widget has the focus, so that the
// cursor shows the temporary hand wherever the key was pressed.
class TSpaceKeyWatcher : public QObject {
 public:
  using QObject::QObject;
  bool down = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) Set(true);
        break;
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Space && !k->isAutoRepeat()) Set(false);
        break;
      }
      case QEvent::ApplicationDeactivate:
        Set(false);
        break;
      default:
        break;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  void Set(bool now) {
    if (now == down) return;
    down = now;
    for (QWidget* top : QApplication::topLevelWidgets())
      for (TMDIChild* doc : top->findChildren<TMDIChild*>()) doc->SpaceKeyChanged(now);
  }
};

TSpaceKeyWatcher* spaceWatcher = nullptr;

// The picture rectangle a brush line between two points touches, padded by the dab.
TRect StrokeRect(const QPoint& a, const QPoint& b, int size) {
  const int pad = size / 2 + 1;
  return {std::min(a.x(), b.x()) - pad, std::min(a.y(), b.y()) - pad,
          std::max(a.x(), b.x()) + pad + 1, std::max(a.y(), b.y()) + pad + 1};
}

// The picture rectangle the dabs of a brush line between two points cover.
TRect DabsRect(const QPoint& a, const QPoint& b, int size) {
  const int half = size / 2;
  return {std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half,
          std::max(a.x(), b.x()) - half + size, std::max(a.y(), b.y()) - half + size};
}

}  // namespace

void TrackSpaceKey() {
  if (spaceWatcher || !qApp) return;
  spaceWatcher = new TSpaceKeyWatcher(qApp);
  qApp->installEventFilter(spaceWatcher);
}

bool SpaceKeyDown() {
  TrackSpaceKey();
  return spaceWatcher && spaceWatcher->down;
}

void TMDIChild::BrushLineTo(const QPoint& b, bool erase) {
  if (!host_ || !host_->Brush()) return;
  TShapeBrush& brush = *host_->Brush();
  TColor32 color = LeftDown ? host_->Foreground() : host_->Background();
  if (erase) {
    color = EraseMarker;
    brush.SetMode(ModeErase);
  } else {
    brush.SetMode(ModePaint);
  }
  brush.Line(LastBitmapPos.x(), LastBitmapPos.y(), b.x(), b.y(), Marks(), color);
  TouchMarks(DabsRect(LastBitmapPos, b, brush.Size));
  MarksLayer->Changed(StrokeRect(LastBitmapPos, b, brush.Size));
  LastBitmapPos = b;
  MarksUnsaved = true;
  SetModified(true);
}

void TMDIChild::RecordUndoOnce() {
  if (!UndoPending) return;
  RecordUndo();
  UndoPending = false;
}

void TMDIChild::OpenStroke() {
  if (strokeOpen_) return;
  strokeOpen_ = true;
  if (host_) host_->StrokeOpened(*this);
}

void TMDIChild::CloseStroke() {
  if (!strokeOpen_) return;
  strokeOpen_ = false;
  if (host_) host_->StrokeClosed(*this);
}

// The movement rules, shared by a press (which acts at once, so a click paints one dab)
// and every later movement. The tool acts; the Space key's hand and the brush outline are
// the document's, whatever the tool.
static void ToolMove(TMDIChild& doc, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                     const QPoint& pos) {
  TDocumentHost* host = doc.Host();
  if (!host || !host->Brush()) return;
  if (!(buttons & Qt::LeftButton)) doc.LeftDown = false;
  if (!(buttons & Qt::RightButton)) doc.RightDown = false;
  // A release the view never heard of (it went to another window) ends the stroke here.
  if (!doc.LeftDown && !doc.RightDown) doc.CloseStroke();

  const QPoint b = doc.ImgView->ControlToBitmap(pos);
  host->ShowImageInfo(b.x(), b.y(), doc.Picture());

  const TMarkingTool* tool = FindTool(host->ActiveTool());
  const bool space = SpaceKeyDown();

  if (!doc.LeftDown && !doc.RightDown && !space && tool && tool->ShowsBrushOutline())
    doc.ShowBrushOutline(b.x(), b.y());
  else
    doc.HideBrushOutline();

  if (doc.LeftDown && space)
    PanView(doc, pos);
  else if (tool)
    tool->Move(doc, {pos, b, Qt::NoButton, mods});
  doc.LastControlPos = pos;
}

void TMDIChild::ImgViewMouseDown(QMouseEvent* e) {
  if (!host_) return;
  TrackSpaceKey();
  if (e->button() == Qt::LeftButton) LeftDown = true;
  if (e->button() == Qt::RightButton) RightDown = true;
  if (LeftDown || RightDown) OpenStroke();
  const QPoint pos = e->position().toPoint();
  LastBitmapPos = ImgView->ControlToBitmap(pos);
  const TMarkingTool* tool = FindTool(host_->ActiveTool());
  if (tool && tool->UndoKind() == TToolUndo::Stroke && !SpaceKeyDown()) BeginStrokeUndo();
  // A tool of the Whole kind records the layer at the press's first change.
  UndoPending = true;
  // Without a movement since the last event (a synthetic click) the press pans nothing.
  if (LastControlPos.isNull()) LastControlPos = pos;
  if (tool && host_->Brush()) tool->Press(*this, {pos, LastBitmapPos, e->button(), e->modifiers()});
  ToolMove(*this, e->buttons() | e->button(), e->modifiers(), pos);
}

void TMDIChild::ImgViewMouseMove(QMouseEvent* e) {
  if (!host_) return;
  ToolMove(*this, e->buttons(), e->modifiers(), e->position().toPoint());
}

void TMDIChild::ImgViewMouseUp(QMouseEvent* e) {
  if (!host_) return;
  const QPoint pos = e->position().toPoint();
  if (const TMarkingTool* tool = FindTool(host_->ActiveTool()))
    tool->Release(*this, {pos, ImgView->ControlToBitmap(pos), e->button(), e->modifiers()});
  EndStroke();
}
