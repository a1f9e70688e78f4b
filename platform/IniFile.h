// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The settings file: INI text with sections and keys, read and written one call at a time.
// Every call opens the file by its path and releases it; lines it does not change (other
// sections, foreign keys, comments) are kept as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal whole number with an optional sign, within 32 bits; surrounding blanks allowed.
bool TryStrToInt(std::string_view text, std::int32_t& value);
// The settings file's integer rule: a text of more than two characters starting "0x" or
// "0X" is hexadecimal (up to 8 digits, two's complement), anything else decimal; a text
// that is neither gives def.
std::int32_t IniStrToIntDef(std::string_view text, std::int32_t def);

// The parsed lines of one INI file. Section and key names compare without regard to ASCII
// case; the first of duplicated sections or keys wins, as readers of such files expect.
class TIniText {
 public:
  static TIniText Parse(std::string_view text);
  std::string Serialize() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Replaces the key's value in place, or appends the key to its section (made when missing).
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);
  bool SectionExists(std::string_view section) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct TLine {
    std::string Text;     // the line as it stands in the file, without its line break
    std::string Section;  // for a section header: its name
    std::string Key;      // for a key line: the trimmed key
    bool IsSection = false;
    bool IsKey = false;
  };
  // Index of the header line of the section, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the key line inside the section whose header is at index header, or npos.
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  // One past the section's last non-blank line.
  std::size_t SectionEnd(std::size_t header) const;

  std::vector<TLine> lines_;
  bool crlf_ = false;
  bool bom_ = false;
};

// Larger files are not settings files: they read as empty and are never rewritten.
constexpr std::size_t kMaxIniFileSize = 16u << 20;

// The file's contents; a missing, unreadable or oversized file gives an empty text.
TIniText LoadIniText(const std::string& path);
// Writes a temporary file beside path and renames it over path, so the file is replaced only
// once the new content is complete; the folder is made when missing. Throws
// EIniFileException "Unable to write to <path>" on any failure.
void SaveIniText(const std::string& path, const TIniText& ini);

// The settings file at one path.
class TIniFile {
 public:
  explicit TIniFile(std::string path) : path_(std::move(path)) {}
  const std::string& FileName() const { return path_; }

  // At most 2047 characters (cut at a whole UTF-8 character).
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // Read as an integer: non-zero is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool SectionExists(std::string_view section) const;
  std::vector<std::string> ReadSection(std::string_view section) const;

  // Each write loads the file, changes it and saves it; failures throw EIniFileException.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);
  // Many changes under one load and one save.
  void Update(const std::function<void(TIniText&)>& change);

 private:
  std::string path_;
};

constexpr const char* kSettingsFileName = "Tintavo.ini";

// The folder of the settings files: overrideDir when it is not empty; else programDir when a
// settings file already lies there (a portable install); else userConfigDir.
std::string DecideSettingsFolder(
    const std::string& overrideDir, const std::string& programDir, const std::string& userConfigDir,
    const std::function<bool(const std::string&)>& fileExists = nullptr);
