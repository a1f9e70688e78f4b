// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The main window's actions, made from the command table (shell/Commands): each row is bound
// by its name to the main window's member and the handler its triggering runs.
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QShortcut>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/Commands.h"
#include "shell/MAIN.h"

namespace {

struct TCommandBinding {
  const char* Name;
  QAction* TMainForm::*Field;
  void (TMainForm::*Handler)();
};

#define CMD(f) #f, &TMainForm::f
const TCommandBinding kBindings[] = {
    {CMD(FileNew1), &TMainForm::FileNew1Execute},
    {CMD(FileOpen1), &TMainForm::FileOpen1Execute},
    {CMD(FileClose1), &TMainForm::FileClose1Execute},
    {CMD(FileSave1), &TMainForm::FileSave1Execute},
    {CMD(FileSaveAs1), &TMainForm::FileSaveAs1Execute},
    {CMD(FileExit1), &TMainForm::FileExit1Execute},
    {CMD(EditCut1), &TMainForm::EditCut1Execute},
    {CMD(WindowCascade1), &TMainForm::WindowCascade1Execute},
    {CMD(WindowTileHorizontal1), &TMainForm::WindowTileHorizontal1Execute},
    {CMD(WindowTileVertical1), &TMainForm::WindowTileVertical1Execute},
    {CMD(WindowMinimizeAll1), &TMainForm::WindowMinimizeAll1Execute},
    {CMD(WindowArrangeAll1), &TMainForm::WindowArrangeAll1Execute},
    {CMD(HelpAbout1), &TMainForm::HelpAbout1Execute},
    {CMD(Freehand), &TMainForm::ZoomExecute},
    {CMD(Zoom), &TMainForm::ZoomExecute},
    {CMD(Process), &TMainForm::ProcessExecute},
    {CMD(Erase), &TMainForm::ZoomExecute},
    {CMD(Eyedrop), &TMainForm::ZoomExecute},
    {CMD(FileImport), &TMainForm::FileImportExecute},
    {CMD(toCircle), &TMainForm::edtBrushSizeChange},
    {CMD(toSquare), &TMainForm::edtBrushSizeChange},
    {CMD(EditPaste1), &TMainForm::EditPaste1Execute},
    {CMD(EditCopy1), &TMainForm::EditCopy1Execute},
    {CMD(EditUndo), &TMainForm::EditUndoExecute},
    {CMD(EditRedo), &TMainForm::EditRedoExecute},
    {CMD(EditClear), &TMainForm::EditClearExecute},
    {CMD(WindowFitToImage), &TMainForm::WindowFitToImageExecute},
    {CMD(CollapseAll), &TMainForm::CollapseAllExecute},
    {CMD(ExpandAll), &TMainForm::ExpandAllExecute},
    {CMD(AddBackground), &TMainForm::AddBackgroundExecute},
    {CMD(AddForeground), &TMainForm::AddForegroundExecute},
    {CMD(NewCategory), &TMainForm::NewCategoryExecute},
    {CMD(EditCategory), &TMainForm::EditCategoryExecute},
    {CMD(DeleteSelected), &TMainForm::DeleteSelectedExecute},
    {CMD(ColorReplacer), &TMainForm::ZoomExecute},
    {CMD(Options), &TMainForm::OptionsExecute},
    {CMD(TintavoHelp), &TMainForm::TintavoHelpExecute},
    {CMD(TintavoHelpFr), &TMainForm::TintavoHelpFrExecute},
    {CMD(Hand), &TMainForm::ZoomExecute},
    {CMD(CopyStrokes), &TMainForm::CopyStrokesExecute},
    {CMD(PasteStrokes), &TMainForm::PasteStrokesExecute},
    {CMD(FilePrint), &TMainForm::FilePrintExecute},
    {CMD(ShowColour), &TMainForm::ShowColourExecute},
    {CMD(ShowMarks), &TMainForm::ShowMarksExecute},
    {CMD(CompareView), &TMainForm::CompareViewExecute},
    {CMD(LinkView), &TMainForm::LinkViewExecute},
};
#undef CMD

const TCommandBinding& BindingOf(const TCommand& row) {
  for (const TCommandBinding& b : kBindings)
    if (std::string_view(b.Name) == row.Name) return b;
  throw std::logic_error(std::string("Command without a binding: ") + row.Name);
}

// A hint "short|long": the short part is the tooltip, the long part the status text;
// a hint without a bar serves as both.
void ApplyHint(QAction* a, const QString& hint) {
  if (hint.isEmpty()) {
    a->setToolTip(a->text().remove(QLatin1Char('&')));
    return;
  }
  const int bar = hint.indexOf(QLatin1Char('|'));
  a->setToolTip(bar < 0 ? hint : hint.left(bar));
  a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

void TMainForm::CreateActions() {
  ToolGroup = new QActionGroup(this);
  ToolGroup->setObjectName(QStringLiteral("ToolGroup"));
  ShapeGroup = new QActionGroup(this);
  ShapeGroup->setObjectName(QStringLiteral("ShapeGroup"));
  if (std::size(kBindings) != CommandTable().size())
    throw std::logic_error("A command binding without a row in the command table");
  for (const TCommand& row : CommandTable()) {
    const TCommandBinding& binding = BindingOf(row);
    auto* a = new QAction(tr(row.Caption.Text, row.Caption.Disambiguation), this);
    a->setObjectName(QString::fromLatin1(row.Name));
    a->setProperty("category", QString::fromLatin1(row.Category));
    a->setProperty("imageIndex", row.Image);
    // UpdateCommandStates enables the commands that need something by it.
    a->setProperty("needs", row.Needs);
    QList<QKeySequence> keys;
    if (row.Shortcut[0]) keys << QKeySequence(QString::fromLatin1(row.Shortcut));
    if (row.MoreShortcuts[0])
      keys << QKeySequence::listFromString(QString::fromLatin1(row.MoreShortcuts));
    a->setShortcuts(keys);
    // Hidden commands keep their shortcuts: they live on the window itself.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    if (row.Image >= 0) a->setIcon(CommandIcon(row.Image));
    ApplyHint(a, row.Hint[0] ? tr(row.Hint) : QString());
    if (row.Group) {
      a->setCheckable(true);
      a->setChecked(row.Checked);
      if (row.Group != 3) (row.Group == 1 ? ToolGroup : ShapeGroup)->addAction(a);
    }
    a->setVisible(!row.Hidden);
    a->setEnabled(!row.Disabled);
    if (binding.Handler) connect(a, &QAction::triggered, this, binding.Handler);
    this->*(binding.Field) = a;
  }
  // Redo also answers Ctrl+Y, the key many users try first; menus show Ctrl+Shift+Z.
  EditRedo->setShortcuts({EditRedo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y"))});
  // An invisible action neither takes its shortcut nor counts as enabled; the hidden New
  // command keeps Ctrl+N through a shortcut of the window that runs its handler.
  auto* newShortcut = new QShortcut(FileNew1->shortcut(), this);
  newShortcut->setObjectName(QStringLiteral("FileNew1Shortcut"));
  connect(newShortcut, &QShortcut::activated, this, &TMainForm::FileNew1Execute);
}
