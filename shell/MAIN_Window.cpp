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

void TMainForm::WindowFitToImageExecute() {
  if (TMDIChild* c = ActiveChild()) c->FitToImage();
}

void TMainForm::ShowHelpPage(const QString& file) {
  OpenHelpPage(this, file);
}

void TMainForm::TintavoHelpExecute() {
  ShowHelpPage(QString::fromLatin1(HelpPage(InterfaceLanguage())));
}
void TMainForm::TintavoHelpFrExecute() {
  ShowHelpPage(QStringLiteral("index_fr.html"));
}

void TMainForm::HelpAbout1Execute() {
  if (AboutBox) AboutBox->exec();
}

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
    connect(a, &QAction::triggered, this, [this, i] { MRUListClick(i); });
  }
}

void TMainForm::ListDocumentsIn(QMenu* windowMenu) {
  for (QAction* a : windowMenu->actions())
    if (a->property("documentEntry").toBool()) {
      windowMenu->removeAction(a);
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
    const QString caption = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(name)
                                  : QStringLiteral("%1 %2").arg(i + 1).arg(name);
    QAction* a = windowMenu->addAction(caption);
    a->setProperty("documentEntry", true);
    a->setObjectName(QStringLiteral("Document%1").arg(i + 1));
    a->setCheckable(true);
    a->setChecked(doc == active);
    a->setStatusTip(doc->FileName);
    connect(a, &QAction::triggered, this, [this, doc = QPointer<TMDIChild>(doc)] {
      if (!doc) return;
      if (doc->isMinimized()) doc->showNormal();
      MDIArea->setActiveSubWindow(doc);
    });
  }
}

void TMainForm::MRUListClick(int index) {
  if (index < 0 || index >= MRUList.Items().size()) return;
  const QString path = MRUList.Items()[index];
  MRUList.MoveToTop(index);
  OpenDocumentFile(path);
}
