// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/DesktopRecent.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include "platform/RecentlyUsed.h"

TDesktopRecent::TDesktopRecent() {
  // One writer at a time and in order; the lock file keeps other processes in turn.
  pool_.setMaxThreadCount(1);
}

TDesktopRecent::~TDesktopRecent() {
  pool_.waitForDone();
}

QString TDesktopRecent::ListPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/recently-used.xbel");
}

QString TDesktopRecent::MimeType(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  // Our own types are named whether or not the desktop's type database knows them yet.
  if (ext == QLatin1String("tnv")) return QStringLiteral("application/x-tintavo-project");
  if (ext == QLatin1String("png")) return QStringLiteral("image/png");
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
    return QStringLiteral("image/jpeg");
  if (ext == QLatin1String("bmp")) return QStringLiteral("image/bmp");
  return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

void TDesktopRecent::Add(const QString& path) {
  const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  TRecentUse use;
  use.Uri = QUrl::fromLocalFile(full).toEncoded().toStdString();
  use.MimeType = MimeType(full).toStdString();
  use.AppName = "Tintavo";
  use.AppExec = "tintavo %u";
  use.Time = QDateTime::currentSecsSinceEpoch();
  const std::string list = ListPath().toStdString();
  pool_.start([list, use] {
    try {
      AddRecentUse(list, use);
    } catch (const std::exception&) {
      // A list that cannot be written loses this entry only.
    }
  });
}

void TDesktopRecent::Wait() {
  pool_.waitForDone();
}
