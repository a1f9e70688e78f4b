#include "dialogs/HelpPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/ConfigPaths.h"

std::function<bool(const QUrl&)> HelpPageOpener = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

QUrl HelpPageUrl(const QString& file, const QString& section) {
  QUrl url = QUrl::fromLocalFile(QDir(DataFolder()).filePath(QStringLiteral("Help/") + file));
  if (!section.isEmpty()) url.setFragment(section);
  return url;
}

void OpenHelpPage(QWidget* parent, const QString& file, const QString& section) {
  const QUrl url = HelpPageUrl(file, section);
  const QString path = QDir::toNativeSeparators(url.toLocalFile());
  QString problem;
  // A viewer started on a missing file would fail where no one sees it.
  if (!QFileInfo(url.toLocalFile()).isFile())
    problem = QStringLiteral("The help page is missing:\n%1").arg(path);
  else if (!HelpPageOpener || !HelpPageOpener(url))
    problem = QStringLiteral("No viewer could be started for the help page. Open it by hand:\n%1")
                  .arg(path);
  if (!problem.isEmpty()) QMessageBox::warning(parent, QApplication::applicationName(), problem);
}
