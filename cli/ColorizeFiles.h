// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// colorize as tintavo-cli runs it: one file, or many into an output folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/Colorize.h"
#include "engine/ColorizeRequest.h"

struct TFileType;

// What every file of one colorize command is colorized with.
struct TColorizeOptions {
  // The method and its options; each file fills in its pictures and threads.
  TColorizeRequest Request;
  int Quality = 0;
  bool Quiet = false;
  // Results keep no metadata of their photos.
  bool StripMetadata = false;
  // The type of an OUTPUT "-" and of the files of an output folder.
  const TFileType* Format = nullptr;
};

// One file: SOURCE (a project when marks is empty) and MARKS into OUTPUT, each a path or "-".
// The result keeps a photo SOURCE's metadata unless stripped (a project holds none). Prints
// the success line "Rendered in N ms: OUTPUT" by say unless quiet. Returns 0, or 130 when a slow
// run is cancelled (nothing written); errors are thrown, each naming its file.
struct TColorizeFile {
  std::string Source, Marks, Output;
  // Once the pictures are read: the threads the run may take for a picture of that many
  // pixels (a batch's pool hands them out); without it the run takes its default.
  std::function<unsigned(std::int64_t pixels)> Claim;
};
int ColorizeFile(const TColorizeOptions& o, const TColorizeFile& file, TCliRun run,
                 const std::function<void(const std::string&)>& say);

// Many projects into DIR, one pool of threads for all: several small pictures side by side,
// a large one with every thread. Goes on past a failed file; 0 when all succeeded, else 1
// after a summary that names each failure.
int ColorizeBatch(const TColorizeOptions& o, const std::vector<std::string>& projects,
                  const std::string& dir);
// The output name of a project in an output folder: the project's name with the type's
// extension for its own.
std::string BatchOutputName(const std::string& project, const std::string& dir,
                            const TFileType& type);
