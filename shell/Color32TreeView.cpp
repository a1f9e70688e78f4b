// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Color32TreeView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include "shell/ColorPresets.h"

namespace {

constexpr const char* kDragMime = "application/x-tintavo-preset";

// The gradient behind category rows, top to bottom.
constexpr unsigned char kBackground[16][3] = {
    {190, 184, 174}, {192, 186, 175}, {193, 187, 177}, {194, 189, 178},
    {195, 190, 180}, {197, 191, 181}, {198, 193, 183}, {199, 194, 185},
    {201, 196, 186}, {202, 197, 188}, {203, 198, 189}, {204, 200, 191},
    {206, 201, 192}, {207, 203, 194}, {208, 204, 195}, {210, 205, 197}};

// The font of category names: bold Tahoma, or the default sans where Tahoma is missing.
QFont CategoryFont(const QFont& base) {
  QFont f = base;
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
    f.setFamily(QStringLiteral("Tahoma"));
  f.setBold(true);
  return f;
}

// Rows tall enough for the 9 × 9 expand box and the bold name.
class TRowHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QFontMetrics bold(CategoryFont(option.font));
    return QSize(option.rect.width(), std::max(17, bold.height() + 3));
  }
};

// A rectangle by its corners, right and bottom exclusive, as a 1-pixel pen outlines it.
QRect Corners(int l, int t, int r, int b) {
  return QRect(l, t, r - l - 1, b - t - 1);
}

}  // namespace

TColor32TreeView::TColor32TreeView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("tvColor"));
  setColumnCount(1);
  setHeaderHidden(true);
  header()->setSectionResizeMode(QHeaderView::Stretch);
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setRootIsDecorated(false);
  setIndentation(15);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setItemDelegate(new TRowHeightDelegate(this));
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setAutoScroll(false);  // the owner scrolls while a drag nears an edge
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  setAllColumnsShowFocus(true);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  // The background in the button face by its role, so that it follows a palette that
  // changes later (a dark desktop); the rows draw their own colours.
  viewport()->setBackgroundRole(QPalette::Button);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);

  background_ = QImage(1, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    background_.setPixel(0, y, qRgb(kBackground[y][0], kBackground[y][1], kBackground[y][2]));
  // A collapse can leave rows below unpainted; repaint the whole control.
  connect(this, &QTreeWidget::itemCollapsed, viewport(), [this] { viewport()->update(); });
}

TColor32TreeView::~TColor32TreeView() = default;

bool TColor32TreeView::IsCategory(const QTreeWidgetItem* item) {
  return item && ::IsCategory(item->text(0).toStdString());
}

TColor32 TColor32TreeView::NodeColor(const QTreeWidgetItem* item) {
  return item ? PresetTextToColor(item->text(0).toStdString()) : clBlack32;
}

QTreeWidgetItem* TColor32TreeView::LastNode() const {
  if (topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* n = topLevelItem(topLevelItemCount() - 1);
  while (n->childCount() > 0) n = n->child(n->childCount() - 1);
  return n;
}

QRect TColor32TreeView::RowRect(const QTreeWidgetItem* item) const {
  const QRect r = visualItemRect(item);
  return QRect(0, r.top(), viewport()->width(), r.height());
}

bool TColor32TreeView::IsOnExpandBox(int X, int Y) const {
  const QTreeWidgetItem* item = itemAt(X, Y);
  if (!IsCategory(item)) return false;
  const QRect r = RowRect(item);
  const int dx = X - r.left(), dy = Y - r.top();
  return dx >= 2 && dx <= 12 && dy >= 2 && dy <= 12;
}

void TColor32TreeView::SetDropTarget(QTreeWidgetItem* item) {
  if (item == dropTarget_) return;
  dropTarget_ = item;
  viewport()->update();
}

void TColor32TreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QTreeWidgetItem* item = itemFromIndex(index);
  if (!item) return;
  const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
  DrawNode(*painter, item, row, item->isSelected() || item == dropTarget_);
}

void TColor32TreeView::DrawNode(QPainter& p, const QTreeWidgetItem* item, const QRect& row,
                                bool selected) const {
  const int L = row.left(), T = row.top(), Rt = row.left() + row.width(),
            B = row.top() + row.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  if (!IsCategory(item)) {
    const TColor32 c = NodeColor(item);
    p.setBrush(QColor(RedComponent(c), GreenComponent(c), BlueComponent(c)));
    p.setPen(Qt::black);
    p.drawRect(Corners(L + 1, T, Rt - 1, B - 1));
    if (selected) p.drawRect(Corners(L + 2, T + 1, Rt - 2, B - 2));
    p.restore();
    return;
  }
  const QColor pen = selected ? QColor(Qt::black) : QColor(128, 128, 128);
  p.setPen(pen);
  p.setBrush(Qt::white);
  p.drawRect(Corners(L, T, Rt, B));
  p.drawImage(QRect(L + 1, T + 1, Rt - L - 2, B - T - 2), background_);
  p.drawRect(Corners(L + 3, T + 3, L + 12, T + 12));
  p.setPen(Qt::black);
  // Line ends are exclusive, as the box's corners are.
  p.drawLine(L + 5, T + 7, L + 9, T + 7);
  if (!item->isExpanded()) p.drawLine(L + 7, T + 5, L + 7, T + 9);
  p.setFont(CategoryFont(font()));
  p.drawText(QRect(L + 16, T + 1, std::max(0, Rt - L - 17), B - T - 1),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text(0));
  p.restore();
}

void TColor32TreeView::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // A right press leaves the selection as it is (the popup acts on it), and the expand
  // box is the tree's own: neither goes to the item view.
  if (e->button() == Qt::RightButton) {
    e->accept();
  } else if (e->button() == Qt::LeftButton && IsOnExpandBox(pos.x(), pos.y())) {
    setCurrentItem(itemAt(pos));
    e->accept();
  } else {
    QTreeWidget::mousePressEvent(e);
  }
  emit MouseDown(e->button(), pos);
}

void TColor32TreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // The second click of a double click counts as a press of its own.
  if (e->button() == Qt::LeftButton && !IsOnExpandBox(pos.x(), pos.y())) {
    QTreeWidget::mouseDoubleClickEvent(e);
    emit MouseDown(e->button(), pos);
    return;
  }
  mousePressEvent(e);
}

void TColor32TreeView::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::RightButton)) QTreeWidget::mouseMoveEvent(e);
  emit MouseMove(e->position().toPoint());
}

void TColor32TreeView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::RightButton) QTreeWidget::mouseReleaseEvent(e);
  emit MouseUp(e->button(), e->position().toPoint());
}

bool TColor32TreeView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Leave) DoMouseLeave();
  return QTreeWidget::viewportEvent(e);
}

void TColor32TreeView::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() & ~(Qt::KeypadModifier)) {
    QTreeWidget::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Delete:
      emit DeleteKey();
      return;
    case Qt::Key_F2:
      emit RenameKey();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit EnterKey();
      return;
    default:
      QTreeWidget::keyPressEvent(e);
  }
}

void TColor32TreeView::contextMenuEvent(QContextMenuEvent* e) {
  // A right-button release opens the popup; only the keyboard's request is handled here.
  e->accept();
  if (e->reason() == QContextMenuEvent::Keyboard) emit MenuKey();
}

void TColor32TreeView::startDrag(Qt::DropActions) {
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->isSelected()) return;
  QPointer<TColor32TreeView> self(this);
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kDragMime), QByteArray());
  drag->setMimeData(mime);
  const QRect row = RowRect(item);
  drag->setPixmap(viewport()->grab(row));
  drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
  dragging_ = true;
  // No pointer moves reach the tree while dragging: the colour hint goes now.
  emit MouseLeave();
  // The drop handler does the move; Qt's own removal of the dragged rows must not run.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
  if (!self) return;
  dragging_ = false;
  SetDropTarget(nullptr);
  emit DragEnded();
}

void TColor32TreeView::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source() == this && e->mimeData()->hasFormat(QString::fromLatin1(kDragMime)))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TColor32TreeView::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() != this) {
    e->ignore();
    return;
  }
  const QPoint pos = e->position().toPoint();
  SetDropTarget(itemAt(pos));
  e->acceptProposedAction();
  emit DragOver(pos);
}

void TColor32TreeView::dragLeaveEvent(QDragLeaveEvent* e) {
  SetDropTarget(nullptr);
  e->accept();
}

void TColor32TreeView::dropEvent(QDropEvent* e) {
  SetDropTarget(nullptr);
  if (e->source() != this) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::MoveAction);
  e->accept();
  emit DragDrop(e->position().toPoint());
}

void TColor32TreeView::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  // Every row spans the whole width: a new width redraws them all.
  viewport()->update();
}
