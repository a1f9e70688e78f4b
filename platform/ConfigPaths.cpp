// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/ConfigPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/IniFile.h"
#include "platform/InstallLayout.h"

QString ProgramFolder() {
  return QCoreApplication::applicationDirPath();
}

QString DataFolder() {
  return QString::fromStdString(DecideDataFolder(ProgramFolder().toStdString()));
}

QString SettingsFolder() {
  const QString override = qEnvironmentVariable("TINTAVO_CONFIG_DIR");
  // The generic folder plus our own name gives ~/.config/Tintavo whatever the application
  // object is called (test programs carry their own names).
  const QString user =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tintavo";
  return QString::fromStdString(DecideSettingsFolder(
      override.toStdString(), ProgramFolder().toStdString(), user.toStdString()));
}

QString RecoveryFolder() {
  const QString override = qEnvironmentVariable("TINTAVO_CONFIG_DIR");
  if (!override.isEmpty()) return QDir(override).filePath(QStringLiteral("recovery"));
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Tintavo/recovery");
}

QString SettingsFilePath() {
  return QDir(SettingsFolder()).filePath(kSettingsFileName);
}

QString ColorsFilePath() {
  return QDir(SettingsFolder()).filePath("colors.ini");
}
