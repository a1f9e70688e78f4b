// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

#include "platform/IniFile.h"

namespace {

TLanguage gLanguage = TLanguage::Russian;
std::vector<std::unique_ptr<QTranslator>> gTranslators;

void Load(const QString& name, const QString& folder) {
  auto t = std::make_unique<QTranslator>();
  // A missing catalogue leaves its texts as they are; the program still starts.
  if (!t->load(name, folder)) return;
  QCoreApplication::installTranslator(t.get());
  gTranslators.push_back(std::move(t));
}

}  // namespace

TSystemLocale SystemLocale() {
  TSystemLocale locale;
  locale.LcAll = qEnvironmentVariable("LC_ALL").toStdString();
  locale.LcMessages = qEnvironmentVariable("LC_MESSAGES").toStdString();
  locale.Lang = qEnvironmentVariable("LANG").toStdString();
  for (const QString& name : QLocale::system().uiLanguages())
    locale.UiLanguages.push_back(name.toStdString());
  return locale;
}

TLanguage StartupLanguage(const QStringList& arguments, const QString& settingsPath) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  TLanguageSources sources;
  sources.CommandLine = FindLanguageArgument(args).Value;
  if (qEnvironmentVariableIsSet(kLanguageVariable))
    sources.Environment = qEnvironmentVariable(kLanguageVariable).toStdString();
  try {
    sources.Setting = TIniFile(settingsPath.toStdString())
                          .ReadString(std::string(kLanguageSection), std::string(kLanguageKey), "");
  } catch (const std::exception&) {
    // An unreadable settings file says nothing.
  }
  sources.System = SystemLocale();
  return ChooseLanguage(sources);
}

void InstallTranslations(TLanguage language) {
  for (const auto& t : gTranslators) QCoreApplication::removeTranslator(t.get());
  gTranslators.clear();
  gLanguage = language;
  const QString code = QString::fromLatin1(LanguageCode(language));
  // Qt's own texts (file dialogs, message-box buttons), from the system's Qt translations,
  // and the few of them that catalogue lacks.
  Load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  Load(QStringLiteral("qtgaps_") + code, QStringLiteral(":/i18n"));
  if (language != TLanguage::Russian)
    Load(QStringLiteral("tintavo_") + code, QStringLiteral(":/i18n"));
  // Dates, sizes and file types in the standard dialogs in the same language: the system's
  // own locale when it speaks it, else the language's main one.
  static const QLocale system = QLocale::system();
  const QLocale::Language wanted =
      language == TLanguage::English ? QLocale::English : QLocale::Russian;
  QLocale::setDefault(system.language() == wanted ? system : QLocale(wanted));
}

TLanguage InterfaceLanguage() {
  return gLanguage;
}
