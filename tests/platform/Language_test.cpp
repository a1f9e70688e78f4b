// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Language.h"

#include <gtest/gtest.h>

TEST(Language, CodesAsUsersWriteThem) {
  const std::pair<const char*, std::optional<TLanguage>> cases[] = {
      {"ru", TLanguage::Russian},
      {"EN", TLanguage::English},
      {" en ", TLanguage::English},
      {"en_GB.UTF-8", TLanguage::English},
      {"ru-RU", TLanguage::Russian},
      {"en@latin", TLanguage::English},
      {"", std::nullopt},
      {"fr", std::nullopt},
      {"english", std::nullopt},
      {"e", std::nullopt},
      {"_en", std::nullopt},
  };
  // Two letters count, in either case and with blanks around them, if the text ends there or a
  // separator such as _, - or @ follows. So en_GB.UTF-8 is English, but "english" is nothing.
  for (const auto& [code, expected] : cases) EXPECT_EQ(LanguageFromCode(code), expected) << code;
  // The code given out for a language must lead back to that language.
  for (TLanguage l : {TLanguage::Russian, TLanguage::English})
    EXPECT_EQ(LanguageFromCode(LanguageCode(l)), l);
}

TEST(Language, CommandLineThenEnvironmentThenSetting) {
  struct TCase {
    std::optional<std::string> cmd, env, setting;
    TLanguage expected;
  };
  const TCase cases[] = {
      {{}, {}, {}, TLanguage::Russian},
      {{}, {}, "en", TLanguage::English},
      {{}, "ru", "en", TLanguage::Russian},
      {"en", "ru", "ru", TLanguage::English},
      {"ru", "en", "en", TLanguage::Russian},
      // A source that names no language we speak leaves the choice to the next one.
      {"xx", "", "en", TLanguage::English},
      {{}, "de", {}, TLanguage::Russian},
      {{}, {}, "garbage", TLanguage::Russian},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ChooseLanguage({c.cmd, c.env, c.setting, {}}), c.expected)
        << c.cmd.value_or("-") << " " << c.env.value_or("-") << " " << c.setting.value_or("-");
}

TEST(Language, TheSystemsLocaleAsGettextReadsIt) {
  using V = std::vector<std::string>;
  // The user's languages as Qt lists them for the variables beside them.
  const V en{"en-US", "en-Latn-US", "en"}, ru{"ru-RU", "ru-Cyrl-RU", "ru"},
      de{"de-DE", "de-Latn-DE", "de"}, c{"C"};
  struct TCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    V ui;
    TLanguage expected;
  };
  const TCase cases[] = {
      {"", "", "en_US.UTF-8", en, TLanguage::English},
      {"", "", "ru_RU.UTF-8", ru, TLanguage::Russian},
      {"", "", "de_DE.UTF-8", de, TLanguage::English},  // a language we lack: English
      {"", "", "uk_UA.UTF-8", {"uk-UA", "uk"}, TLanguage::English},
      // No language at all: the source texts.
      {"", "", "", {}, TLanguage::Russian},
      {"", "", "", c, TLanguage::Russian},
      {"", "", "C", c, TLanguage::Russian},
      {"", "", "POSIX", c, TLanguage::Russian},
      {"", "", "C.UTF-8", c, TLanguage::Russian},
      {"", "", "C.utf8", c, TLanguage::Russian},
      // Under C, LANGUAGE is ignored, though Qt lists it.
      {"", "", "C", {"en", "en-Latn-US"}, TLanguage::Russian},
      {"C", "", "de_DE.UTF-8", {"en"}, TLanguage::Russian},
      // LC_ALL over LC_MESSAGES over LANG; an empty one is an unset one.
      {"C", "ru_RU.UTF-8", "en_US.UTF-8", ru, TLanguage::Russian},
      {"", "C", "en_US.UTF-8", en, TLanguage::Russian},
      {"en_GB.UTF-8", "", "C", {"en-GB", "en"}, TLanguage::English},
      {"", "ru_RU.UTF-8", "", ru, TLanguage::Russian},
      // LANGUAGE's list, as Qt gives it: the first we speak, past the ones we lack.
      {"", "", "de_DE.UTF-8", {"fr", "fr-FR", "ru", "ru-RU"}, TLanguage::Russian},
      {"", "", "ru_RU.UTF-8", {"de", "en", "ru"}, TLanguage::English},
      {"", "", "ru_RU.UTF-8", {"", "  ", "ru"}, TLanguage::Russian},
      {"", "", "en_US.UTF-8", {"de", "C", "en"}, TLanguage::Russian},  // "C": untranslated
      // Qt listing nothing: the variable itself.
      {"", "", "en_US.UTF-8", {}, TLanguage::English},
      {"", "", "ru_RU", {}, TLanguage::Russian},
      {"", "", "sr_RS@latin", {}, TLanguage::English},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SystemLanguage({c.lcAll, c.lcMessages, c.lang, c.ui}), c.expected)
        << "LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages << " LANG=" << c.lang << " ui["
        << c.ui.size() << "]";
}

TEST(Language, ChoicesThenTheSystem) {
  const TSystemLocale en{"", "", "en_US.UTF-8", {"en-US", "en"}};
  const TSystemLocale ru{"", "", "ru_RU.UTF-8", {"ru-RU", "ru"}};
  const TSystemLocale de{"", "", "de_DE.UTF-8", {"de-DE", "de"}};
  const TSystemLocale c{"", "", "C", {"C"}};
  struct TCase {
    std::optional<std::string> cmd, env, setting;
    TSystemLocale system;
    TLanguage expected;
  };
  const TCase cases[] = {
      // Nothing chosen: the locale.
      {{}, {}, {}, en, TLanguage::English},
      {{}, {}, {}, ru, TLanguage::Russian},
      {{}, {}, {}, de, TLanguage::English},
      {{}, {}, {}, c, TLanguage::Russian},
      {{}, {}, {}, {}, TLanguage::Russian},
      // The saved choice over the locale; "system" saved or anything unknown defers to it.
      {{}, {}, "ru", en, TLanguage::Russian},
      {{}, {}, "en", c, TLanguage::English},
      {{}, {}, "system", en, TLanguage::English},
      {{}, {}, "System ", ru, TLanguage::Russian},
      {{}, {}, "fr", en, TLanguage::English},
      // The environment over the saved choice and the locale.
      {{}, "en", "ru", ru, TLanguage::English},
      {{}, "ru", {}, en, TLanguage::Russian},
      {{}, "", "en", ru, TLanguage::English},
      // "system" anywhere hands the choice to the locale, past the sources after it.
      {{}, "system", "ru", en, TLanguage::English},
      {"system", "ru", "ru", en, TLanguage::English},
      {"system", "en", "en", c, TLanguage::Russian},
      // The command line over everything.
      {"en", "ru", "ru", ru, TLanguage::English},
      {"ru", "en", "system", en, TLanguage::Russian},
      {"xx", {}, {}, en, TLanguage::English},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ChooseLanguage({c.cmd, c.env, c.setting, c.system}), c.expected)
        << c.cmd.value_or("-") << " " << c.env.value_or("-") << " " << c.setting.value_or("-")
        << " LANG=" << c.system.Lang;
}

TEST(Language, SystemChoiceAsUsersWriteIt) {
  for (const char* yes : {"system", "SYSTEM", " System\t"}) EXPECT_TRUE(IsSystemChoice(yes)) << yes;
  for (const char* no : {"", "sys", "systems", "en", "system_RU"})
    EXPECT_FALSE(IsSystemChoice(no)) << no;
  EXPECT_EQ(LanguageFromCode(kSystemChoice), std::nullopt);
}

TEST(Language, FindsTheOptionAmongTheArguments) {
  using V = std::vector<std::string>;
  struct TCase {
    V args;
    std::optional<std::string> value;
    bool missing;
  };
  const TCase cases[] = {
      {{"tintavo"}, {}, false},
      {{"tintavo", "a.png"}, {}, false},
      {{"tintavo", "--lang", "en", "a.png"}, "en", false},
      {{"tintavo", "-lang", "ru"}, "ru", false},
      {{"tintavo", "--lang=en"}, "en", false},
      {{"tintavo", "--lang=ru", "--lang", "en"}, "en", false},  // the last one counts
      {{"tintavo", "--lang"}, {}, true},
      {{"tintavo", "--", "--lang", "en"}, {}, false},  // file names after "--"
      {{"tintavo", "--language", "en"}, {}, false},
      {{"--lang", "en"}, {}, false},  // the program's own name is never an option
  };
  for (const TCase& c : cases) {
    const TLanguageArgument found = FindLanguageArgument(c.args);
    EXPECT_EQ(found.Value, c.value);
    // MissingValue tells an option at the very end, with no value after it, from an option that
    // was not given; Value is empty in both cases.
    EXPECT_EQ(found.MissingValue, c.missing);
  }
}
