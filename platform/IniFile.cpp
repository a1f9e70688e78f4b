// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/IniFile.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr std::size_t npos = std::string::npos;

// The result is a view into the caller's text, so it must not outlive it. Comparing it with its
// input, as CheckName does, tells whether there were outer blanks.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != npos;
}

// Refuses names that Parse would read back differently: a ']' would end the section name early, a
// '=' would cut the key short, and a leading '[' or ';' would turn the key line into a header or a
// comment. An empty section name passes and is written as "[]".
void CheckName(std::string_view section, std::string_view key) {
  if (HasLineBreak(section) || section.find(']') != npos || Trim(section) != section)
    throw EIniFileException("Invalid settings section name: " + std::string(section));
  if (key.empty() || HasLineBreak(key) || key.find('=') != npos || Trim(key) != key ||
      key.front() == '[' || key.front() == ';')
    throw EIniFileException("Invalid settings key name: " + std::string(key));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// value is written only on success, so a caller's default survives a failure. Blanks between the
// sign and the digits are refused.
bool TryStrToInt(std::string_view text, std::int32_t& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // The limit is one above INT32_MAX so that "-2147483648" gets through; the same digits without
    // the minus fail the range check below. Stopping here also keeps v far from overflowing 64
    // bits, however long the text is.
    if (v > std::int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = std::int32_t(v);
  return true;
}

std::int32_t IniStrToIntDef(std::string_view text, std::int32_t def) {
  const std::string_view t = Trim(text);
  // A bare "0x" is too short for this branch and fails as decimal, giving def. A signed "-0x10"
  // ends the same way.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    const std::string_view digits = t.substr(2);
    // Eight digits fill the 32 bits exactly; a ninth would shift the first one out.
    if (digits.size() > 8) return def;
    std::uint32_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return def;
      v = v << 4 | std::uint32_t(d);
    }
    // The bits are taken as two's complement, so "0xFFFFFFFE" gives -2.
    return std::int32_t(v);
  }
  std::int32_t v = 0;
  return TryStrToInt(t, v) ? v : def;
}

// ---------------------------------------------------------------------------------------

TIniText TIniText::Parse(std::string_view text) {
  TIniText ini;
  // The mark is taken off before the lines are split, or a header on the first line would not
  // start with '['. Serialize puts it back.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    ini.bom_ = true;
    text.remove_prefix(3);
  }
  const std::size_t firstBreak = text.find('\n');
  // The first line break decides for the whole text, and Serialize ends every line that way. The
  // test for firstBreak > 0 keeps the index from running below zero when the text starts with a
  // break.
  ini.crlf_ = firstBreak != npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A final line break adds no empty line: "a\nb\n" and "a\nb" both give two lines.
    text.remove_prefix(end == npos ? text.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    TLine line;
    // The untrimmed line is kept, so Serialize can return comments, indentation and unrecognised
    // lines as they were.
    line.Text = std::string(raw);
    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      line.IsSection = true;
      std::string_view name = t.substr(1);
      // With no ']' the rest of the line is the name, and text after a ']' is ignored.
      name = name.substr(0, name.find(']'));
      line.Section = std::string(Trim(name));
    } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != npos) {
      // The first '=' ends the key, so "a=b=c" is key "a" with value "b=c". A line such as "=x"
      // has no key and is kept as plain text.
      const std::string_view key = Trim(t.substr(0, t.find('=')));
      if (!key.empty()) {
        line.IsKey = true;
        line.Key = std::string(key);
      }
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

std::string TIniText::Serialize() const {
  const char* eol = crlf_ ? "\r\n" : "\n";
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  for (const TLine& line : lines_) {
    out += line.Text;
    out += eol;
  }
  return out;
}

std::size_t TIniText::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].IsSection && SameText(lines_[i].Section, section)) return i;
  return npos;
}

// The search stops at the next header, so keys under a repeated section of the same name are not
// found.
std::size_t TIniText::FindKey(std::size_t header, std::string_view key) const {
  for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].IsSection; ++i)
    if (lines_[i].IsKey && SameText(lines_[i].Key, key)) return i;
  return npos;
}

// With a header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, this gives 3,
// so an inserted key lands before the blank separator. Comment lines count as content, and an
// empty section gives header + 1.
std::size_t TIniText::SectionEnd(std::size_t header) const {
  std::size_t end = header + 1;
  for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].IsSection; ++i)
    if (!Trim(lines_[i].Text).empty()) end = i + 1;
  return end;
}

// nullopt means that the section or key is missing; a line "key=" gives an empty string instead.
std::optional<std::string> TIniText::Value(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  const std::size_t at = FindKey(header, key);
  if (at == npos) return std::nullopt;
  const std::string& text = lines_[at].Text;
  // A line marked IsKey has a '=' in its text, whether it came from Parse or SetValue, so find
  // succeeds here.
  return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

void TIniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  // Both checks come before any change, so a refused name or value leaves the lines as they were.
  CheckName(section, key);
  if (HasLineBreak(value))
    throw EIniFileException("A settings value cannot hold a line break (key " + std::string(key) +
                            ")");
  TLine line;
  line.IsKey = true;
  line.Key = std::string(key);
  line.Text = std::string(key) + "=" + std::string(value);
  std::size_t header = FindSection(section);
  if (header == npos) {
    // A blank line sets the new section apart, unless the text is empty or already ends with one.
    if (!lines_.empty() && !Trim(lines_.back().Text).empty()) lines_.push_back(TLine{});
    TLine head;
    head.IsSection = true;
    head.Section = std::string(section);
    head.Text = "[" + head.Section + "]";
    lines_.push_back(std::move(head));
    lines_.push_back(std::move(line));
    return;
  }
  const std::size_t at = FindKey(header, key);
  if (at != npos) {
    line.Key = lines_[at].Key;  // keep the file's own spelling of the key
    // The line is written anew, so blanks around the old '=' are lost.
    line.Text = line.Key + "=" + std::string(value);
    lines_[at] = std::move(line);
  } else {
    lines_.insert(lines_.begin() + std::ptrdiff_t(SectionEnd(header)), std::move(line));
  }
}

void TIniText::DeleteKey(std::string_view section, std::string_view key) {
  const std::size_t header = FindSection(section);
  if (header == npos) return;
  const std::size_t at = FindKey(header, key);
  if (at != npos) lines_.erase(lines_.begin() + std::ptrdiff_t(at));
}

void TIniText::EraseSection(std::string_view section) {
  // Repeated sections go too; otherwise the next one of that name would take the place of the
  // erased one. The search starts over each time because erasing shifts the indices.
  for (std::size_t header = FindSection(section); header != npos; header = FindSection(section)) {
    std::size_t end = header + 1;
    while (end < lines_.size() && !lines_[end].IsSection) ++end;
    lines_.erase(lines_.begin() + std::ptrdiff_t(header), lines_.begin() + std::ptrdiff_t(end));
  }
}

bool TIniText::SectionExists(std::string_view section) const {
  return FindSection(section) != npos;
}

// Names come in file order, repeated ones once in their first spelling.
std::vector<std::string> TIniText::Sections() const {
  std::vector<std::string> names;
  for (const TLine& line : lines_)
    if (line.IsSection && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
          return SameText(n, line.Section);
        }))
      names.push_back(line.Section);
  return names;
}

// Lists the first section of that name only, the same one that Value reads.
std::vector<std::string> TIniText::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  const std::size_t header = FindSection(section);
  if (header == npos) return keys;
  for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].IsSection; ++i)
    if (lines_[i].IsKey && std::none_of(keys.begin(), keys.end(), [&](const std::string& k) {
          return SameText(k, lines_[i].Key);
        }))
      keys.push_back(lines_[i].Key);
  return keys;
}

// ---------------------------------------------------------------------------------------

namespace {

// The whole file, or nullopt when it is missing, unreadable or too large to be ours.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code ec;
  // The error code form does not throw, and directories and devices are turned away before
  // opening.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  char buffer[65536];
  // The last, short block makes read fail yet still leaves bytes to take, hence the gcount test: a
  // file of 70000 bytes comes as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.append(buffer, std::size_t(in.gcount()));
    // Checked after each block, so an oversized file is given up early instead of being loaded
    // whole.
    if (data.size() > kMaxIniFileSize) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

TIniText LoadIniText(const std::string& path) {
  const auto data = ReadWholeFile(path);
  return data ? TIniText::Parse(*data) : TIniText{};
}

void SaveIniText(const std::string& path, const TIniText& ini) {
  const EIniFileException failure("Unable to write to " + path);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  // A bare file name has no parent, and there is no folder to make.
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw failure;
  }
  // One atomic replace for every file the program writes; a symbolic link stays a link.
  try {
    // The text is complete before the writer is opened.
    const std::string data = ini.Serialize();
    TSafeFileWriter out(path);
    out.Write(data.data(), data.size());
    out.Commit();
  } catch (const EFileError&) {
    throw failure;
  }
}

// ---------------------------------------------------------------------------------------

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  constexpr std::size_t kMaxText = 2047;
  std::string value = LoadIniText(path_).Value(section, key).value_or(std::string(def));
  if (value.size() > kMaxText) {
    // value[cut] is the first byte dropped. If a three-byte character starts at 2046, byte 2047 is
    // a continuation byte, so cut moves back to 2046 and the whole character goes. The default
    // text is shortened in the same way.
    std::size_t cut = kMaxText;
    // Step back over UTF-8 continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
  }
  return value;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
  const auto value = LoadIniText(path_).Value(section, key);
  return value ? IniStrToIntDef(*value, def) : def;
}

// A value that is not a number, such as "true", gives def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const {
  return LoadIniText(path_).SectionExists(section);
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  return LoadIniText(path_).Keys(section);
}

// One load and one save surround the change. If change throws, nothing is saved; if it alters
// nothing, the file is still written. A file over the size limit counts as unreadable and makes
// this throw.
void TIniFile::Update(const std::function<void(TIniText&)>& change) {
  const auto data = ReadWholeFile(path_);
  std::error_code ec;
  // A file that exists but cannot be read must not be replaced by a nearly empty one.
  if (!data && std::filesystem::exists(path_, ec))
    throw EIniFileException("Unable to write to " + path_);
  TIniText ini = data ? TIniText::Parse(*data) : TIniText{};
  change(ini);
  SaveIniText(path_, ini);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Update([&](TIniText& ini) { ini.SetValue(section, key, value); });
}

// Written in decimal, even if the old value was hexadecimal.
void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Update([&](TIniText& ini) { ini.DeleteKey(section, key); });
}

void TIniFile::EraseSection(std::string_view section) {
  Update([&](TIniText& ini) { ini.EraseSection(section); });
}

std::string DecideSettingsFolder(const std::string& overrideDir, const std::string& programDir,
                                 const std::string& userConfigDir,
                                 const std::function<bool(const std::string&)>& fileExists) {
  if (!overrideDir.empty()) return overrideDir;
  const std::string candidate = (std::filesystem::path(programDir) / kSettingsFileName).string();
  std::error_code ec;
  const bool portable =
      !programDir.empty() &&
      (fileExists ? fileExists(candidate) : std::filesystem::is_regular_file(candidate, ec));
  return portable ? programDir : userConfigDir;
}
