// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/SettingsTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/IniFile.h"
#include "tests/platform/IniFolderTest.h"

namespace fs = std::filesystem;

namespace {

using SettingsTableTest = TIniFolderTest;

// A value other than the setting's default, as the file would hold it.
std::string OtherValue(const TSetting& s) {
  // Every result differs from the default: text other than "hs" gets an x in front, so "published"
  // gives "xpublished", one character longer.
  if (s.IsText()) return s.DefaultText == "hs" ? "rgb" : std::string("x").append(s.DefaultText);
  // 0 becomes 1, 1 becomes 0 and larger defaults drop by one, so 64 gives 63 and 85000 gives
  // 84999.
  return std::to_string(s.Default == 0 ? 1 : s.Default > 1 ? s.Default - 1 : 0);
}

}  // namespace

TEST_F(SettingsTableTest, EveryKeyWithItsDefaultInTheDialogsOrder) {
  const struct {
    const char* section;
    const char* key;
    std::int32_t number;
    const char* text;
  } expected[] = {
      {"General", "PaletteType", 0, "hs"},
      {"General", "MaxUndoMem", 64, ""},
      {"General", "UseUndoCompression", 1, ""},
      {"File", "ConfirmClose", 1, ""},
      {"File", "MRUNo", 4, ""},
      {"File", "JPEGQuality", 90, ""},
      {"Colorization", "Method", 1, ""},
      {"Colorization", "UseFilter", 0, ""},
      {"Colorization", "BF", 4, ""},
      {"Colorization", "RF", 3, ""},
      {"Colorization", "BlockSize", 85000, ""},
      {"Tintavo", "SlowWeights", 0, "published"},
  };
  // A mismatch has to end the test here, because the loop below indexes settings::All by the
  // length of expected and would run past the end of a shorter table.
  ASSERT_EQ(std::size(settings::All), std::size(expected));
  // A missing file gives every default, and reading it makes no file.
  const TIniFile ini(path_);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TSetting& s = *settings::All[i];
    EXPECT_EQ(s.Section, expected[i].section);
    EXPECT_EQ(s.Key, expected[i].key);
    EXPECT_EQ(s.DefaultText, expected[i].text) << s.Key;
    // For text settings the number column is not compared, so the 0 beside "hs" has no meaning;
    // for the others it is compared as decimal text.
    EXPECT_EQ(s.IsText() ? ReadSettingText(ini, s) : std::to_string(ReadSetting(ini, s)),
              s.IsText() ? expected[i].text : std::to_string(expected[i].number))
        << s.Key;
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsTableTest, WrittenValuesReadBackAndGarbageGivesTheDefault) {
  TIniFile ini(path_);
  ini.Update([](TIniText& t) {
    for (const TSetting* s : settings::All) WriteSetting(t, *s, OtherValue(*s));
  });
  std::set<std::pair<std::string_view, std::string_view>> keys;
  std::ostringstream file;
  std::string_view section;
  for (const TSetting* s : settings::All) {
    EXPECT_TRUE(keys.emplace(s->Section, s->Key).second) << s->Key;  // no key twice
    EXPECT_EQ(s->IsText() ? ReadSettingText(ini, *s) : std::to_string(ReadSetting(ini, *s)),
              OtherValue(*s))
        << s->Key;
    // A header is due only where the section changes, with a blank line before each but the first.
    // A section whose entries were split up in settings::All would get a second header here.
    if (s->Section != section) {
      file << (section.empty() ? "" : "\n") << "[" << s->Section << "]\n";
      section = s->Section;
    }
    file << s->Key << "=" << OtherValue(*s) << "\n";
  }
  EXPECT_EQ(Get(), file.str());

  ini.Update([](TIniText& t) {
    // BlockSize also gets "none" and is then overwritten inside the same update, so the last check
    // shows that the later write wins and a good value is read among damaged ones.
    for (const TSetting* s : settings::All)
      if (!s->IsText()) WriteSetting(t, *s, "none");
    WriteSetting(t, settings::BlockSize, 1234);
  });
  for (const TSetting* s : settings::All) {
    if (!s->IsText() && s != &settings::BlockSize) {
      EXPECT_EQ(ReadSetting(ini, *s), s->Default) << s->Key;
    }
  }
  EXPECT_EQ(ReadSetting(ini, settings::BlockSize), 1234);
}
