// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/HelpPage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "platform/ConfigPaths.h"

namespace {

// The desktop's own launcher answers with its exit status whether it found a viewer; the
// platform's open call only says whether the launcher started.
void OpenWithDesktop(const QUrl& url, std::function<void()> failed) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!launcher.isEmpty()) {
    auto* process = new QProcess(qApp);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError e) {
                       if (e != QProcess::FailedToStart) return;
                       failed();
                       process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                       if (status != QProcess::NormalExit || code != 0) failed();
                       process->deleteLater();
                     });
    // A launcher that waits for its viewer keeps running when the program ends: the
    // process object is let go rather than destroyed, which would kill it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, process, [process] {
      if (process->state() != QProcess::NotRunning) process->setParent(nullptr);
    });
    process->start(launcher, {url.toString(QUrl::FullyEncoded)});
    return;
  }
#endif
  if (!QDesktopServices::openUrl(url)) failed();
}

}  // namespace

THelpPageOpener HelpPageOpener = OpenWithDesktop;

QUrl HelpPageUrl(const QString& file, const QString& section) {
  QUrl url = QUrl::fromLocalFile(QDir(DataFolder()).filePath(QStringLiteral("Help/") + file));
  if (!section.isEmpty()) url.setFragment(section);
  return url;
}

void OpenHelpPage(QWidget* parent, const QString& file, const QString& section) {
  const QUrl url = HelpPageUrl(file, section);
  const QString path = QDir::toNativeSeparators(url.toLocalFile());
  QPointer<QWidget> over(parent);
  auto tell = [over, hadParent = parent != nullptr](const QString& text) {
    // A window that went meanwhile leaves the box without a parent.
    QMessageBox::warning(hadParent ? over.data() : nullptr, QApplication::applicationName(), text);
  };
  // A viewer started on a missing file would fail where no one sees it.
  if (!QFileInfo(url.toLocalFile()).isFile()) {
    tell(QStringLiteral("The help page is missing:\n%1").arg(path));
    return;
  }
  if (!HelpPageOpener) return;
  HelpPageOpener(url, [tell, path] {
    tell(QStringLiteral("No viewer could be started for the help page. Open it by hand:\n%1")
             .arg(path));
  });
}
