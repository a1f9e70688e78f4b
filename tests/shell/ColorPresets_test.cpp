// The colour presets as data: colour texts, the reading rules of colors.ini, the writing,
// the 8-bit fallback and the limits against damaged files.
#include "shell/ColorPresets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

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
