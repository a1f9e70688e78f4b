// Where the settings files live: TINTAVO_CONFIG_DIR when set; else the program's own folder
// when a Tintavo.ini already lies there (a portable install); else ~/.config/Tintavo.
#pragma once

#include <QString>

QString SettingsFolder();
// The settings file, Tintavo.ini, in that folder.
QString SettingsFilePath();
// The colour presets, colors.ini, in that folder.
QString ColorsFilePath();
// The folder of the program file.
QString ProgramFolder();
// The folder of the help pages and the other data: the program's own in a build folder,
// share/tintavo when installed.
QString DataFolder();
