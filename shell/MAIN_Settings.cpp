// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The settings the main window reads: live controls of the options dialog, and the
// sections of the settings file it owns (bar layout, recent files, palette type).
#include <QApplication>

#include "dialogs/uOptions.h"
#include "document/UndoRedo.h"
#include "platform/ConfigPaths.h"
#include "platform/IniFile.h"
#include "platform/SettingsTable.h"
#include "shell/MAIN.h"

// Without the options dialog, each reader gives its setting's default.
bool TMainForm::OptConfirmClose() {
  return frmOptions ? frmOptions->ConfirmClose() : settings::ConfirmClose.Default != 0;
}
bool TMainForm::OptUndoCompression() {
  return frmOptions ? frmOptions->UseUndoCompression() : settings::UseUndoCompression.Default != 0;
}
qint64 TMainForm::OptMaxUndoMem() {
  return frmOptions ? frmOptions->MaxUndoMemBytes() : qint64(DefaultUndoMaxSize);
}
int TMainForm::OptMRUCount() {
  return frmOptions ? frmOptions->MRUCount() : TMRUList::DefaultLimit;
}
bool TMainForm::OptPaletteHS() {
  return frmOptions ? frmOptions->PaletteIsHS() : settings::PaletteType.DefaultText == "hs";
}
int TMainForm::OptJPEGQuality() {
  return frmOptions ? frmOptions->JPEGQuality() : settings::JPEGQuality.Default;
}

void TMainForm::PostToMainThread(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

QString TMainForm::SettingsPath() {
  return SettingsFilePath();
}

QString TMainForm::IniRead(const QString& section, const QString& key,
                           const QString& fallback) const {
  const TIniFile ini(SettingsPath().toStdString());
  return QString::fromStdString(
      ini.ReadString(section.toStdString(), key.toStdString(), fallback.toStdString()));
}

void TMainForm::IniUpdate(const std::function<void(TIniText&)>& change) {
  try {
    TIniFile(SettingsPath().toStdString()).Update(change);
  } catch (const std::exception&) {
    // Shut-down writes have no one left to tell; the next start uses the defaults.
  }
}

void TMainForm::LoadRecentFiles() {
  const TIniText ini = LoadIniText(SettingsPath().toStdString());
  TMRUList::TStore store;
  store.Read = [&ini](const QString& k) {
    return QString::fromStdString(ini.Value(TMRUList::Section, k.toStdString()).value_or(""));
  };
  MRUList.Load(store);
}

void TMainForm::SaveRecentFiles() {
  IniUpdate([this](TIniText& ini) {
    // Read too: what another instance wrote since this one read the list is kept.
    TMRUList::TStore store;
    store.Read = [&ini](const QString& k) {
      return QString::fromStdString(ini.Value(TMRUList::Section, k.toStdString()).value_or(""));
    };
    store.Write = [&ini](const QString& k, const QString& v) {
      ini.SetValue(TMRUList::Section, k.toStdString(), v.toStdString());
    };
    store.Delete = [&ini](const QString& k) { ini.DeleteKey(TMRUList::Section, k.toStdString()); };
    MRUList.Save(store);
  });
}
