// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/FileBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SafeFile.h"

namespace {

// Gives a file a backup name by resolving a symbolic link, then trying numbered names in turn, by
// hard link at first and by rename once linking has failed, with errors naming the path the caller
// passed.
[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw EFileError("Cannot keep a backup of " + path + ": " + reason);
}

}  // namespace

std::string KeepFileBackup(const std::string& path) {
  const auto fail = [&](const std::string& reason) { Fail(path, reason); };
  std::string file = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) fail(std::strerror(errno));
    file = buf;
  }
  // Fills st again, now for the resolved file; the loop compares its device and inode with each
  // existing backup.
  if (lstat(file.c_str(), &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("not a regular file");

  bool linkFailed = false;
  for (int i = 0; i < kMaxFileBackups; ++i) {
    std::string name = file;
    name += ".bak";
    if (i) {
      name += '.';
      name += std::to_string(i);
    }
    struct stat old {};
    if (lstat(name.c_str(), &old) == 0) {
      // Inode numbers are unique only within one file system, so the device must match too.
      if (old.st_dev == st.st_dev && old.st_ino == st.st_ino) return name;
      continue;
    }
    if (errno != ENOENT) fail(name + ": " + std::strerror(errno));
    // Both calls refuse a name that exists by now, so a backup made meanwhile by another
    // process is never replaced either.
    if (!linkFailed) {
      if (link(file.c_str(), name.c_str()) == 0) return name;
      if (errno == EEXIST) continue;
      // Any link error but EEXIST ends linking for good; the rename below then tries this same
      // name.
      linkFailed = true;
    }
    if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno == EEXIST) continue;
    fail(std::strerror(errno));
  }
  // With a limit of 1000, the last name tried is .bak.999.
  Fail(path, "the names " + file + ".bak to .bak." + std::to_string(kMaxFileBackups - 1) +
                 " are all taken");
}
