// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Startup.h"

#include <QIcon>

#include "InstallDirs.h"
#include "Version.h"
#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "platform/ConfigPaths.h"
#include "platform/Translations.h"
#include "shell/MAIN.h"

TProgramWindows::~TProgramWindows() {
  About.reset();
  Main.reset();
}

void SetUpApplication(QApplication& app) {
  // The program's title. It is the application name rather than the display name, which X11
  // would append to every window's caption; the settings folder does not depend on it.
  app.setApplicationName(QStringLiteral("Tintavo BETA"));
  app.setApplicationVersion(QStringLiteral(TINTAVO_VERSION));
  // The desktop entry's name lets Wayland docks find the entry and its icon; X11 ones take the
  // window icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TINTAVO_APP_ID));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  app.setWindowIcon(icon);
  InstallTranslations(StartupLanguage(app.arguments(), SettingsFilePath()));
}

std::unique_ptr<TProgramWindows> CreateProgramWindows() {
  auto w = std::make_unique<TProgramWindows>();
  w->Main = std::make_unique<TMainForm>();
  QWidget* main = w->Main.get();
  w->About = std::make_unique<TAboutBox>();
  w->Order = {main, w->About.get()};
  w->Order.push_back(new TfrmProgress(main));
  w->Order.push_back(new TColorHint(main));
  w->Order.push_back(new TColorDialog(main));
  w->Order.push_back(new TfrmOptions(main));
  w->Order.push_back(new TNameDialog(main));
  return w;
}
