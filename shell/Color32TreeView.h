// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour presets tree: draws stored colours as swatches and categories as bars with
// their own expand box, and hands mouse, drag and key events to its owner as signals.
#pragma once

#include <QImage>
#include <QTreeWidget>

#include "platform/gr32/GR32.h"

class TColor32TreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TColor32TreeView(QWidget* parent = nullptr);
  ~TColor32TreeView() override;

  // The last node of the whole tree in display order, expanded or not; null when empty.
  QTreeWidgetItem* LastNode() const;
  // True when the node at (X, Y) is a category and the point lies in its expand box: 2 to
  // 12 pixels right of and below the row's top-left corner.
  bool IsOnExpandBox(int X, int Y) const;
  // The row of a node across the whole width of the tree.
  QRect RowRect(const QTreeWidgetItem* item) const;
  static bool IsCategory(const QTreeWidgetItem* item);
  static TColor32 NodeColor(const QTreeWidgetItem* item);
  // Whether a drag started by the tree is running.
  bool Dragging() const { return dragging_; }
  // The node a drag hovers over, drawn as selected.
  void SetDropTarget(QTreeWidgetItem* item);
  // The 1 × 16 gradient behind category rows.
  const QImage& Background() const { return background_; }

 signals:
  void MouseDown(Qt::MouseButton button, QPoint pos);
  void MouseMove(QPoint pos);
  void MouseUp(Qt::MouseButton button, QPoint pos);
  void MouseLeave();
  void DragOver(QPoint pos);
  void DragDrop(QPoint pos);
  void DragEnded();
  // Keys on the selection: Delete, F2, Enter, and the menu key.
  void DeleteKey();
  void RenameKey();
  void EnterKey();
  void MenuKey();

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 public:
  // Type-ahead search is off: letters belong to the tool shortcuts.
  void keyboardSearch(const QString&) override {}
  // Raises MouseLeave; called when the pointer leaves the tree.
  virtual void DoMouseLeave() { emit MouseLeave(); }

 private:
  // Draws one row as the presets show it (a colour swatch or a category bar).
  void DrawNode(QPainter& p, const QTreeWidgetItem* item, const QRect& row, bool selected) const;
  QImage background_;
  QTreeWidgetItem* dropTarget_ = nullptr;
  bool dragging_ = false;
};
