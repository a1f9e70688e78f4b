// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The before and after of the active document: the result in the view, the marks shown or
// hidden, the compare divider and a result window's view linked to its original's.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "document/CHILDWIN.h"
#include "shell/ColourView.h"
#include "shell/MAIN.h"

void TMainForm::CreateColourView() {
  ColourViewer = new TColourViewer([] { return OptColorizeRequest(true); }, this);
  // The status line says which stage the active document shows.
  connect(ColourViewer, &TColourViewer::Shown, this, [this](TMDIChild* doc) {
    if (doc != ActiveChild() || !StatusPanels[0]) return;
    QString text;
    if (!ColourViewer->Error(*doc).empty())
      text = tr("Цвет в окне: по уменьшенной копии; точный расчёт не удался");
    else if (ColourViewer->Stage(*doc) == TColourViewer::TStage::Exact)
      text = tr("Цвет в окне: точный результат, %1 мс")
                 .arg(qRound(ColourViewer->ExactMilliseconds(*doc)));
    else
      text = tr("Цвет в окне: по уменьшенной копии");
    StatusPanels[0]->setText(text);
  });
  // "Вид": after the tool windows' toggles.
  if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))) {
    view->addSeparator();
    view->addActions({ShowColour, ShowMarks, CompareView, LinkView});
  }
  SyncCompareCommands();
}

void TMainForm::SyncCompareCommands() {
  TMDIChild* doc = ActiveChild();
  if (doc)
    connect(doc, &TMDIChild::CompareStateChanged, this, &TMainForm::SyncCompareCommands,
            Qt::UniqueConnection);
  const struct {
    QAction* action;
    bool checked, enabled;
  } rows[] = {
      {ShowColour, doc && doc->ColourShown(), doc != nullptr},
      {ShowMarks, !doc || doc->MarksShown(), doc != nullptr},
      {CompareView, doc && doc->Comparing(), doc && doc->CanCompare()},
      {LinkView, doc && doc->Linked(), doc && doc->Original()},
  };
  for (const auto& r : rows) {
    if (!r.action) continue;
    QSignalBlocker block(r.action);
    r.action->setChecked(r.checked);
    r.action->setEnabled(r.enabled);
  }
}

void TMainForm::ShowColourExecute() {
  // The view's thread keeps the fast method's memory from now on, and Process borrows it:
  // one set of it, not two.
  if (ShowColour->isChecked() && fastMemory_) fastMemory_->Release();
  if (TMDIChild* doc = ActiveChild()) ColourViewer->SetShown(*doc, ShowColour->isChecked());
  SyncCompareCommands();
}

void TMainForm::ShowMarksExecute() {
  if (TMDIChild* doc = ActiveChild()) doc->SetMarksShown(ShowMarks->isChecked());
  SyncCompareCommands();
}

void TMainForm::CompareViewExecute() {
  if (TMDIChild* doc = ActiveChild()) doc->SetComparing(CompareView->isChecked());
  SyncCompareCommands();
}

void TMainForm::LinkViewExecute() {
  if (TMDIChild* doc = ActiveChild()) doc->SetLinked(LinkView->isChecked());
  SyncCompareCommands();
}
