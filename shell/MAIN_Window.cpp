// Window arrangement, recent files, help and about.
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QUrl>

#include "dialogs/about.h"
#include "document/CHILDWIN.h"
#include "platform/ConfigPaths.h"
#include "shell/MAIN.h"

void TMainForm::WindowFitToImageExecute() {
  if (TMDIChild* c = ActiveChild()) c->FitToImage();
}

void TMainForm::ShowHelpPage(const QString& file) {
  // A missing page or viewer fails without a message.
  const QString path = QDir(DataFolder()).filePath("Help/" + file);
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TMainForm::TintavoHelpExecute() {
  ShowHelpPage(QStringLiteral("index.html"));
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

void TMainForm::MRUListClick(int index) {
  if (index < 0 || index >= MRUList.Items().size()) return;
  const QString path = MRUList.Items()[index];
  MRUList.MoveToTop(index);
  OpenDocumentFile(path);
}
