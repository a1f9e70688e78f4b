// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The interface's catalogues: ours (the Russian texts are the source, so Russian needs none)
// and Qt's own for its standard dialogs and buttons, in the language chosen at start-up.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Language.h"

// The locale's variables in this process's environment and the user's languages Qt found
// in it when the process started.
TSystemLocale SystemLocale();
// The language of this start: --lang among the arguments (the program's name first), then
// TINTAVO_LANG, then the setting in the settings file at settingsPath, then the locale.
TLanguage StartupLanguage(const QStringList& arguments, const QString& settingsPath);
// Installs the catalogues of the language in place of any installed before. Called before
// any window is made: texts are translated when the windows are built.
void InstallTranslations(TLanguage language);
// The language last installed; Russian before any.
TLanguage InterfaceLanguage();
