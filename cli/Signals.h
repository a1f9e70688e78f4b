// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The tool's signals. SIGINT, SIGTERM and SIGHUP (each unless ignored when the tool starts,
// as nohup and background jobs have them) remove the temporary files of writes under
// way (the old files are never touched before a write completes) and end the tool with
// 128 + the signal's number. While a cancel flag is set, the first SIGINT only raises it and
// a second one ends the tool at once. Once a command has begun to replace its outputs these
// signals no longer stop it: it ends as it would have without them (0 when its writes
// succeed), so that 128 + n always means that every output stayed as it was; commands
// therefore complete all their outputs before they rename the first. SIGXFSZ is ignored: a
// write over the file-size limit then fails as an error ("File too large") and cleans up as
// errors do. Work of several outputs in turn (a batch of files) calls EndOutput after each
// one: a signal then ends it between outputs, each output whole or as it was, the ones
// finished before staying.
#pragma once

#include <atomic>

void InstallSignalHandlers();
// The flag a SIGINT raises instead of ending the tool, or nullptr.
void SetCancelFlag(std::atomic<bool>* flag);
// One output of several is in place: a signal from now on (or one that came during its
// replace) ends the tool with 128 + its number.
void EndOutput();
