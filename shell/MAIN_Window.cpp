// Window arrangement, recent files, help and about.
#include <QDialog>
#include <QMenu>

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

// The page name follows the interface language, whereas the French command below opens its page
// under any language.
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
  // A lowered count drops the oldest entries from the list itself, not just from the menu, so the
  // limit is set before the rebuild.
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
    // The action holds a position, not a path, so it matches only the list order seen by this
    // rebuild.
    connect(a, &QAction::triggered, this, [this, i] { MRUListClick(i); });
  }
}

void TMainForm::MRUListClick(int index) {
  if (index < 0 || index >= MRUList.Items().size()) return;
  // The path is copied before the move shifts positions: with index 2, Items()[2] is afterwards
  // the entry that was at 1.
  const QString path = MRUList.Items()[index];
  MRUList.MoveToTop(index);
  OpenDocumentFile(path);
}
