// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/IniFolderTest.h"

namespace fs = std::filesystem;

namespace {

using IniFileTest = TIniFolderTest;

// The default 99 marks a refused text. Blanks around a number are accepted, but trailing
// characters refuse the whole text. Decimal must fit a signed 32-bit value, so 2147483648 fails,
// while hexadecimal may use all 32 bits: 0xFFFFFFFF wraps to -1, and nine digits are too many.
TEST(IniIntegers, DecimalHexAndGarbage) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+5", 5},
      {" 12 ", 12},
      {"0x10", 16},
      {"0X1f", 31},
      {"0xFFFFFFFF", -1},
      {"0x", 99},
      {"0x123456789", 99},
      {"0xg1", 99},
      {"abc", 99},
      {"", 99},
      {"-", 99},
      {"12abc", 99},
      {"2147483647", 2147483647},
      {"2147483648", 99},
      {"-2147483648", INT32_MIN},
      {"1.5", 99},
  };
  for (const Case& c : cases) EXPECT_EQ(IniStrToIntDef(c.text, 99), c.expected) << c.text;
  std::int32_t v = 0;
  EXPECT_FALSE(TryStrToInt("0x10", v));  // the hexadecimal form is the file's rule only
  EXPECT_TRUE(TryStrToInt("-3", v));
  EXPECT_EQ(v, -3);
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefault) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("General", "MaxUndoMem", 64), 64);
  EXPECT_EQ(ini.ReadString("General", "PaletteType", "hs"), "hs");
  EXPECT_TRUE(ini.ReadBool("File", "ConfirmClose", true));
  EXPECT_FALSE(fs::exists(path_)) << "reading must not create the file";
  Put("[General]\nOther=1\n");
  // Here the section exists without the key; the next read has no section at all. Both fall back
  // to the default.
  EXPECT_EQ(ini.ReadInteger("General", "MaxUndoMem", 64), 64);
  EXPECT_EQ(ini.ReadInteger("File", "MRUNo", 4), 4);
}

// Section and key names match in any case, and blanks around the key and the value are dropped. BF
// gives 7 because the first of two equal keys counts, and UseFilter=2 shows that a true value need
// not be 1.
TEST_F(IniFileTest, ReadsWithLooseCaseBlanksAndFirstDuplicateWins) {
  Put("; comment\r\n[colorization]\r\n  bf = 7 \r\nBF=8\r\nUseFilter=2\r\nMethod=0\r\n"
      "[Colorization]\r\nRF=5\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Colorization", "BF", 4), 7);
  EXPECT_TRUE(ini.ReadBool("Colorization", "UseFilter", false));
  EXPECT_FALSE(ini.ReadBool("Colorization", "Method", true));
  // RF=5 stands under a second header of the same name, so it is not found and the default 3 comes
  // back.
  EXPECT_EQ(ini.ReadInteger("Colorization", "RF", 3), 3);  // only the first section counts
  EXPECT_EQ(ini.ReadString("colorization", "bf", ""), "7");
}

TEST_F(IniFileTest, TextsAreCutAt2047CharactersWithoutSplittingOne) {
  const std::string longAscii(3000, 'a');
  std::string longUtf8;
  while (longUtf8.size() < 3000) longUtf8 += "\xD0\x96";  // Cyrillic Zhe, two bytes
  Put("[RecentFiles]\nMRU1=" + longAscii + "\nMRU2=" + longUtf8 + "\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("RecentFiles", "MRU1", ""), std::string(2047, 'a'));
  // The limit counts bytes: 2047 would end in the middle of a two-byte letter, so the text stops
  // after 1023 letters, at 2046 bytes.
  EXPECT_EQ(ini.ReadString("RecentFiles", "MRU2", "").size(), 2046u);
}

TEST_F(IniFileTest, WritingCreatesFileAndSectionsAndKeepsForeignLines) {
  TIniFile ini(path_);
  ini.WriteString("General", "PaletteType", "hs");
  ini.WriteBool("General", "UseUndoCompression", true);
  ini.WriteInteger("File", "MRUNo", 4);
  // Booleans are stored as 1 or 0, and a blank line is put before a section added to a file that
  // has text already.
  EXPECT_EQ(Get(), "[General]\nPaletteType=hs\nUseUndoCompression=1\n\n[File]\nMRUNo=4\n");

  Put("[RecentFiles]\r\nMRU1=/home/u/a.tnv\r\n\r\n; keep me\r\n[General]\r\nmaxundomem=8\r\n"
      "Unknown=x\r\n\r\n[ToolbarttbColors]\r\nRev=2000\r\n");
  // The file was replaced behind this object's back, so a write must start from what is on disk
  // now, not from text remembered from the earlier writes.
  ini.WriteInteger("General", "MaxUndoMem", 32);
  ini.WriteBool("General", "UseUndoCompression", false);
  ini.WriteString("Colorization", "BF", "4");
  // An existing key keeps its place and spelling and changes only its value. A new key goes after
  // the last entry of its section, before the blank line, and a new section goes at the end. Added
  // lines take the file's CRLF endings.
  EXPECT_EQ(Get(),
            "[RecentFiles]\r\nMRU1=/home/u/a.tnv\r\n\r\n; keep me\r\n[General]\r\n"
            "maxundomem=32\r\nUnknown=x\r\nUseUndoCompression=0\r\n\r\n[ToolbarttbColors]\r\n"
            "Rev=2000\r\n\r\n[Colorization]\r\nBF=4\r\n");
}

TEST_F(IniFileTest, DeleteKeyEraseSectionAndListings) {
  Put("[RecentFiles]\nMRU1=a\nMRU2=b\nMRU3=c\n[Other]\nk=v\n");
  TIniFile ini(path_);
  ini.DeleteKey("RecentFiles", "MRU2");
  // Deleting a key that is not there is no error and changes nothing.
  ini.DeleteKey("RecentFiles", "MRU9");
  EXPECT_EQ(ini.ReadSection("RecentFiles"), (std::vector<std::string>{"MRU1", "MRU3"}));
  // Erasing takes the header and its keys up to the next header, and finds the section in any
  // case.
  ini.EraseSection("recentfiles");
  EXPECT_FALSE(ini.SectionExists("RecentFiles"));
  EXPECT_EQ(Get(), "[Other]\nk=v\n");
}

TEST_F(IniFileTest, RejectsNamesAndValuesThatWouldBreakTheFile) {
  TIniFile ini(path_);
  // A line break would split the entry into two lines, and an equals sign in a key would move the
  // point where key and value divide. The refusal comes before anything is written, so the file is
  // not even created.
  EXPECT_THROW(ini.WriteString("Recent\nFiles", "MRU1", "x"), EIniFileException);
  EXPECT_THROW(ini.WriteString("RecentFiles", "MR=U1", "x"), EIniFileException);
  EXPECT_THROW(ini.WriteString("RecentFiles", "MRU1", "a\nb"), EIniFileException);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, FailedWriteReportsPathAndLeavesNoTrace) {
  // A regular file where the folder should be stops even a privileged user.
  const std::string blocker = (dir_ / "blocker").string();
  std::ofstream(blocker) << "x";
  TIniFile ini(blocker + "/sub/Tintavo.ini");
  try {
    ini.WriteInteger("General", "MaxUndoMem", 64);
    FAIL() << "the write should fail";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + blocker + "/sub/Tintavo.ini");
  }
  // The target is a folder: the rename fails and the temporary file is removed.
  fs::create_directories(path_);
  EXPECT_THROW(TIniFile(path_).WriteInteger("A", "B", 1), EIniFileException);
  // The two entries are the blocker file and the folder at path_; a temporary file left behind
  // would be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

TEST_F(IniFileTest, OversizedFileReadsAsEmptyAndIsNotReplaced) {
  {
    std::ofstream out(path_, std::ios::binary);
    out << "[General]\nMaxUndoMem=8\n";
    // The filler alone reaches the limit, so the lines before it push the file over.
    out << std::string(kMaxIniFileSize, ';');
  }
  TIniFile ini(path_);
  // The file does hold MaxUndoMem=8; getting 64 shows that none of it was used. Writing has to
  // fail as well, since saving from an empty reading would discard the contents.
  EXPECT_EQ(ini.ReadInteger("General", "MaxUndoMem", 64), 64);
  EXPECT_THROW(ini.WriteInteger("General", "MaxUndoMem", 1), EIniFileException);
  EXPECT_GT(fs::file_size(path_), kMaxIniFileSize);
}

TEST_F(IniFileTest, BinaryGarbageNeverBreaksReading) {
  std::string junk;
  // 7919 is odd, so the low byte runs through all 256 values, 16 times over in 4096 steps; the
  // junk thus includes NULs, line breaks and brackets.
  for (int i = 0; i < 4096; ++i) junk += char((i * 7919) & 0xFF);
  Put(junk + "\n[Colorization]\nBlockSize=0x10\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Colorization", "BlockSize", 85000), 16);
  ini.WriteInteger("Colorization", "BF", 4);
  EXPECT_EQ(ini.ReadInteger("Colorization", "BF", 0), 4);
  EXPECT_EQ(Get().substr(0, junk.size()), junk);
}

TEST(SettingsFolder, OverrideThenPortableThenUserFolder) {
  // The lookup is passed in as a function, so no real folder is touched. It finds a settings file
  // beside the program in /opt/tintavo only, and the override still wins over that one.
  const auto exists = [](const std::string& p) { return p == "/opt/tintavo/Tintavo.ini"; };
  EXPECT_EQ(DecideSettingsFolder("/tmp/t", "/opt/tintavo", "/home/u/.config/Tintavo", exists),
            "/tmp/t");
  EXPECT_EQ(DecideSettingsFolder("", "/opt/tintavo", "/home/u/.config/Tintavo", exists),
            "/opt/tintavo");
  EXPECT_EQ(DecideSettingsFolder("", "/usr/bin", "/home/u/.config/Tintavo", exists),
            "/home/u/.config/Tintavo");
}

}  // namespace
