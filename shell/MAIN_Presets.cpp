// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour presets tool window: the tree, its popup, the mouse picking, the commands,
// drag and drop, and colors.ini at start-up and at every close request.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <memory>

#include "dialogs/hint.h"
#include "dialogs/uNameDialog.h"
#include "platform/ConfigPaths.h"
#include "platform/Cursors.h"
#include "shell/Color32TreeView.h"
#include "shell/ColorPresets.h"
#include "shell/MAIN.h"

namespace {

// The set put into a settings folder that has no colors.ini yet.
struct TDefaultCategory {
  // The untranslated text. QT_TRANSLATE_NOOP only marks it for the translation tools;
  // DefaultPresets looks it up at run time, as a static table is filled before a translator can be
  // installed.
  const char* Name;
  // Red, green and blue from 0 to 255; DefaultPresets narrows them to bytes. The list does not own
  // its elements: they live as long as the static table below, so this struct suits static tables
  // only.
  std::initializer_list<std::array<int, 3>> Colors;
};
const TDefaultCategory kDefaultPresets[] = {
    {QT_TRANSLATE_NOOP("ColorPresets", "Кожа"),
     {{{255, 224, 196}}, {{241, 194, 160}}, {{224, 172, 132}}, {{198, 134, 96}}, {{141, 85, 54}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Губы"), {{{196, 102, 98}}, {{164, 74, 78}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Волосы"),
     {{{40, 30, 22}}, {{96, 62, 36}}, {{150, 104, 60}}, {{214, 184, 124}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Небо"),
     {{{170, 205, 240}}, {{120, 170, 225}}, {{70, 120, 190}}, {{244, 196, 150}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Листва"),
     {{{150, 178, 86}}, {{96, 140, 60}}, {{58, 100, 42}}, {{36, 70, 30}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Дерево"),
     {{{186, 136, 86}}, {{150, 100, 60}}, {{112, 74, 42}}, {{80, 52, 32}}}},
    {QT_TRANSLATE_NOOP("ColorPresets", "Вода"), {{{80, 140, 170}}, {{44, 96, 124}}}},
};

// Builds two levels, categories with colours as leaves. The colours are stored as text from
// ColorToPresetText, the same form that AddColorPreset gives a new node.
TPresetTree DefaultPresets() {
  TPresetTree tree;
  for (const TDefaultCategory& cat : kDefaultPresets) {
    TPresetNode node{QCoreApplication::translate("ColorPresets", cat.Name).toStdString(), {}};
    for (const auto& c : cat.Colors)
      node.Children.push_back(
          {ColorToPresetText(Color32(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]))),
           {}});
    tree.push_back(std::move(node));
  }
  return tree;
}

// A null parent means the top level. Each item is put into the tree before its children are added,
// and from then on the tree owns it.
void AddNodes(const TPresetTree& nodes, QTreeWidgetItem* parent, QTreeWidget* tree) {
  for (const TPresetNode& n : nodes) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(n.Text)));
    if (parent)
      parent->addChild(item);
    else
      tree->addTopLevelItem(item);
    AddNodes(n.Children, item, tree);
  }
}

// The reverse of AddNodes. Only the text is carried over, so the expansion of the nodes is not
// saved to colors.ini.
TPresetNode NodeOf(const QTreeWidgetItem* item) {
  TPresetNode n{item->text(0).toStdString(), {}};
  for (int i = 0; i < item->childCount(); ++i) n.Children.push_back(NodeOf(item->child(i)));
  return n;
}

// The item must already be in the tree: setExpanded has no effect on one outside it.
void ExpandWithDescendants(QTreeWidgetItem* item) {
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) ExpandWithDescendants(item->child(i));
}

// The expansion of a node and its descendants, kept across taking it out of the tree.
void SaveExpansion(const QTreeWidgetItem* item, QList<bool>& out) {
  // The node comes first, then its children in order: an open category with two colours gives
  // true, false, false. RestoreExpansion reads the flags in the same order, so the subtree must
  // not change in between.
  out << item->isExpanded();
  for (int i = 0; i < item->childCount(); ++i) SaveExpansion(item->child(i), out);
}
// The position is shared by reference through the recursion, so that each node takes the next
// flag. The caller starts it at 0.
void RestoreExpansion(QTreeWidgetItem* item, const QList<bool>& in, qsizetype& at) {
  if (at < in.size()) item->setExpanded(in[at++]);
  for (int i = 0; i < item->childCount(); ++i) RestoreExpansion(item->child(i), in, at);
}

// The root counts as part of its own subtree. A null item, the top level, is in none.
bool IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* root) {
  for (; item; item = item->parent())
    if (item == root) return true;
  return false;
}

// A name as typed: leading tabs and spaces would read back from colors.ini as levels, and
// a line break would split the line.
QString CleanName(QString name) {
  // A tab, a space and "Sky" become "Sky", while spaces at the end stay. A name of nothing but
  // blanks comes back empty.
  name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  qsizetype i = 0;
  while (i < name.size() && (name[i] == QLatin1Char(' ') || name[i] == QLatin1Char('\t'))) ++i;
  return name.mid(i);
}

QString Title() {
  return QApplication::applicationName();
}

}  // namespace

QWidget* TMainForm::CreatePresetsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlColorPresets"));
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  tvColor = new TColor32TreeView(panel);
  tvColor->setAccessibleName(tr("Предустановки цвета"));
  tvColor->setAccessibleDescription(
      tr("Цвета по категориям; Enter делает выбранный цвет цветом переднего плана"));
  layout->addWidget(tvColor);

  pmCTV = new QMenu(this);
  pmCTV->setObjectName(QStringLiteral("pmCTV"));
  // The menu shares the program's actions, so they must have been created before this panel.
  pmCTV->addActions({ExpandAll, CollapseAll});
  pmCTV->addSeparator();
  pmCTV->addActions({AddForeground, AddBackground});
  pmCTV->addSeparator();
  pmCTV->addActions({NewCategory, EditCategory, DeleteSelected});

  tmrAutoScroll = new QTimer(this);
  tmrAutoScroll->setObjectName(QStringLiteral("tmrAutoScroll"));
  tmrAutoScroll->setInterval(70);
  connect(tmrAutoScroll, &QTimer::timeout, this, &TMainForm::tmrAutoScrollTimer);

  connect(tvColor, &TColor32TreeView::MouseDown, this, &TMainForm::tvColorMouseDown);
  connect(tvColor, &TColor32TreeView::MouseMove, this, &TMainForm::tvColorMouseMove);
  connect(tvColor, &TColor32TreeView::MouseUp, this, &TMainForm::tvColorMouseUp);
  connect(tvColor, &TColor32TreeView::MouseLeave, this, &TMainForm::tvColorMouseLeave);
  connect(tvColor, &TColor32TreeView::DragOver, this, &TMainForm::tvColorDragOver);
  connect(tvColor, &TColor32TreeView::DragDrop, this, &TMainForm::tvColorDragDrop);
  // This also clears the hint and the cursor, which would otherwise stay as they were when the
  // drag began.
  connect(tvColor, &TColor32TreeView::DragEnded, this, [this] {
    // The release that ends a drag never reaches the tree: nothing is picked by it.
    LeftHeld = false;
    RightHeld = false;
    tvColorMouseLeave();
  });
  connect(tvColor, &TColor32TreeView::DeleteKey, this, &TMainForm::DeleteSelectedExecute);
  // The key renames the current node, whereas the popup's command goes by the last mouse press.
  connect(tvColor, &TColor32TreeView::RenameKey, this, [this] {
    if (QTreeWidgetItem* item = tvColor->currentItem()) RenameColorPreset(item);
  });
  connect(tvColor, &TColor32TreeView::EnterKey, this, [this] {
    QTreeWidgetItem* item = tvColor->currentItem();
    if (!item) return;
    if (TColor32TreeView::IsCategory(item))
      item->setExpanded(!item->isExpanded());
    else
      SetForegroundColor(TColor32TreeView::NodeColor(item));
  });
  connect(tvColor, &TColor32TreeView::MenuKey, this, [this] {
    QTreeWidgetItem* item = tvColor->currentItem();
    // Without a current node a one-pixel rectangle in the corner stands in, so the menu still
    // opens, at the tree's upper left.
    const QRect row = item ? tvColor->RowRect(item) : QRect(0, 0, 1, 1);
    // Rename acts on the node at the last press: here the current one.
    tvMouseDown_ = row.center();
    pmCTV->popup(tvColor->viewport()->mapToGlobal(QPoint(row.left() + 16, row.bottom())));
  });
  connect(this, &TMainForm::aboutToWritePresets, this, &TMainForm::SaveColorPresets);
  return panel;
}

// -- colors.ini ----------------------------------------------------------------------------

void TMainForm::LoadColorPresets() {
  const QString path = ColorsFilePath();
  // Only a missing file is filled with the default set; an existing one is left for
  // StartColorPresetsFile to read, even if it holds nothing.
  if (!QFileInfo::exists(path)) {
    // A first start gets the shipped set; when it cannot be written, the missing file is
    // reported below as any other.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
      SaveColorPresetsFile(path.toStdString(), DefaultPresets());
    } catch (const std::exception&) {
    }
  }
  tvColor->clear();
  const TPresetsStart r = StartColorPresetsFile(path.toStdString());
  // Decides for the whole session whether SaveColorPresets may write. It has to be set before the
  // first save, or a file that could not be backed up might be overwritten.
  presetsWritable_ = r.Writable;
  // The nodes are shown even when there is an error to report, so what could be read is there
  // behind the message.
  AddNodes(r.Nodes, nullptr, tvColor);
  tvColor->collapseAll();
  if (r.Error.empty()) return;
  QString text = QString::fromStdString(r.Error);
  // Either the original was kept aside and its place is named, or that failed and the user learns
  // that changes will not be saved. With neither text set, the error stands alone.
  if (!r.Backup.empty())
    text += QStringLiteral("\n\n") +
            tr("Исходный файл сохранён без изменений как %1.")
                .arg(QDir::toNativeSeparators(QString::fromStdString(r.Backup)));
  else if (!r.BackupError.empty())
    text += QStringLiteral("\n\n") + QString::fromStdString(r.BackupError) +
            QStringLiteral("\n\n") +
            tr("Файл останется как есть: изменения предустановок цвета в этом сеансе не будут "
               "записаны.");
  // A file in the 8-bit encoding has lost nothing in the tree.
  if (r.Recoded)
    QMessageBox::warning(this, Title(), text);
  else
    QMessageBox::critical(this, Title(), text);
}

void TMainForm::SaveColorPresets() {
  // A file not read whole whose original could not be kept aside stays as it is.
  if (!presetsWritable_) return;
  // The tree itself holds the data while the program runs; the nodes are built afresh from it for
  // each save.
  TPresetTree nodes;
  for (int i = 0; i < tvColor->topLevelItemCount(); ++i)
    nodes.push_back(NodeOf(tvColor->topLevelItem(i)));
  try {
    const QString path = ColorsFilePath();
    // The folder may have gone since start-up, so it is made again before the file is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveColorPresetsFile(path.toStdString(), nodes);
  } catch (const std::exception&) {
    // The presets are written at every close request; a failure must not keep the
    // program from closing.
  }
}

// -- Mouse -------------------------------------------------------------------------------

void TMainForm::tvColorMouseDown(Qt::MouseButton button, QPoint pos) {
  // Noted before any of the returns below, because EditCategoryExecute looks for its node at this
  // point, also after a right press on a category.
  tvMouseDown_ = pos;
  QTreeWidgetItem* item = tvColor->itemAt(pos);
  const bool category = item && TColor32TreeView::IsCategory(item);
  // A press on the expand box only opens or closes the category. It returns before LeftHeld is
  // set, so that its release picks no colour.
  if (category && button == Qt::LeftButton && tvColor->IsOnExpandBox(pos.x(), pos.y())) {
    item->setExpanded(!item->isExpanded());
    tvColor->viewport()->update();
    return;
  }
  // The popup opens on the release, in tvColorMouseUp, and no colour is to be taken by this
  // button.
  if (category && button == Qt::RightButton) return;
  // The palette's chart uses the same two flags, so each press must end with them cleared.
  if (button == Qt::LeftButton) LeftHeld = true;
  if (button == Qt::RightButton) RightHeld = true;
  // Shows the hint and the cursor at once, without waiting for the pointer to move.
  tvColorMouseMove(pos);
}

// Moving only shows the colour under the pointer and takes none; tvColorMouseUp does that.
void TMainForm::tvColorMouseMove(QPoint pos) {
  QTreeWidgetItem* item = tvColor->itemAt(pos);
  if (!item || TColor32TreeView::IsCategory(item)) {
    if (ColorHint && ColorHint->isVisible()) ColorHint->hide();
    tvColor->viewport()->unsetCursor();
    return;
  }
  if (ColorHint && !ColorHint->isVisible()) {
    ColorHint->show();
    // A floating tool window would otherwise keep the keys from the main window.
    activateWindow();
  }
  tvColor->viewport()->setCursor(ToolCursor(crEyedrop));
  if (ColorHint) {
    const QPoint screen = tvColor->viewport()->mapToGlobal(pos);
    ColorHint->ShowColorAt(screen.x(), screen.y(), TColor32TreeView::NodeColor(item));
  }
}

// A colour is taken only if its button's flag was set by a press. That press may have been
// elsewhere: pressing on a category's name and letting go on a colour takes that colour.
void TMainForm::tvColorMouseUp(Qt::MouseButton button, QPoint pos) {
  QTreeWidgetItem* item = tvColor->itemAt(pos);
  if ((!item || TColor32TreeView::IsCategory(item)) && button == Qt::RightButton) {
    pmCTV->popup(tvColor->viewport()->mapToGlobal(pos));
  } else if (item && !TColor32TreeView::IsCategory(item)) {
    // The colour under the pointer at release is the one taken.
    const TColor32 c = TColor32TreeView::NodeColor(item);
    if (LeftHeld) SetForegroundColor(c);
    if (RightHeld) SetBackgroundColor(c);
  }
  // Cleared on each path, also after the popup, since popup returns at once and does not wait for
  // the menu to close.
  LeftHeld = false;
  RightHeld = false;
}

void TMainForm::tvColorMouseLeave() {
  if (ColorHint) ColorHint->hide();
  tvColor->viewport()->unsetCursor();
}

// -- Drag and drop -----------------------------------------------------------------------

void TMainForm::tvColorDragOver(QPoint pos) {
  // The bands at the upper and lower edge are 15 pixels deep: in a view 200 high, y from 0 to 14
  // scrolls up and y from 186 scrolls down. In a view too low for both, the upper one wins.
  const int height = tvColor->viewport()->height();
  if (pos.y() < 15) {
    autoScrollUp_ = true;
    tmrAutoScroll->start();
  } else if (height - pos.y() < 15) {
    autoScrollUp_ = false;
    tmrAutoScroll->start();
  } else {
    tmrAutoScroll->stop();
  }
}

void TMainForm::tmrAutoScrollTimer() {
  // No drag-over comes once the drag has ended near an edge, so the timer has to notice the end
  // and stop itself.
  if (!tvColor->Dragging()) {
    tmrAutoScroll->stop();
    return;
  }
  tvColor->verticalScrollBar()->triggerAction(autoScrollUp_ ? QAbstractSlider::SliderSingleStepSub
                                                            : QAbstractSlider::SliderSingleStepAdd);
}

// Moves the selected node in three steps: find the new place, take the node out, put it back in. A
// category stays at the top level or goes before another category, and a colour goes into a
// category or before another colour.
void TMainForm::tvColorDragDrop(QPoint pos) {
  QTreeWidgetItem* dragged = tvColor->selectedItems().value(0);
  if (!dragged) return;
  QTreeWidgetItem* target = tvColor->itemAt(pos);
  const bool draggedCategory = TColor32TreeView::IsCategory(dragged);
  // Where it goes: under parent (null for the top level), before `before` (null: at the end,
  // unless first).
  QTreeWidgetItem* parent = nullptr;
  QTreeWidgetItem* before = nullptr;
  bool first = false;
  // Below the last node, a category goes to the end of the top level and a colour to the end of
  // the last node's category. If that last node is a colour at the top level, its parent is null
  // and the dragged colour goes to the top level too.
  if (!target) {
    if (!draggedCategory) {
      QTreeWidgetItem* last = tvColor->LastNode();
      parent = TColor32TreeView::IsCategory(last) ? last : last->parent();
    }
  } else if (TColor32TreeView::IsCategory(target)) {
    // A category dropped on another goes in front of it; a colour becomes the first one inside.
    if (draggedCategory) {
      before = target;
    } else {
      parent = target;
      first = true;
    }
  } else {
    // A colour's category is its parent; a colour at the top level stands for itself.
    before = draggedCategory && target->parent() ? target->parent() : target;
  }
  if (before) parent = before->parent();
  // A node cannot go before itself or into its own subtree: taking it out would take the new place
  // along. This covers a category dropped on one of its own colours, where `before` is the
  // category itself.
  if (before == dragged || IsInSubtree(parent, dragged)) return;

  // The view forgets the expansion of a node that leaves it, so it is read while the node is still
  // in the tree.
  QList<bool> expansion;
  SaveExpansion(dragged, expansion);
  // Taking a node out does not delete it. Until it is inserted again nothing owns it, so there
  // must be no return in between.
  QTreeWidgetItem* oldParent = dragged->parent();
  if (oldParent)
    oldParent->removeChild(dragged);
  else
    tvColor->takeTopLevelItem(tvColor->indexOfTopLevelItem(dragged));
  auto count = [&] { return parent ? parent->childCount() : tvColor->topLevelItemCount(); };
  auto indexOf = [&](QTreeWidgetItem* i) {
    return parent ? parent->indexOfChild(i) : tvColor->indexOfTopLevelItem(i);
  };
  // The index is looked up only now, as the removal may have shifted it. With A, B and C, dragging
  // A onto C finds C at 1 after A is gone, which gives B, A, C.
  const int at = before ? indexOf(before) : first ? 0 : count();
  if (parent)
    parent->insertChild(at, dragged);
  else
    tvColor->insertTopLevelItem(at, dragged);
  qsizetype k = 0;
  RestoreExpansion(dragged, expansion, k);
  if (parent) parent->setExpanded(true);
  // Making it current also selects it, so the next command works on the node just moved.
  tvColor->setCurrentItem(dragged);
  tvColor->scrollToItem(dragged);
}

// -- Commands ----------------------------------------------------------------------------

void TMainForm::ExpandAllExecute() {
  tvColor->expandAll();
}

void TMainForm::CollapseAllExecute() {
  tvColor->collapseAll();
}

void TMainForm::AddForegroundExecute() {
  AddColorPreset(ForegroundColor);
}

void TMainForm::AddBackgroundExecute() {
  AddColorPreset(BackgroundColor);
}

void TMainForm::AddColorPreset(TColor32 color) {
  // The selected node shows where the colour goes, or the last node if none is selected. In an
  // empty tree nothing is added.
  QTreeWidgetItem* target = tvColor->selectedItems().value(0);
  if (!target) target = tvColor->LastNode();
  if (!target) return;
  QMessageBox::information(this, Title(), target->text(0));
  auto* node = new QTreeWidgetItem(QStringList(QString::fromStdString(ColorToPresetText(color))));
  // A selected colour stands for its category. One at the top level has no parent, so the new
  // colour joins it there.
  QTreeWidgetItem* category = TColor32TreeView::IsCategory(target) ? target : target->parent();
  if (category) {
    category->addChild(node);
    // Opened after the node is added, so that the new colour can be seen.
    ExpandWithDescendants(category);
  } else {
    tvColor->addTopLevelItem(node);
  }
  tvColor->scrollToItem(node);
}

// The name goes in as the text to edit and comes back cleaned. When the dialog is cancelled it is
// left untouched and the result is false.
bool TMainForm::AskName(QString& name) {
  TNameDialog* dialog = NameDialog;
  // Owns the dialog made here when there is no shared one, and deletes it on every return.
  std::unique_ptr<TNameDialog> own;
  if (!dialog) {
    own = std::make_unique<TNameDialog>(this);
    dialog = own.get();
  }
  dialog->edtName->setText(name);
  if (dialog->exec() != QDialog::Accepted) return false;
  name = CleanName(dialog->edtName->text());
  return true;
}

void TMainForm::NewCategoryExecute() {
  QString name;
  if (!AskName(name)) return;
  auto* item = new QTreeWidgetItem(QStringList(name));
  tvColor->addTopLevelItem(item);
  // The new category is where the next stored colour goes.
  tvColor->setCurrentItem(item);
  tvColor->scrollToItem(item);
}

void TMainForm::EditCategoryExecute() {
  // A press on empty space finds no node, and the command then does nothing.
  if (QTreeWidgetItem* item = tvColor->itemAt(tvMouseDown_)) RenameColorPreset(item);
}

void TMainForm::RenameColorPreset(QTreeWidgetItem* item) {
  QString name = item->text(0);
  if (AskName(name)) item->setText(0, name);
}

void TMainForm::DeleteSelectedExecute() {
  QTreeWidgetItem* item = tvColor->selectedItems().value(0);
  if (!item) return;
  // Only a category asks first, because its colours go with it; a single colour is deleted at
  // once. No is the default button, so a hasty Enter keeps the category.
  if (TColor32TreeView::IsCategory(item) &&
      QMessageBox::warning(this, Title(),
                           tr("All colors in \"%1\" will be deleted, continue?").arg(item->text(0)),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // The item's destructor takes it out of the tree and deletes its children too.
  delete item;
}
