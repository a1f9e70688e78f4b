// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/InstallLayout.h"

#include <filesystem>
#include <system_error>

#include "InstallDirs.h"

namespace {

// Derives the installed folders by joining relative paths fixed at build time to the programs'
// folder and resolving ".." as text, so these folders need not exist; the data folder's choice
// alone consults the file system, or the caller's test instead.
std::string Below(const std::string& folder, const char* relative) {
  return (std::filesystem::path(folder) / relative).lexically_normal().string();
}

}  // namespace

std::string InstalledLibraryFolder(const std::string& programFolder) {
  return Below(programFolder, TINTAVO_LIBDIR_FROM_BIN);
}

std::string InstalledDataFolder(const std::string& programFolder) {
  return Below(programFolder, TINTAVO_DATADIR_FROM_BIN);
}

std::string DecideDataFolder(const std::string& programFolder,
                             const std::function<bool(const std::string&)>& isFolder) {
  const std::string help = (std::filesystem::path(programFolder) / "Help").string();
  std::error_code ec;
  // With the error code, a Help folder that is missing or cannot be examined gives false rather
  // than an exception, and the installed folder is chosen.
  const bool beside = isFolder ? isFolder(help) : std::filesystem::is_directory(help, ec);
  return beside ? programFolder : InstalledDataFolder(programFolder);
}
