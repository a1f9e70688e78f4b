// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Window arrangement, the Window menu's list of documents, recent files, help and about.
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

#include "dialogs/HelpPage.h"
#include "dialogs/about.h"
#include "document/CHILDWIN.h"
#include "platform/Translations.h"
#include "shell/MAIN.h"

namespace {

// Arranging moves windows from under the pointer: the panel then shows the active one.
void ShowActiveImageInfo(TMainForm& w) {
  // With no active document the panel is left as it stands.
  if (TMDIChild* c = w.ActiveChild()) w.ShowImageInfo(-1, -1, c->Picture());
}

}  // namespace

void TMainForm::WindowCascade1Execute() {
  MDIArea->cascadeSubWindows();
  ShowActiveImageInfo(*this);
}

// The windows are stacked in the order Children() gives, each placed directly below the one
// before.
void TMainForm::WindowTileHorizontal1Execute() {
  // One above the other, each the full width of the area.
  if (const auto list = Children(); !list.isEmpty()) {
    const QSize area = MDIArea->viewport()->size();
    // The empty list is ruled out above, so this never divides by zero. The division rounds down:
    // an area 1000 high with 3 windows gives 333 each, tops at 0, 333 and 666, and one spare row
    // at the bottom.
    const int h = area.height() / int(list.size());
    int y = 0;
    for (TMDIChild* c : list) {
      // A minimised or maximised window leaves that state first, so that the geometry set next
      // applies to its normal form.
      c->showNormal();
      c->setGeometry(0, y, area.width(), h);
      y += h;
    }
  }
  ShowActiveImageInfo(*this);
}

// The same scheme turned sideways: side by side, each the full height of the area, with the width
// shared out and rounded down.
void TMainForm::WindowTileVertical1Execute() {
  if (const auto list = Children(); !list.isEmpty()) {
    const QSize area = MDIArea->viewport()->size();
    const int w = area.width() / int(list.size());
    int x = 0;
    for (TMDIChild* c : list) {
      c->showNormal();
      c->setGeometry(x, 0, w, area.height());
      x += w;
    }
  }
  ShowActiveImageInfo(*this);
}

void TMainForm::WindowMinimizeAll1Execute() {
  for (TMDIChild* c : Children()) c->showMinimized();
}

void TMainForm::WindowArrangeAll1Execute() {
  // Minimised windows line up along the bottom edge of the area.
  const QSize area = MDIArea->viewport()->size();
  // x is where the next window starts; y is the bottom edge of the current row, not its top.
  int x = 0, y = area.height();
  for (TMDIChild* c : Children()) {
    if (!c->isMinimized()) continue;
    const QSize s = c->size();
    // A window that would cross the right edge starts a new row above. In an area 500 wide,
    // windows of 200 land at 0 and 200, and the third wraps, as 400 + 200 > 500. Testing x > 0
    // keeps a window wider than the whole area from wrapping out of a row that is still empty.
    if (x > 0 && x + s.width() > area.width()) {
      x = 0;
      y -= s.height();
    }
    c->move(x, y - s.height());
    x += s.width();
  }
}

void TMainForm::WindowFitToImageExecute() {
  if (TMDIChild* c = ActiveChild()) c->FitToImage();
}

void TMainForm::ShowHelpPage(const QString& file) {
  OpenHelpPage(this, file);
}

void TMainForm::TintavoHelpExecute() {
  ShowHelpPage(QString::fromLatin1(HelpPage(InterfaceLanguage())));
}
// Opens the French page whatever the interface language is.
void TMainForm::TintavoHelpFrExecute() {
  ShowHelpPage(QStringLiteral("index_fr.html"));
}

void TMainForm::HelpAbout1Execute() {
  if (AboutBox) AboutBox->exec();
}

// The limit is read from the options as the submenu opens, so that a changed option cuts the list
// before the entries are rebuilt from it.
void TMainForm::TBSubmenuItem1Popup() {
  MRUList.SetLimit(OptMRUCount());
  RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
  TBSubmenuItem1->clear();
  const QStringList& items = MRUList.Items();
  for (int i = 0; i < items.size(); ++i) {
    QAction* a = TBSubmenuItem1->addAction(TMRUList::Caption(i, items[i]));
    a->setObjectName(QStringLiteral("MRU%1").arg(i + 1));
    a->setStatusTip(items[i]);
    // The action carries the position, not the path; MRUListClick checks it against the list as it
    // is at the click.
    connect(a, &QAction::triggered, this, [this, i] { MRUListClick(i); });
  }
}

void TMainForm::ListDocumentsIn(QMenu* windowMenu) {
  // Only entries marked by an earlier call go, so the menu's fixed commands stay. actions()
  // returns a copy of the list, which is why removing from the menu inside the loop does not
  // disturb it.
  for (QAction* a : windowMenu->actions())
    if (a->property("documentEntry").toBool()) {
      windowMenu->removeAction(a);
      // Deletion waits for the event loop, in case the action is still delivering its signal.
      a->deleteLater();
    }
  const QList<TMDIChild*> docs = Children();
  if (docs.isEmpty()) return;
  QAction* separator = windowMenu->addSeparator();
  separator->setProperty("documentEntry", true);
  TMDIChild* active = ActiveChild();
  for (int i = 0; i < docs.size(); ++i) {
    TMDIChild* doc = docs[i];
    QString name = doc->DocName;
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (doc->Modified) name += QLatin1Char('*');
    // The first nine get their digit as the access key. The name is filled in last, so that a %1
    // or %2 inside it is not taken for a placeholder.
    const QString caption = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(name)
                                  : QStringLiteral("%1 %2").arg(i + 1).arg(name);
    QAction* a = windowMenu->addAction(caption);
    a->setProperty("documentEntry", true);
    a->setObjectName(QStringLiteral("Document%1").arg(i + 1));
    a->setCheckable(true);
    a->setChecked(doc == active);
    a->setStatusTip(doc->FileName);
    // The document may be gone by the time the entry is clicked; the QPointer is then null and the
    // click does nothing.
    connect(a, &QAction::triggered, this, [this, doc = QPointer<TMDIChild>(doc)] {
      if (!doc) return;
      if (doc->isMinimized()) doc->showNormal();
      MDIArea->setActiveSubWindow(doc);
    });
  }
}

void TMainForm::MRUListClick(int index) {
  if (index < 0 || index >= MRUList.Items().size()) return;
  // The path is copied before the move, because the index then means another entry: with a, b, c
  // and index 2 the list becomes c, a, b, and position 2 holds b.
  const QString path = MRUList.Items()[index];
  MRUList.MoveToTop(index);
  OpenDocumentFile(path);
}
