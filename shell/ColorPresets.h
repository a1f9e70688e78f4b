// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour presets as data: a tree of texts, where a text holding "[" is a stored colour
// "[R,G,B]" and any other text names a category, and the file colors.ini that keeps it.
//
// colors.ini holds one line per node in display order: one tab per level of depth, the
// node's text, CR LF. Texts are stored as UTF-8 (category names are usually Cyrillic); a
// file that is not valid UTF-8 comes from an 8-bit Russian system and is read as
// Windows-1251, so it is written back as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gr32/GR32.h"

struct TPresetNode {
  std::string Text;  // UTF-8
  std::vector<TPresetNode> Children;

  bool operator==(const TPresetNode&) const = default;
};

using TPresetTree = std::vector<TPresetNode>;  // the top-level nodes

// A category is a text without "[".
bool IsCategory(std::string_view text);
// The colour of a colour text: parts split at ",", "[" and "]", leading spaces skipped,
// empty parts dropped; the first three must be decimal integers (their low 8 bits count),
// else the colour is opaque black.
TColor32 PresetTextToColor(std::string_view text);
// "[R,G,B]" of the colour's red, green and blue bytes.
std::string ColorToPresetText(TColor32 color);

// Limits that keep a damaged or hostile file from costing unbounded time or memory; a
// file beyond them is reported, with what was read before the limit kept.
constexpr std::size_t kMaxPresetsFileSize = 4u << 20;
constexpr std::size_t kMaxPresetLineLength = 1024;  // bytes of UTF-8, indentation included
constexpr std::size_t kMaxPresetNodes = 20000;
constexpr int kMaxPresetDepth = 32;

struct TPresetReadResult {
  TPresetTree Nodes;
  // Empty when the whole text was read; else why reading stopped (Nodes holds what was
  // read before).
  std::string Error;
  // The bytes were not UTF-8 and were read as Windows-1251: the tree is whole, but writing
  // it back changes the file's bytes.
  bool Recoded = false;
};

// Reads the text of a colors.ini: lines split at CR LF, CR or LF (a final line break ends
// the last line, it does not start another); the leading tabs and spaces of a line are its
// level. The first line is top level; then a line at the level of the previous node is its
// sibling, one deeper its last child, shallower the sibling of its ancestor at that level.
// A line more than one level deeper stops the reading with an invalid-level error.
TPresetReadResult ParseColorPresets(std::string_view bytes);
// The text of a colors.ini for the tree (an empty tree gives an empty text; a first text
// that starts with a byte-order mark is written behind one more, as reading takes one off).
std::string FormatColorPresets(const TPresetTree& nodes);

// The bytes as UTF-8: unchanged (without a byte-order mark) when they are valid UTF-8,
// else decoded from Windows-1251.
std::string PresetBytesToUtf8(std::string_view bytes);

// Reads the file; throws EFileError "Cannot read <path>: ..." when it cannot be read at all.
// A reading stopped part-way (also a read cut short by the file system) names the file in
// Error.
TPresetReadResult LoadColorPresetsFile(const std::string& path);

// colors.ini as the program reads it at start-up, to write the tree back over it later.
// A file that could not be read whole (it cannot be read at all, reading stopped part-way,
// or its text was not UTF-8) is kept aside (KeepFileBackup) before this returns, so that
// the tree written over it never is all that is left of it.
struct TPresetsStart {
  TPresetTree Nodes;
  // Why the file was not read whole, naming it; empty when it was.
  std::string Error;
  bool Recoded = false;  // the one reason is that the text was not UTF-8
  // Where the original's bytes now lie, when they were kept aside.
  std::string Backup;
  // Why they could not be kept aside: the file must then stay as it is.
  std::string BackupError;
  // Whether the tree may be written over the file (false only with BackupError).
  bool Writable = true;
};
TPresetsStart StartColorPresetsFile(const std::string& path);
// Replaces the file with the tree through the safe writer; throws EFileError on failure.
void SaveColorPresetsFile(const std::string& path, const TPresetTree& nodes);
