// The marking tools: what the mouse does inside a document's picture view.
#include "document/CHILDWIN_Tools.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>

#include "document/Brushes.h"
#include "document/CHILDWIN.h"
#include "document/uFloodFill.h"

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

bool IsPaintTool(int tool) {
  return tool == TDocumentHost::ToolFreehand || tool == TDocumentHost::ToolErase;
}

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

// The movement rules, shared by a press (which acts at once, so a click paints one dab)
// and every later movement.
static void ToolMove(TMDIChild& doc, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                     const QPoint& pos) {
  TDocumentHost* host = doc.Host();
  if (!host || !host->Brush()) return;
  if (!(buttons & Qt::LeftButton)) doc.LeftDown = false;
  if (!(buttons & Qt::RightButton)) doc.RightDown = false;

  const QPoint b = doc.ImgView->ControlToBitmap(pos);
  host->ShowImageInfo(b.x(), b.y(), doc.Picture());

  const int tool = host->ActiveTool();
  const bool space = SpaceKeyDown();
  TShapeBrush& brush = *host->Brush();

  if (!doc.LeftDown && !doc.RightDown && !space && IsPaintTool(tool))
    doc.ShowBrushOutline(b.x(), b.y());
  else
    doc.HideBrushOutline();

  if (doc.LeftDown && (tool == TDocumentHost::ToolHand || space)) {
    // The picture follows the pointer.
    QScrollBar* h = doc.ImgView->horizontalScrollBar();
    QScrollBar* v = doc.ImgView->verticalScrollBar();
    h->setValue(h->value() + doc.LastControlPos.x() - pos.x());
    v->setValue(v->value() + doc.LastControlPos.y() - pos.y());
  } else if ((doc.LeftDown || doc.RightDown) && IsPaintTool(tool)) {
    TColor32 color = doc.LeftDown ? host->Foreground() : host->Background();
    if (tool == TDocumentHost::ToolErase) {
      color = EraseMarker;
      brush.SetMode(ModeErase);
    } else {
      brush.SetMode(ModePaint);
    }
    brush.Line(doc.LastBitmapPos.x(), doc.LastBitmapPos.y(), b.x(), b.y(), doc.Marks(), color);
    doc.TouchMarks(DabsRect(doc.LastBitmapPos, b, brush.Size));
    doc.MarksLayer->Changed(StrokeRect(doc.LastBitmapPos, b, brush.Size));
    doc.LastBitmapPos = b;
    doc.MarksUnsaved = true;
    doc.SetModified(true);
  } else if ((doc.LeftDown || doc.RightDown) && tool == TDocumentHost::ToolColorReplacer) {
    TBitmap32& marks = doc.Marks();
    const TColor32 p = marks.PixelS(b.x(), b.y());
    if (p != NoMarkColor) {
      const TColor32 fill = doc.LeftDown ? host->Foreground() : host->Background();
      if (doc.UndoPending) {
        doc.RecordUndo();
        doc.UndoPending = false;
      }
      if (mods & Qt::ControlModifier)
        ReplaceColorEverywhere(fill, p, marks);
      else if (p != fill)
        FloodFill(marks, b.x(), b.y(), p, fill, fmBackground);
      doc.SetModified(true);
      doc.MarksLayer->Changed();
    }
    doc.LastBitmapPos = b;
  } else if (tool == TDocumentHost::ToolEyedrop) {
    const TColor32 c = ViewPixel(*doc.ImgView, pos);
    if (doc.LeftDown) host->SetForegroundColor(c);
    if (doc.RightDown) host->SetBackgroundColor(c);
    host->ShowColorHintAt(doc.ImgView->viewport()->mapToGlobal(pos), c);
  }
  doc.LastControlPos = pos;
}

void TMDIChild::ImgViewMouseDown(QMouseEvent* e) {
  if (!host_) return;
  TrackSpaceKey();
  if (e->button() == Qt::LeftButton) LeftDown = true;
  if (e->button() == Qt::RightButton) RightDown = true;
  const QPoint pos = e->position().toPoint();
  LastBitmapPos = ImgView->ControlToBitmap(pos);
  const int tool = host_->ActiveTool();
  if (tool != TDocumentHost::ToolColorReplacer && tool != TDocumentHost::ToolHand &&
      !SpaceKeyDown())
    BeginStrokeUndo();
  UndoPending = true;
  // Without a movement since the last event (a synthetic click) the press pans nothing.
  if (LastControlPos.isNull()) LastControlPos = pos;
  ToolMove(*this, e->buttons() | e->button(), e->modifiers(), pos);
}

void TMDIChild::ImgViewMouseMove(QMouseEvent* e) {
  if (!host_) return;
  ToolMove(*this, e->buttons(), e->modifiers(), e->position().toPoint());
}

void TMDIChild::ImgViewMouseUp(QMouseEvent* e) {
  if (!host_) return;
  const QPoint b = ImgView->ControlToBitmap(e->position().toPoint());
  if (host_->ActiveTool() == TDocumentHost::ToolZoom) {
    if (e->button() == Qt::LeftButton && LeftDown)
      ZoomIn();
    else if (e->button() == Qt::RightButton && RightDown)
      ZoomOut();
    ImgView->ScrollToCenter(b.x(), b.y());
  }
  EndStroke();
}
