// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The editor's command line: --help, --version, --new-instance and the files to open.
#pragma once

#include <QStringList>

// Answers --help and --version on the standard output before the application object exists,
// so that neither needs a display. Returns the exit code, or -1 when the program is to start.
int AnswerInformationOptions(int argc, char** argv);
// After the application object took Qt's own options: an option the program does not know is
// told on the standard error; returns the exit code then, -1 otherwise.
int RefuseUnknownOptions(const QStringList& arguments);
// The files named by arguments (the program's name first), in order: paths made absolute
// from the working folder, file: URLs (as some launchers pass them) made local paths.
QStringList FilesOnCommandLine(const QStringList& arguments);
// --new-instance: this start runs on its own rather than handing its files to a running editor.
bool NewInstanceRequested(const QStringList& arguments);
