// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

#include "Version.h"
#include "platform/ConfigPaths.h"
#include "platform/Translations.h"

namespace {

// The parser of the program's options (a new option goes here, so that all three functions
// know it). A single dash starts a long option, so that Qt's own
// "-reverse" or "-style" is never read as a bundle of short ones.
struct TParser {
  QCommandLineParser parser;
  QCommandLineOption help, version, lang, newInstance;
  TParser()
      : help(parser.addHelpOption()),
        version({QStringLiteral("v"), QStringLiteral("version")},
                QCoreApplication::translate("CommandLine", "Показать версию программы.")),
        lang(QStringLiteral("lang"),
             QCoreApplication::translate("CommandLine",
                                         "Язык интерфейса: ru (русский), en (английский) или "
                                         "system (язык системы, по умолчанию)."),
             QStringLiteral("ru|en|system")),

        newInstance(QStringLiteral("new-instance"),
                    QCoreApplication::translate(
                        "CommandLine",
                        "Запустить отдельную копию программы, а не передавать файлы уже "
                        "запущенной.")) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Tintavo раскрашивает чёрно-белые фотографии по цветным штрихам."));
    parser.addOption(version);
    parser.addOption(lang);
    parser.addOption(newInstance);
    parser.addPositionalArgument(
        QCoreApplication::translate("CommandLine", "файлы"),
        QCoreApplication::translate("CommandLine",
                                    "Открываемые изображения (BMP, JPEG, PNG) и проекты (.tnv)."),
        QCoreApplication::translate("CommandLine", "[файлы...]"));
  }
};

}  // namespace

int AnswerInformationOptions(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  TParser p;
  // Qt's own options are still in the list: errors wait for RefuseUnknownOptions.
  p.parser.parse(args);
  if (p.parser.isSet(p.version)) {
    std::printf("tintavo %s\n", TINTAVO_VERSION);
    return 0;
  }
  const bool all = p.parser.isSet(QStringLiteral("help-all"));
  if (!p.parser.isSet(p.help) && !all) return -1;
  // The usage line names the program by the application object's first argument.
  int n = argc;
  QCoreApplication app(n, argv);
  // In the interface's language: the texts are translated when the parser is made.
  InstallTranslations(StartupLanguage(app.arguments(), SettingsFilePath()));
  TParser translated;
  translated.parser.parse(args);
  // With Qt's options too: the parser's own answer, which ends the process.
  if (all) translated.parser.process(app);
  std::fputs(translated.parser.helpText().toLocal8Bit().constData(), stdout);
  return 0;
}

int RefuseUnknownOptions(const QStringList& arguments) {
  TParser p;
  if (!p.parser.parse(arguments)) {
    std::fprintf(stderr, "tintavo: %s\n(see tintavo --help)\n",
                 p.parser.errorText().toLocal8Bit().constData());
    return 2;
  }
  const std::string lang = p.parser.value(p.lang).toStdString();
  if (p.parser.isSet(p.lang) && !LanguageFromCode(lang) && !IsSystemChoice(lang)) {
    std::fprintf(stderr, "tintavo: --lang takes ru, en or system, not \"%s\"\n",
                 p.parser.value(p.lang).toLocal8Bit().constData());
    return 2;
  }
  return -1;
}

QStringList FilesOnCommandLine(const QStringList& arguments) {
  TParser p;
  p.parser.parse(arguments);
  QStringList files;
  for (const QString& a : p.parser.positionalArguments()) {
    const QUrl url(a);
    const QString path = url.isLocalFile() ? url.toLocalFile() : a;
    if (!path.isEmpty()) files << QFileInfo(path).absoluteFilePath();
  }
  return files;
}

bool NewInstanceRequested(const QStringList& arguments) {
  TParser p;
  p.parser.parse(arguments);
  return p.parser.isSet(p.newInstance);
}
