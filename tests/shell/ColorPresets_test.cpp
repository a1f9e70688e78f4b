// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour presets as data: colour texts, the reading rules of colors.ini, the writing,
// the 8-bit fallback and the limits against damaged files.
#include "shell/ColorPresets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileBackup.h"
#include "platform/SafeFile.h"
#include "tests/formats/FileTestUtil.h"

namespace {

// A tree as "a(b,c),d": children in parentheses.
std::string Render(const TPresetTree& nodes) {
  std::string out;
  for (const TPresetNode& n : nodes) {
    if (!out.empty()) out += ',';
    out += n.Text;
    if (!n.Children.empty()) out += "(" + Render(n.Children) + ")";
  }
  return out;
}

std::size_t CountNodes(const TPresetTree& nodes) {
  std::size_t n = nodes.size();
  for (const TPresetNode& c : nodes) n += CountNodes(c.Children);
  return n;
}

TColor32 Rgb(int r, int g, int b) {
  return 0xFF000000u | TColor32(r) << 16 | TColor32(g) << 8 | TColor32(b);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The i-th backup name of a file: .bak, .bak.1, ...
std::string BackupName(const std::string& path, int i) {
  std::string name = path + ".bak";
  if (i) {
    name += '.';
    name += std::to_string(i);
  }
  return name;
}

}  // namespace

TEST(ColorPresets, ColourTexts) {
  const struct {
    const char* text;
    TColor32 color;
  } cases[] = {
      {"[12,34,56]", Rgb(12, 34, 56)},
      {"[12, 34, 56]", Rgb(12, 34, 56)},
      {"[300,0,0]", Rgb(44, 0, 0)},
      {"[-1,256,511]", Rgb(255, 0, 255)},
      {"[+5,0,0]", Rgb(5, 0, 0)},
      {"[12,34]", clBlack32},
      {"[a,b,c]", clBlack32},
      {"[12,34,x]", clBlack32},
      {"[]", clBlack32},
      {"", clBlack32},
      {"[   ]", clBlack32},
      // Empty parts, also of spaces alone, are dropped; parts after the third are ignored.
      {"[1,,2,,3]", Rgb(1, 2, 3)},
      {"[1, ,2,3]", Rgb(1, 2, 3)},
      {"[[1]][2][3]", Rgb(1, 2, 3)},
      {"[1,2,3,junk]", Rgb(1, 2, 3)},
      {"1,2,3", Rgb(1, 2, 3)},
      // Only leading spaces are skipped: what follows must be a whole number.
      {"[1 ,2,3]", clBlack32},
      {"[\t1,2,3]", clBlack32},
      {"[1.5,2,3]", clBlack32},
      {"[0x10,2,3]", clBlack32},
      {"[2147483647,0,0]", Rgb(255, 0, 0)},
      {"[2147483648,0,0]", clBlack32},
      {"[-2147483648,0,0]", Rgb(0, 0, 0)},
      {"[99999999999999999999,0,0]", clBlack32},
  };
  for (const auto& c : cases) EXPECT_EQ(PresetTextToColor(c.text), c.color) << c.text;

  EXPECT_EQ(ColorToPresetText(Rgb(255, 128, 0)), "[255,128,0]");
  EXPECT_EQ(ColorToPresetText(0x00000000u), "[0,0,0]");
  EXPECT_EQ(PresetTextToColor(ColorToPresetText(Rgb(7, 200, 99))), Rgb(7, 200, 99));
  EXPECT_TRUE(IsCategory("Кожа"));
  EXPECT_TRUE(IsCategory(""));
  EXPECT_FALSE(IsCategory("Sky [evening]"));
  EXPECT_FALSE(IsCategory("[1,2,3]"));
}

TEST(ColorPresets, ReadingRules) {
  const struct {
    std::string bytes;
    const char* tree;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\r\n", "a"},  // the final line break starts no further line
      {"a\r\n\r\n", "a,"},
      {"a\nb\rc\r\nd", "a,b,c,d"},
      {"a\n\n\tb", "a,(b)"},  // an empty line is a category without a name
      {"a\n\tb\n\t\tc\nd", "a(b(c)),d"},
      {"a\n\tb\n\t\tc\n\td", "a(b(c),d)"},
      {"a\n\tb\n\t\tc\n\t\t\td\ne", "a(b(c(d))),e"},
      // Spaces count as levels too, mixed with tabs.
      {"a\n b\n\t c\n  d", "a(b(c,d))"},
      {"a\n\t", "a()"},
      // The first line is top level whatever its indentation; later lines count from it.
      {"\t\ta\n\tb", "a(b)"},
      {"\t\ta\nb", "a,b"},
      // The text after the indentation keeps its own inner blanks.
      {"a \n\tb  c ", "a (b  c )"},
  };
  for (const auto& c : cases) {
    const TPresetReadResult r = ParseColorPresets(c.bytes);
    EXPECT_EQ(r.Error, "") << c.bytes;
    EXPECT_EQ(Render(r.Nodes), c.tree) << c.bytes;
  }
}

TEST(ColorPresets, LevelJumpStopsWithTheNodesBefore) {
  TPresetReadResult r = ParseColorPresets("Sky\r\n\t\t[1,2,3]\r\nWood\r\n");
  EXPECT_EQ(Render(r.Nodes), "Sky");
  EXPECT_EQ(r.Error, "line 2: invalid level 2 for \"[1,2,3]\"");

  r = ParseColorPresets("a\n\tb\n\t\t\tc\nd");
  EXPECT_EQ(Render(r.Nodes), "a(b)");
  EXPECT_NE(r.Error.find("line 3: invalid level 3"), std::string::npos) << r.Error;

  // The first line's own level does not count: its successor may be at most one deeper
  // than the top.
  r = ParseColorPresets("\t\ta\n\t\tb");
  EXPECT_EQ(Render(r.Nodes), "a");
  EXPECT_NE(r.Error.find("invalid level 2"), std::string::npos);

  // A long text is cut in the message, at a whole character.
  std::string name;
  for (int i = 0; i < 100; ++i) name += "Ж";
  r = ParseColorPresets("a\n\t\t" + name);
  EXPECT_EQ(r.Error, "line 2: invalid level 2 for \"" + name.substr(0, 120) + "...\"");
}

TEST(ColorPresets, SixLinesRoundTripByteForByte) {
  const std::string file =
      "Кожа\r\n\t[255,224,196]\r\n\t[141,85,54]\r\nНебо\r\n\t[120,170,225]\r\n\t[1,2,3]\r\n";
  const TPresetReadResult r = ParseColorPresets(file);
  ASSERT_EQ(r.Error, "");
  EXPECT_EQ(Render(r.Nodes), "Кожа([255,224,196],[141,85,54]),Небо([120,170,225],[1,2,3])");
  EXPECT_EQ(FormatColorPresets(r.Nodes), file);

  EXPECT_EQ(FormatColorPresets({}), "");
  EXPECT_TRUE(ParseColorPresets("").Nodes.empty());

  // Deeper levels a file may hold are kept as read.
  const std::string deep = "a\r\n\tb\r\n\t\tc\r\n\t\t\t[1,2,3]\r\n";
  EXPECT_EQ(FormatColorPresets(ParseColorPresets(deep).Nodes), deep);

  // A name that starts with a space is written with it, and comes back one level deeper.
  const TPresetTree spaced = {{"a", {}}, {" b", {}}};
  EXPECT_EQ(FormatColorPresets(spaced), "a\r\n b\r\n");
  EXPECT_EQ(Render(ParseColorPresets(FormatColorPresets(spaced)).Nodes), "a(b)");

  // Reading takes a byte-order mark off the start, so a first name that begins with one
  // is written behind another.
  const TPresetTree marked = {
      {"\xEF\xBB\xBF"
       "a",
       {{"\xEF\xBB\xBF"
         "b",
         {}}}}};
  EXPECT_EQ(FormatColorPresets(marked),
            "\xEF\xBB\xBF\xEF\xBB\xBF"
            "a\r\n\t\xEF\xBB\xBF"
            "b\r\n");
  EXPECT_EQ(ParseColorPresets(FormatColorPresets(marked)).Nodes, marked);
}

TEST(ColorPresets, EightBitFilesAreWindows1251) {
  // "Кожа", "Ёлка", "ёж" and "№" in Windows-1251.
  const std::string cp1251 =
      "\xCA\xEE\xE6\xE0\r\n\t[1,2,3]\r\n\xA8\xEB\xEA\xE0\r\n\xB8\xE6 \xB9\r\n";
  const TPresetReadResult r = ParseColorPresets(cp1251);
  ASSERT_EQ(r.Error, "");
  EXPECT_EQ(Render(r.Nodes), "Кожа([1,2,3]),Ёлка,ёж №");
  EXPECT_EQ(FormatColorPresets(r.Nodes), "Кожа\r\n\t[1,2,3]\r\nЁлка\r\nёж №\r\n");

  // Valid UTF-8 stays as it is, without a byte-order mark.
  EXPECT_EQ(PresetBytesToUtf8("\xEF\xBB\xBFНебо"), "Небо");
  EXPECT_EQ(PresetBytesToUtf8("plain"), "plain");
  // Overlong forms and lone surrogates are not UTF-8.
  EXPECT_EQ(PresetBytesToUtf8("\xC0\xAF"), "\xD0\x90\xD0\x87");              // "АЇ"
  EXPECT_EQ(PresetBytesToUtf8("\xED\xA0\x80"), "\xD0\xBD\xC2\xA0\xD0\x82");  // "н", NBSP, "Ђ"
  EXPECT_EQ(PresetBytesToUtf8("\x98"), "\xEF\xBF\xBD");  // unassigned in Windows-1251
}

TEST(ColorPresets, DamagedTextsStopAtALimit) {
  // A line beyond the length limit stops the reading after the lines before it.
  TPresetReadResult r =
      ParseColorPresets("a\n\t[1,2,3]\n" + std::string(kMaxPresetLineLength + 1, 'x') + "\nb");
  EXPECT_EQ(Render(r.Nodes), "a([1,2,3])");
  EXPECT_EQ(r.Error, "line 3: longer than 1024 bytes");
  // Indentation counts towards it: a million tabs is no level to descend to.
  r = ParseColorPresets("a\n" + std::string(1000000, '\t') + "b");
  EXPECT_EQ(Render(r.Nodes), "a");
  EXPECT_FALSE(r.Error.empty());

  // Nesting one level deeper on every line stops at the depth limit.
  std::string deep;
  for (int i = 0; i < 2 * kMaxPresetDepth; ++i) deep += std::string(std::size_t(i), '\t') + "n\n";
  r = ParseColorPresets(deep);
  EXPECT_EQ(CountNodes(r.Nodes), std::size_t(kMaxPresetDepth));
  EXPECT_EQ(r.Error, "line 33: more than 32 levels");

  // A million lines: the entries up to the limit are kept.
  std::string many;
  for (int i = 0; i < 1000000; ++i) many += "c\n";
  r = ParseColorPresets(many);
  EXPECT_EQ(r.Nodes.size(), kMaxPresetNodes);
  EXPECT_EQ(r.Error, "line 20001: more than 20000 entries");

  // Binary noise reads as some tree or an error, never worse; what it gives writes and
  // reads back the same.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string noise(std::size_t(rng() % 3000), '\0');
    for (char& c : noise) c = char(rng() % 4 == 0 ? "\t \r\n["[rng() % 5] : rng());
    r = ParseColorPresets(noise);
    const std::string written = FormatColorPresets(r.Nodes);
    const TPresetReadResult again = ParseColorPresets(written);
    EXPECT_EQ(again.Error, "");
    EXPECT_EQ(again.Nodes, r.Nodes);
  }
}

TEST(ColorPresets, Files) {
  const filetest::TScratch dir;
  const std::string path = dir("colors.ini");
  const TPresetTree tree = {{"Кожа", {{"[1,2,3]", {}}}}, {"", {}}, {"Небо", {}}};
  SaveColorPresetsFile(path, tree);
  EXPECT_EQ(ReadAll(path), "Кожа\r\n\t[1,2,3]\r\n\r\nНебо\r\n");
  TPresetReadResult r = LoadColorPresetsFile(path);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Nodes, tree);

  SaveColorPresetsFile(path, {});
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_TRUE(LoadColorPresetsFile(path).Nodes.empty());

  // An error part-way names the file.
  WriteAll(path, "a\n\t\tb\n");
  r = LoadColorPresetsFile(path);
  EXPECT_EQ(Render(r.Nodes), "a");
  EXPECT_EQ(r.Error, path + ", line 2: invalid level 2 for \"b\"");

  const std::string missing = dir("none.ini");
  EXPECT_THROW(LoadColorPresetsFile(missing), EFileError);
  try {
    LoadColorPresetsFile(missing);
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read " + missing + ": No such file or directory");
  }
  EXPECT_THROW(LoadColorPresetsFile(dir("")), EFileError);  // a folder

  // An oversized file is not read at all.
  WriteAll(path, std::string(kMaxPresetsFileSize + 1, 'a'));
  EXPECT_THROW(LoadColorPresetsFile(path), EFileError);

  // A failed write leaves no file behind.
  const std::string nowhere = dir("no/such/folder/colors.ini");
  EXPECT_THROW(SaveColorPresetsFile(nowhere, tree), EFileError);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST(ColorPresets, AFileNotReadWholeIsKeptAside) {
  std::string longLine = "Кожа\r\n\t[1,2,3]\r\nЛес\r\n\t" + std::string(2000, '7') + "\r\n";
  for (int i = 0; i < 40; ++i) longLine += "\t[" + std::to_string(i) + ",0,0]\r\n";
  std::string huge;
  while (huge.size() <= kMaxPresetsFileSize) huge += "Небо\r\n\t[120,170,225]\r\n";
  std::string many;
  for (std::size_t i = 0; i <= kMaxPresetNodes; ++i) many += "c\r\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* tree;   // what was read, as the tree keeps it (nullptr: not compared)
    const char* error;  // a part of the message
    bool recoded;
  } cases[] = {
      {"level jump", "Sky\r\n\t[1,2,3]\r\nWood\r\n\t\t\t[4,5,6]\r\nLost\r\n", "Sky([1,2,3]),Wood",
       ", line 4: invalid level 3 for \"[4,5,6]\"", false},
      {"long line", longLine, "Кожа([1,2,3]),Лес", ", line 4: longer than 1024 bytes", false},
      {"over 4 MB", huge, "", ": larger than 4 MB, not a presets file", false},
      {"too many entries", many, nullptr, ", line 20001: more than 20000 entries", false},
      // Not UTF-8: broken sequences, read as the 8-bit encoding.
      {"bad UTF-8", "Sky\r\n\t[1,2,3]\r\n\xD0\r\n\xFF\xFE\r\n", "Sky([1,2,3]),Р,яю",
       ": not UTF-8 text; read as Windows-1251, to be written as UTF-8", true},
      {"Windows-1251", "\xCA\xEE\xE6\xE0\r\n\t[1,2,3]\r\n", "Кожа([1,2,3])",
       ": not UTF-8 text; read as Windows-1251, to be written as UTF-8", true},
      // Both: the reading error is the one told.
      {"Windows-1251 and a level jump", "\xCA\xEE\xE6\xE0\r\n\t\t[1,2,3]\r\n", "Кожа",
       ", line 2: invalid level 2 for \"[1,2,3]\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const filetest::TScratch dir;
    const std::string path = dir("colors.ini");
    WriteAll(path, c.bytes);
    TPresetsStart s = StartColorPresetsFile(path);
    if (c.tree) {
      EXPECT_EQ(Render(s.Nodes), c.tree);
    }
    EXPECT_EQ(s.Error.rfind(std::string(c.error)), s.Error.size() - std::strlen(c.error))
        << s.Error;
    EXPECT_NE(s.Error.find(path), std::string::npos) << s.Error;
    EXPECT_EQ(s.Recoded, c.recoded);
    EXPECT_EQ(s.Backup, path + ".bak");
    EXPECT_EQ(s.BackupError, "");
    EXPECT_TRUE(s.Writable);
    // The close writes what was read; the original's bytes stay where the message says.
    SaveColorPresetsFile(path, s.Nodes);
    EXPECT_EQ(ReadAll(s.Backup), c.bytes);
    EXPECT_EQ(ReadAll(path), FormatColorPresets(s.Nodes));
    // What was written reads whole, and is written back as it is, with no second backup.
    s = StartColorPresetsFile(path);
    EXPECT_EQ(s.Error, "");
    EXPECT_EQ(s.Backup, "");
    SaveColorPresetsFile(path, s.Nodes);
    EXPECT_EQ(dir.Names().size(), 2u);
    EXPECT_EQ(ReadAll(path + ".bak"), c.bytes);
  }
}

TEST(ColorPresets, StartingOverFilesReadWholeOrNotThere) {
  const filetest::TScratch dir;
  const std::string path = dir("colors.ini");
  // Read whole, also with a byte-order mark, other line breaks and spaces for tabs: no
  // backup, nothing beside it.
  for (const std::string bytes : {"", "A\r\n\t[1,2,3]\r\n", "\xEF\xBB\xBFНебо\n [1,2,3]\rB"}) {
    WriteAll(path, bytes);
    const TPresetsStart s = StartColorPresetsFile(path);
    EXPECT_EQ(s.Error, "");
    EXPECT_EQ(s.Backup, "");
    EXPECT_TRUE(s.Writable);
    EXPECT_EQ(dir.Names().size(), 1u);
  }
  // No file at all (also a link to none): reported, and nothing to keep.
  std::filesystem::remove(path);
  TPresetsStart s = StartColorPresetsFile(path);
  EXPECT_EQ(s.Error, "Cannot read " + path + ": No such file or directory");
  EXPECT_EQ(s.Backup, "");
  EXPECT_TRUE(s.Writable);
  std::filesystem::create_symlink(dir("none"), path);
  s = StartColorPresetsFile(path);
  EXPECT_EQ(s.Backup, "");
  EXPECT_TRUE(s.Writable);
  std::filesystem::remove(path);

  // A damaged file whose original cannot be kept aside is not to be written over.
  WriteAll(path, "a\r\n\t\tb\r\n");
  for (int i = 0; i < kMaxFileBackups; ++i) WriteAll(BackupName(path, i), "");
  s = StartColorPresetsFile(path);
  EXPECT_EQ(s.Error, path + ", line 2: invalid level 2 for \"b\"");
  EXPECT_EQ(s.Backup, "");
  EXPECT_EQ(s.BackupError.rfind("Cannot keep a backup of " + path + ": ", 0), 0u) << s.BackupError;
  EXPECT_FALSE(s.Writable);

  // A folder where the file should be: not a file to keep either.
  const std::string folder = dir("folder.ini");
  std::filesystem::create_directory(folder);
  s = StartColorPresetsFile(folder);
  EXPECT_EQ(s.Error, "Cannot read " + folder + ": not a regular file");
  EXPECT_FALSE(s.Writable);
}
