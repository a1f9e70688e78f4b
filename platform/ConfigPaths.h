// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Where the settings files live: TINTAVO_CONFIG_DIR when set; else the program's own folder
// when a Tintavo.ini already lies there (a portable install); else ~/.config/Tintavo.
#pragma once

#include <QString>

QString SettingsFolder();
// The settings file, Tintavo.ini, in that folder.
QString SettingsFilePath();
// The colour presets, colors.ini, in that folder.
QString ColorsFilePath();
// The recovery copies of modified documents: TINTAVO_CONFIG_DIR/recovery when that is set
// (a run with a settings folder of its own, as every test has, keeps its copies there too),
// else Tintavo/recovery in the user's data folder ($XDG_DATA_HOME, ~/.local/share).
QString RecoveryFolder();
// The folder of the program file.
QString ProgramFolder();
// The folder of the help pages and the other data: the program's own in a build folder,
// share/tintavo when installed.
QString DataFolder();
