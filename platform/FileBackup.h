// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Keeping a file's bytes under a name of their own before the file is written over, for a
// file the program could not read whole and would otherwise replace with what it read.
#pragma once

#include <string>

// Backups kept beside one file: <name>.bak, then <name>.bak.1 up to this count less one.
constexpr int kMaxFileBackups = 1000;

// Keeps the file at path (the target of a symbolic link, which is what the safe writer
// replaces) under the first free name of <name>.bak, <name>.bak.1, ... beside it, and
// returns that name. An earlier backup is never replaced; one that already is this very
// file (left by a run that ended before it wrote the file) is returned as it is. The
// backup is a second link to the file, which a later replacement of the file leaves
// alone; where the file system has no such links the file is moved to the backup name.
// Throws EFileError "Cannot keep a backup of <path>: <reason>".
std::string KeepFileBackup(const std::string& path);
