/*
 * Checks how the interface language is chosen: a code is turned into a language, the sources are
 * asked in order of rank, and the option is found among the program's arguments. The tables hold
 * the odd inputs, and a new rule is best added there as another row.
 */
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
  // Command line comes before environment, and environment before setting. When none of them names
  // a known language, Russian remains.
  for (const TCase& c : cases)
    EXPECT_EQ(ChooseLanguage({c.cmd, c.env, c.setting}), c.expected)
        << c.cmd.value_or("-") << " " << c.env.value_or("-") << " " << c.setting.value_or("-");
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
