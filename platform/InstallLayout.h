// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Where the parts of an installed Tintavo lie, seen from the folder of its programs (bin/):
// the slow method's two libraries in ../lib/tintavo, the help pages and the example in
// ../share/tintavo. A build folder keeps all of them beside the programs instead.
#pragma once

#include <functional>
#include <string>

// The installed libraries' folder for programs in programFolder. The loader of the slow
// method's libraries looks there after the program's own folder.
std::string InstalledLibraryFolder(const std::string& programFolder);
// The installed data folder (the one holding Help/) for programs in programFolder.
std::string InstalledDataFolder(const std::string& programFolder);
// The data folder: programFolder itself when a Help folder lies there (a build folder), else
// the installed one. isFolder answers whether a path is a folder (the file system when empty).
std::string DecideDataFolder(const std::string& programFolder,
                             const std::function<bool(const std::string&)>& isFolder = {});
