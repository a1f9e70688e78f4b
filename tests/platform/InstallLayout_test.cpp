// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/InstallLayout.h"

#include <gtest/gtest.h>

#include "InstallDirs.h"

namespace {

// The last folder of the program's path is replaced by lib/tintavo or share/tintavo, and a
// trailing slash makes no difference: /opt/t/bin/ gives /opt/t/lib/tintavo.
TEST(InstallLayout, InstalledFoldersLieBesideBin) {
  EXPECT_EQ(InstalledLibraryFolder("/usr/bin"), "/usr/lib/tintavo");
  EXPECT_EQ(InstalledDataFolder("/usr/bin"), "/usr/share/tintavo");
  EXPECT_EQ(InstalledLibraryFolder("/opt/t/bin/"), "/opt/t/lib/tintavo");
  EXPECT_EQ(InstalledDataFolder("/home/u/.local/bin"), "/home/u/.local/share/tintavo");
  EXPECT_STREQ(TINTAVO_APP_ID, "io.github.tintavo.Tintavo");
}

TEST(InstallLayout, DataBesideTheProgramInABuildFolderElseInstalled) {
  // A Help entry directly in the program's own folder marks a build folder. /usr/bin/Help is not
  // found by this lookup, so the second call falls back to the installed folder.
  const auto build = [](const std::string& p) { return p == "/src/build/Help"; };
  EXPECT_EQ(DecideDataFolder("/src/build", build), "/src/build");
  EXPECT_EQ(DecideDataFolder("/usr/bin", build), "/usr/share/tintavo");
  // An installed Help folder beside bin/ is no build folder's.
  const auto installed = [](const std::string& p) { return p == "/usr/share/tintavo/Help"; };
  EXPECT_EQ(DecideDataFolder("/usr/bin", installed), "/usr/share/tintavo");
}

}  // namespace
