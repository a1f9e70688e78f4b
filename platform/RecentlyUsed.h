// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The desktop's list of recently used files (recently-used.xbel in the user's data folder),
// which file managers and other programs' file dialogs show. Other programs write the same
// file, so a change touches only the bytes of our one entry: every other entry, comment and
// declaration stays as it was. A file that is not a list we understand is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One use of a file by this program.
struct TRecentUse {
  std::string Uri;        // file:///..., already percent-encoded
  std::string MimeType;   // e.g. image/png
  std::string AppName;    // the program's name as the list knows it
  std::string AppExec;    // the command that opens the file, with %u for its URI
  std::int64_t Time = 0;  // seconds since the epoch
};

// Larger lists are left alone, unread.
constexpr std::size_t kMaxRecentlyUsedSize = 8u << 20;

// The list's text with the use recorded: a new entry before the end of the list, or, for a
// URI already listed, its times brought up to date and our application's count raised (a
// missing application element added beside the other programs' ones). An empty text gives a
// list of its own. None when the text is not a well-formed list: damaged, oversized, with a
// document type declaration, or with another root element.
std::optional<std::string> RecordRecentUse(std::string_view xbel, const TRecentUse& use);

// Reads the list at path, records the use and writes the list back through the safe writer,
// all under an exclusive lock on path + ".lock", so that two of our processes never drop each
// other's entries. Returns false when the list was left alone (see RecordRecentUse) or could
// not be read; throws EFileError when it could not be written.
bool AddRecentUse(const std::string& path, const TRecentUse& use);

// The time as the list writes it: 2027-01-03T03:27:11Z.
std::string RecentlyUsedTime(std::int64_t time);
