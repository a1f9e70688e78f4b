// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/ColorPresets.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "formats/FileIO.h"
#include "platform/FileBackup.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"

namespace {

// A decimal whole number with an optional sign, within 32 bits, as the part stands: the
// settings' reader also takes surrounding blanks, a colour text does not.
std::optional<std::int32_t> ParseDecimal(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::int32_t v = 0;
  // The emptiness test comes first because front() and back() need at least one character. Blanks
  // are refused here since TryStrToInt would accept them around the number.
  if (s.empty() || blank(s.front()) || blank(s.back()) || !TryStrToInt(s, v)) return std::nullopt;
  return v;
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  // Needs i < s.size(), since the lead byte is read at once. The lead byte's high bits give the
  // length n and the first bits of the code point.
  const auto b = [&](std::size_t k) { return std::uint8_t(s[i + k]); };
  const std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
  // inside s.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(k) & 0x3F);
  }
  // Smallest code point that needs n bytes, indexed by n. It refuses overlong forms: C0 80 decodes
  // to 0, below the 0x80 required of two bytes. Surrogates and values beyond 0x10FFFF are refused
  // too.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (!n) return false;
    i += n;
  }
  return true;
}

// Writes one to three bytes, so cp must stay below 0x10000, which holds for everything ToUtf8
// passes. Example: 0x0416 becomes D0 96.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Windows-1251, bytes 0x80 to 0xBF (0xC0 to 0xFF are А to я in order); 0x98 is unassigned.
constexpr std::uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string ToUtf8(std::string_view bytes, bool utf8) {
  if (utf8) {
    // Only one mark is taken off; FormatColorPresets relies on this when a first text starts with
    // a mark itself.
    if (bytes.substr(0, 3) == kByteOrderMark) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = std::uint8_t(ch);
    // ASCII is copied, and bytes from 0xC0 map by offset: 0xE6 gives 0x0410 + 0x26 = 0x0436. The
    // rest go through the table.
    if (c < 0x80)
      out += ch;
    else if (c >= 0xC0)
      AppendUtf8(out, 0x0410u + (c - 0xC0u));
    else
      AppendUtf8(out, kCp1251High[c - 0x80]);
  }
  return out;
}

// The start of a text for a message: at most 60 characters, cut at a whole character.
std::string Excerpt(std::string_view text) {
  std::size_t i = 0;
  for (int chars = 0; i < text.size() && chars < 60; ++chars) {
    const std::size_t n = Utf8SequenceAt(text, i);
    // A byte that starts no valid sequence counts as one character, so the loop moves on whatever
    // the text holds.
    i += n ? n : 1;
  }
  return std::string(text.substr(0, i)) + (i < text.size() ? "..." : "");
}

// Writes each node before its children, one tab per level, which is the order and indent
// ParseColorPresets rebuilds the tree from.
void FormatNodes(const TPresetTree& nodes, int depth, std::string& out) {
  for (const TPresetNode& n : nodes) {
    out.append(std::size_t(depth), '\t');
    out += n.Text;
    out += "\r\n";
    FormatNodes(n.Children, depth + 1, out);
  }
}

}  // namespace

// A single '[' anywhere makes the text a colour, even if PresetTextToColor cannot read it; an
// empty text is a category.
bool IsCategory(std::string_view text) {
  return text.find('[') == std::string_view::npos;
}

// Splits at commas and brackets, skips empty parts and takes the first three numbers, ignoring
// what follows. "[255,128,0]" starts with an empty part before the bracket, then gives 0xFFFF8000.
// A part that is no number, such as a name before the bracket, or fewer than three numbers give
// black.
TColor32 PresetTextToColor(std::string_view text) {
  std::int32_t rgb[3];
  int count = 0;
  std::size_t start = 0;
  // start may equal the size, where substr still gives an empty part; after the last part it is
  // one beyond, which ends the loop.
  while (count < 3 && start <= text.size()) {
    std::size_t end = text.find_first_of(",[]", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (!part.empty()) {
      const auto v = ParseDecimal(part);
      if (!v) return clBlack32;
      rgb[count++] = *v;
    }
    start = end + 1;
  }
  if (count < 3) return clBlack32;
  // Each number keeps its low 8 bits, so 256 becomes 0 and -1 becomes 255. The result is opaque.
  return 0xFF000000u | TColor32(rgb[0] & 0xFF) << 16 | TColor32(rgb[1] & 0xFF) << 8 |
         TColor32(rgb[2] & 0xFF);
}

// Alpha is not stored, so reading the text back with PresetTextToColor gives the same colour,
// opaque.
std::string ColorToPresetText(TColor32 color) {
  std::string out(1, '[');
  out += std::to_string(RedComponent(color));
  out += ',';
  out += std::to_string(GreenComponent(color));
  out += ',';
  out += std::to_string(BlueComponent(color));
  out += ']';
  return out;
}

std::string PresetBytesToUtf8(std::string_view bytes) {
  return ToUtf8(bytes, IsValidUtf8(bytes));
}

// Builds the tree line by line. At the first bad line it stops with Error set, and the nodes read
// before it stay in the result. One invalid UTF-8 sequence makes the whole input count as
// Windows-1251.
TPresetReadResult ParseColorPresets(std::string_view bytes) {
  TPresetReadResult result;
  result.Recoded = !IsValidUtf8(bytes);
  const std::string text = ToUtf8(bytes, !result.Recoded);
  // The open nodes from the top level down to the previous node.
  std::vector<TPresetTree*> levels{&result.Nodes};
  std::size_t count = 0;
  std::size_t pos = 0;
  for (std::size_t lineNo = 1; pos < text.size(); ++lineNo) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    pos = end;
    // CR LF counts as one break, a lone CR or LF as one too. A break at the very end adds no node,
    // but an empty line elsewhere becomes a node with empty text.
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;

    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (line.size() > kMaxPresetLineLength) {
      result.Error = where + "longer than " + std::to_string(kMaxPresetLineLength) + " bytes";
      break;
    }
    if (count == kMaxPresetNodes) {
      result.Error = where + "more than " + std::to_string(kMaxPresetNodes) + " entries";
      break;
    }
    // Each leading tab or space is one level. A line of blanks alone has its whole length as level
    // and an empty text.
    const std::size_t indent = line.find_first_not_of("\t ");
    const std::size_t level = indent == std::string_view::npos ? line.size() : indent;
    const std::string_view nodeText = line.substr(level);
    // The previous node's depth is levels.size() - 2; the first line is top level anyway.
    const std::size_t depth = count == 0 ? 0 : level;
    // A node may go at most one level below the previous one: after a top-level node levels holds
    // 2 entries, so depth 1 passes and depth 2 is an error.
    if (depth > levels.size() - 1) {
      result.Error =
          where + "invalid level " + std::to_string(level) + " for \"" + Excerpt(nodeText) + "\"";
      break;
    }
    if (depth >= std::size_t(kMaxPresetDepth)) {
      result.Error = where + "more than " + std::to_string(kMaxPresetDepth) + " levels";
      break;
    }
    // Drops the lists deeper than this node before the push_back below, which may move the earlier
    // siblings and leave pointers to their Children dangling. The lists still held belong to
    // ancestors, which do not move.
    levels.resize(depth + 1);
    TPresetTree& siblings = *levels.back();
    siblings.push_back(TPresetNode{std::string(nodeText), {}});
    levels.push_back(&siblings.back().Children);
    ++count;
  }
  return result;
}

// Every line ends in CR LF, the last one included; an empty tree gives an empty text, which reads
// back as no nodes.
std::string FormatColorPresets(const TPresetTree& nodes) {
  std::string out;
  FormatNodes(nodes, 0, out);
  // Reading takes a byte-order mark off the start: a first text that begins with one
  // keeps it behind another.
  if (out.compare(0, 3, kByteOrderMark) == 0) out.insert(0, kByteOrderMark);
  return out;
}

TPresetReadResult LoadColorPresetsFile(const std::string& path) {
  TFileInStream in(path);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (in.Remaining() > kMaxPresetsFileSize)
    throw EFileError(ReadErrorMessage(
        path,
        "larger than " + std::to_string(kMaxPresetsFileSize >> 20) + " MB, not a presets file"));
  const std::size_t size = std::size_t(in.Remaining());
  std::string bytes(size, '\0');
  bytes.resize(in.ReadSome(bytes.data(), bytes.size()));
  TPresetReadResult result = ParseColorPresets(bytes);
  // A parse error wins over a short read, as a cut-off text can cause one itself. In both cases
  // the nodes parsed so far are kept.
  if (!result.Error.empty())
    result.Error = path + ", " + result.Error;
  else if (bytes.size() < size)
    result.Error = ReadErrorMessage(path, "only " + std::to_string(bytes.size()) + " of " +
                                              std::to_string(size) + " bytes could be read");
  return result;
}

// Turns read failures into Error instead of throwing, and keeps a backup whenever a later save
// could lose something: after an error, a partial read or a recoding.
TPresetsStart StartColorPresetsFile(const std::string& path) {
  TPresetsStart start;
  try {
    TPresetReadResult r = LoadColorPresetsFile(path);
    start.Nodes = std::move(r.Nodes);
    start.Error = std::move(r.Error);
    if (start.Error.empty() && r.Recoded) {
      start.Recoded = true;
      start.Error = path + ": not UTF-8 text; read as Windows-1251, to be written as UTF-8";
    }
  } catch (const std::exception& e) {
    start.Error = e.what();
  }
  if (start.Error.empty()) return start;
  // Nothing there (also a dangling link): nothing to lose.
  struct stat st {};
  // stat follows links, hence the dangling case. Any other stat failure goes on to the backup, as
  // a file may well be there.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return start;
  try {
    start.Backup = KeepFileBackup(path);
  } catch (const EFileError& e) {
    start.BackupError = e.what();
    // With no backup, the file holds the only copy of what could not be read, so it is marked as
    // not to be written.
    start.Writable = false;
  }
  return start;
}

void SaveColorPresetsFile(const std::string& path, const TPresetTree& nodes) {
  // The text is complete before the file is touched, and Commit runs only if Write did not throw.
  const std::string text = FormatColorPresets(nodes);
  TSafeFileWriter out(path);
  out.Write(text.data(), text.size());
  out.Commit();
}
