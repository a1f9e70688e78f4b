// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/CHILDWIN.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "document/Brushes.h"
#include "document/CHILDWIN_Tools.h"
#include "document/CompareLayer.h"
#include "document/Tools.h"
#include "document/UndoRedo.h"
#include "platform/Cursors.h"

int DocumentCounter = 1;

int NextDocumentNumber() {
  return DocumentCounter++;
}

QString SaveNameFor(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? fileName.left(dot) : fileName;
}

QString DocumentCaption(const QString& docName, bool modified, float scale) {
  // Halves go to the even neighbour, as the rest of the program rounds.
  const long percent = std::lrint(double(scale) * 100.0);
  return docName + (modified ? QStringLiteral("*") : QString()) + QStringLiteral(" (") +
         QString::number(percent) + QStringLiteral("%)");
}

TMDIChild::TMDIChild(TDocumentHost* host, QWidget* parent) : QMdiSubWindow(parent), host_(host) {
  setObjectName(QStringLiteral("MDIChild"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("MDIChild"));
  if (host_) setWindowIcon(host_->DocumentIcon());
  ImgView = new TImgView32(this);
  ImgView->setObjectName(QStringLiteral("ImgView"));
  ImgView->setAccessibleName(tr("Изображение"));
  ImgView->setAccessibleDescription(
      tr("Изображение документа с разметкой: с ним работает "
         "выбранный инструмент"));
  setWidget(ImgView);
  ImgView->OnPaintStage = [this](QPainter& p, const QRect& area) { PaintStage(p, area); };
  // The window sees key events before the view does.
  ImgView->installEventFilter(this);
  ImgView->viewport()->installEventFilter(this);
  connect(ImgView, &TImgView32::MouseDown, this, &TMDIChild::ImgViewMouseDown);
  connect(ImgView, &TImgView32::MouseMove, this, &TMDIChild::ImgViewMouseMove);
  connect(ImgView, &TImgView32::MouseUp, this, &TMDIChild::ImgViewMouseUp);
  connect(ImgView, &TImgView32::MouseWheel, this, &TMDIChild::ImgViewMouseWheel);
  connect(ImgView, &TImgView32::MouseEnter, this, &TMDIChild::ImgViewMouseEnter);
  connect(ImgView, &TImgView32::MouseLeave, this, &TMDIChild::ImgViewMouseLeave);
  connect(ImgView, &TImgView32::Resized, this, &TMDIChild::ImgViewResize);
  connect(this, &QMdiSubWindow::aboutToActivate, this, &TMDIChild::FormActivate);
  // The frame's own menu shortcuts (Ctrl+F4 and the like) would clash with the main
  // window's commands.
  if (QMenu* menu = systemMenu())
    for (QAction* a : menu->actions()) a->setShortcut(QKeySequence());

  AddCompareLayer();
  MarksLayer = ImgView->AddLayer<TBitmapLayer>();
  WatchMarksLayer();
  OutlineLayer = ImgView->AddLayer<TBrushLayer>();
  OutlineLayer->SetVisible(false);
  // A linked window follows every zoom step and scroll of the other.
  for (QScrollBar* bar : {ImgView->horizontalScrollBar(), ImgView->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { emit ViewMoved(); });

  UndoRedo = std::make_unique<TUndoRedo>(host_ ? host_->MainThreadPost() : TPostToUiThread());
  UndoRedo->OnChange = [this](TUndoRedo&) { UpdateUndoCommands(); };
}

TMDIChild::~TMDIChild() {
  // The history goes first: a capture still on its way is discarded with it.
  UndoRedo.reset();
}

qint64 TMDIChild::TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TMDIChild::PaintStage(QPainter& p, const QRect& area) {
  const int cols = area.width() / 8 + 1;
  const int rows = area.height() / 8 + 1;
  const QColor grey = QColor::fromRgba(CheckerColors[1]);
  const QColor white = QColor::fromRgba(CheckerColors[0]);
  p.fillRect(area, white);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if ((c % 2) == (r % 2)) p.fillRect(area.left() + c * 8, area.top() + r * 8, 8, 8, grey);
}

void TMDIChild::LoadPicture(const TBitmap32* picture, const TBitmap32* marks) {
  if (picture) Picture().Assign(picture);
  ImgView->Changed();
  // As after a zoom step: caption, window size and zoom box follow.
  ImgView->SetScale(1.0);
  ZoomIndex = ZoomIndexOne;
  ZoomOut();
  ZoomIn();

  ImgView->ClearLayers();
  // The colours of the old picture are no longer its result.
  compareLayer_ = nullptr;
  split_ = -1;  // the divider starts in the middle of the new picture
  AddCompareLayer();
  MarksLayer = ImgView->AddLayer<TBitmapLayer>();
  MarksLayer->SetVisible(marksShown_);
  WatchMarksLayer();
  MarksLayer->Bitmap.SetSize(Picture().Width(), Picture().Height());
  if (marks) MarksLayer->Bitmap.Assign(marks);
  MarksLayer->Bitmap.DrawMode = TDrawMode::dmBlend;
  // Marks of another size keep their own size, anchored at the top-left corner.
  MarksLayer->SetLocation({0, 0, Marks().Width(), Marks().Height()});
  FitToImage();
  if (host_) host_->ShowImageInfo(-1, -1, Picture());
  OutlineLayer = ImgView->AddLayer<TBrushLayer>();
  OutlineLayer->SetVisible(false);
  ImgView->Changed();
  if (host_) host_->PictureChanged(*this);
}

void TMDIChild::WatchMarksLayer() {
  MarksLayer->OnChanged = [this](const TRect& area) {
    if (host_) host_->MarksChanged(*this, area);
  };
}

void TMDIChild::SetFileName(const QString& path) {
  FileName = path;
  const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
  SetDocName(path.mid(slash + 1));
  SuggestSaveName();
}

void TMDIChild::SetDocName(const QString& name) {
  DocName = name;
  UpdateCaption();
}

void TMDIChild::SetModified(bool flag) {
  Modified = flag;
  UpdateCaption();
}

void TMDIChild::UpdateCaption() {
  setWindowTitle(DocumentCaption(DocName, Modified, ZoomLevels[ZoomIndex]));
}

void TMDIChild::SuggestSaveName() {
  if (host_) host_->ProposeSaveName(SaveNameFor(FileName));
}

void TMDIChild::ZoomStepped() {
  ImgView->SetScale(ZoomLevels[ZoomIndex]);
  UpdateCaption();
  FitToImage(false);
  SyncZoomCombo();
  emit ViewMoved();
}

void TMDIChild::ZoomIn() {
  if (ZoomIndex < int(ZoomLevels.size()) - 1) ++ZoomIndex;
  ZoomStepped();
}

void TMDIChild::ZoomOut() {
  if (ZoomIndex > 0) --ZoomIndex;
  ZoomStepped();
}

void TMDIChild::SetZoom(float scale) {
  while (ZoomLevels[ZoomIndex] < scale && ZoomIndex < int(ZoomLevels.size()) - 1) ZoomIn();
  while (ZoomLevels[ZoomIndex] > scale && ZoomIndex > 0) ZoomOut();
}

void TMDIChild::SyncZoomCombo() {
  if (host_) host_->ZoomChanged(*this);
}

void TMDIChild::FitToImage() {
  FitToImage(true);
}

void TMDIChild::FitToImage(bool moveInside) {
  if (isMaximized()) return;
  fitted_ = true;
  const QSize client(int(std::lrint(Picture().Width() * double(ZoomLevels[ZoomIndex]))),
                     int(std::lrint(Picture().Height() * double(ZoomLevels[ZoomIndex]))));
  // The frame's share of the window stays; the client area takes the picture's size.
  const QSize frame = size() - (widget() ? widget()->size() : size());
  QSize full = client + frame;
  QPoint pos = geometry().topLeft();
  if (host_) {
    const QSize room = host_->FreeArea();
    if (moveInside) {
      // A window the area placed near its edge (or one moved partly out) comes in whole
      // rather than squeezed, with scroll bars where the picture is larger than the area.
      full = full.boundedTo(room);
      pos.setX(std::max(0, std::min(pos.x(), room.width() - full.width())));
      pos.setY(std::max(0, std::min(pos.y(), room.height() - full.height())));
    }
    if (pos.y() + full.height() > room.height()) full.setHeight(room.height() - pos.y());
    if (pos.x() + full.width() > room.width()) full.setWidth(room.width() - pos.x());
  }
  setGeometry(QRect(pos, full.expandedTo(minimumSizeHint().boundedTo(QSize(120, 60)))));
}

void TMDIChild::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  // The area puts back the window's old geometry after this event: fit once it has.
  if (e->type() == QEvent::WindowStateChange && !fitted_)
    QTimer::singleShot(0, this, [this] {
      if (!fitted_ && !Picture().Empty() && !isMaximized() && !isMinimized()) FitToImage(true);
    });
}

void TMDIChild::ClearMarks() {
  RecordUndo();
  Marks().Clear(NoMarkColor);
  MarksLayer->Changed();
}

void TMDIChild::SetToolCursor() {
  if (!host_) return;
  const TMarkingTool* tool = FindTool(host_->ActiveTool());
  ImgView->viewport()->setCursor(tool ? tool->Cursor() : QCursor(Qt::CrossCursor));
}

// -- Undo -------------------------------------------------------------------------------

// Without a host the history keeps its defaults: the limit it was made with, compression on.
bool TMDIChild::CompressUndo() const {
  return host_ ? host_->UndoCompression() : true;
}

void TMDIChild::ReadUndoLimit() {
  if (host_) UndoRedo->MaxSize = host_->MaxUndoMem();
}

void TMDIChild::RecordUndo() {
  MarksUnsaved = true;
  ReadUndoLimit();
  StartCapture(*UndoRedo, Marks(), CompressUndo());
  UpdateUndoCommands();
}

void TMDIChild::BeginStrokeUndo() {
  ReadUndoLimit();
  UndoRedo->BeginChange(Marks(), CompressUndo());
  UpdateUndoCommands();
}

void TMDIChild::TouchMarks(const TRect& area) {
  UndoRedo->Touch(area);
}

void TMDIChild::EndStroke() {
  LeftDown = false;
  RightDown = false;
  UndoRedo->EndChange();
  CloseStroke();
}

// A step waits for the captures on their way, so it always takes back the newest change; a
// stroke still being drawn ends first and is the one taken back.
void TMDIChild::UndoMarks() {
  EndStroke();
  TRect changed;
  if (UndoRedo->Undo(Marks(), CompressUndo(), &changed)) MarksRestored(changed);
  UpdateUndoCommands();
}

void TMDIChild::RedoMarks() {
  EndStroke();
  TRect changed;
  if (UndoRedo->Redo(Marks(), CompressUndo(), &changed)) MarksRestored(changed);
  UpdateUndoCommands();
}

void TMDIChild::MarksRestored(const TRect& changed) {
  MarksUnsaved = true;
  Marks().DrawMode = TDrawMode::dmBlend;
  const TRect whole{0, 0, Marks().Width(), Marks().Height()};
  if (changed == whole) {
    MarksLayer->SetLocation(whole);
    MarksLayer->Changed();
  } else {
    MarksLayer->Changed(changed);
  }
}

void TMDIChild::UpdateUndoCommands() {
  if (host_) host_->HistoryChanged(*this);
}

// -- Mouse ------------------------------------------------------------------------------

// The marking tools (ImgViewMouseDown, ImgViewMouseMove, ImgViewMouseUp): CHILDWIN_Tools.cpp.

void TMDIChild::ShowBrushOutline(int bx, int by) {
  if (!OutlineLayer || !host_ || !host_->Brush()) return;
  const TShapeBrush& brush = *host_->Brush();
  const TBitmap32& dab = brush.Dab;
  // The silhouette follows the size and the shape; of the colour only whether it is clear.
  OutlineLayer->SetDab(dab, std::uint64_t(std::uint32_t(brush.Size)) << 2 |
                                std::uint64_t(brush.Shape == ShapeSquare) << 1 |
                                std::uint64_t(brush.Color != 0));
  const int left = bx - dab.Width() / 2, top = by - dab.Height() / 2;
  OutlineLayer->SetLocation({left, top, left + dab.Width(), top + dab.Height()});
  OutlineLayer->SetVisible(true);
}

void TMDIChild::HideBrushOutline() {
  if (OutlineLayer) OutlineLayer->SetVisible(false);
}

void TMDIChild::WheelAt(const QPoint& viewPos, int delta, qint64 tick) {
  const QPoint p = ImgView->ControlToBitmap(viewPos);
  if (tick - LastWheelTick > 15) {
    if (delta > 0)
      ZoomIn();
    else
      ZoomOut();
    ImgView->ScrollToCenter(p.x(), p.y());
  }
  LastWheelTick = tick;
}

void TMDIChild::ImgViewMouseWheel(QWheelEvent* e) {
  // A sideways wheel or swipe is no zoom notch (it would count as "down").
  if (e->angleDelta().y() == 0 && e->angleDelta().x() != 0) return;
  WheelAt(e->position().toPoint(), e->angleDelta().y(), TickCount());
}

void TMDIChild::ImgViewMouseEnter() {
  if (!host_) return;
  if (const TMarkingTool* tool = FindTool(host_->ActiveTool()); tool && tool->ShowsColorHint()) {
    host_->ShowColorHint(true);
    ImgView->setFocus();
  }
}

void TMDIChild::ImgViewMouseLeave() {
  if (!host_) return;
  host_->ShowImageInfo(-1, -1, Picture());
  if (const TMarkingTool* tool = FindTool(host_->ActiveTool()); tool && tool->ShowsColorHint())
    host_->ShowColorHint(false);
  if (OutlineLayer) OutlineLayer->SetVisible(false);
}

void TMDIChild::ImgViewResize() {
  SyncZoomCombo();
}

// -- Form -------------------------------------------------------------------------------

void TMDIChild::FormActivate() {
  ImgView->setFocus();
  SuggestSaveName();
}

bool TMDIChild::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Space) {
      keyPressEvent(k);
      return true;
    }
    // The original, shown while its key is held.
    if (k->key() == Qt::Key_O && !(k->modifiers() & ~Qt::KeypadModifier) && CanCompare()) {
      if (!k->isAutoRepeat()) SetFlashing(true);
      return true;
    }
  } else if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_O && !k->isAutoRepeat()) SetFlashing(false);
    keyReleaseEvent(k);
  } else if (e->type() == QEvent::FocusOut && o == ImgView) {
    // A key released elsewhere is never seen here.
    SetFlashing(false);
  } else if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
              e->type() == QEvent::MouseButtonRelease) &&
             o == ImgView->viewport() && !activationPress_ && DividerMouse(e)) {
    return true;
  } else if (e->type() == QEvent::FocusIn && o == ImgView &&
             static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason &&
             !(mdiArea() && mdiArea()->activeSubWindow() == this)) {
    // The window system gives the focus on a press before the press itself is delivered:
    // this focus is what activates the window, and the press that brought it only does that.
    activationPress_ = true;
    QTimer::singleShot(0, this, [this] { activationPress_ = false; });
  } else if (e->type() == QEvent::MouseButtonPress && o == ImgView->viewport()) {
    if (host_) host_->DocumentPressed(*this);
    if (activationPress_) {
      activationPress_ = false;
      swallowRelease_ = true;
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonRelease && o == ImgView->viewport() &&
             swallowRelease_) {
    swallowRelease_ = false;
    return true;
  }
  // The view and its viewport are ours to watch, not the frame's.
  if (o == ImgView || o == ImgView->viewport()) return false;
  return QMdiSubWindow::eventFilter(o, e);
}

void TMDIChild::keyPressEvent(QKeyEvent* e) {
  // The Space key's hand is the key watcher's (SpaceKeyChanged), whichever widget has the
  // focus; here the key only stops.
  if (e->key() == Qt::Key_Space) {
    e->accept();
    return;
  }
  QMdiSubWindow::keyPressEvent(e);
}

void TMDIChild::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  SetToolCursor();
  if (SpaceKeyDown()) SpaceKeyChanged(true);
  QMdiSubWindow::keyReleaseEvent(e);
}

void TMDIChild::SpaceKeyChanged(bool down) {
  if (down) {
    ImgView->viewport()->setCursor(ToolCursor(crHand));
    HideBrushOutline();
  } else {
    SetToolCursor();
  }
}

void TMDIChild::closeEvent(QCloseEvent* e) {
  ImgViewMouseLeave();
  // A save that leaves the document modified (a picture file, without the marks) asks again.
  while (Modified && (!host_ || host_->ConfirmClose())) {
    const auto answer = QMessageBox::warning(
        this, QApplication::applicationName(),
        QStringLiteral("Save changes to \"") + DocName + QStringLiteral("\" before closing?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape) {
      e->ignore();
      return;
    }
    // Only a save that really completed lets the window go; a cancelled Save As dialog
    // or a failed write keeps the document and its changes.
    if (answer != QMessageBox::Yes) break;
    if (!(host_ && host_->SaveDocument(this))) {
      e->ignore();
      return;
    }
  }
  QMdiSubWindow::closeEvent(e);
}
