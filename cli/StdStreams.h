// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// "-" on the command line: standard input as an input file, standard output as the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFileType;

// An input as the command line names it: a file, or "-" for standard input, which is first
// copied whole into an unnamed file (a bounded read) and then read by the path of that
// file's descriptor, so every reader takes it as it takes a file.
struct TInput {
  std::string Path;                 // what the readers open
  std::string Name;                 // what messages call it
  const TFileType* Type = nullptr;  // standard input: the type its first bytes show, or null
  bool Standard() const { return Name != Path; }
};
TInput InputOf(const std::string& arg);
// What messages call standard input and standard output.
extern const char* const kStandardInputName;
extern const char* const kStandardOutputName;
// The most standard input may hold: the largest project (two pictures of the most pixels a
// picture may have) with room to spare. Beyond it the read stops with an error.
extern const std::uint64_t kMaxStandardInput;

// Message with every mention of the input's path given as its name.
std::string NamedAs(const TInput& in, std::string message);
// Writes bytes to standard output whole; throws EFileError "Cannot write standard output: ...".
void WriteStandardOutput(const std::vector<std::uint8_t>& bytes);

// The readers of tintavo-cli's inputs. Their errors name the input (a refused import, whose
// text the editor shows as it is, gets "NAME: " in front); standard input is read as the
// type its first bytes show.
class TBitmap32;
// A picture, or with projects the picture of a project; with metadata, what the file keeps
// of it, as ReadPictureFile gives it.
struct TMetadata;
TBitmap32 ReadPictureInput(const TInput& in, bool projects, TMetadata* metadata = nullptr);
// A marks picture, read as the editor's Import marks reads it.
TBitmap32 ReadMarksInput(const TInput& in);
// A project (standard input is taken for one whatever its first bytes).
void ReadProjectInput(const TInput& in, TBitmap32& picture, TBitmap32& marks);
// Whether the input is a project: by its name, or for standard input by its first bytes.
bool IsProjectInput(const TInput& in);
