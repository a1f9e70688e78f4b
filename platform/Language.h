// The interface language: its codes, where the choice comes from and which source wins.
// Russian unless chosen otherwise; the choice takes effect when the program starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TLanguage { Russian, English };

// "ru" or "en".
const char* LanguageCode(TLanguage language);
// A code as the user writes it: "ru", "EN", "en_GB.UTF-8", " en "; none for anything else.
std::optional<TLanguage> LanguageFromCode(std::string_view code);

// The help page of the language, in the Help folder: the Russian one is the original.
const char* HelpPage(TLanguage language);

// The setting of our own, outside the options the settings table lists.
inline constexpr std::string_view kLanguageSection = "Tintavo";
inline constexpr std::string_view kLanguageKey = "Language";
// The environment variable that chooses the language.
inline constexpr const char* kLanguageVariable = "TINTAVO_LANG";

// What each source says, as text; an empty or unknown text says nothing.
struct TLanguageSources {
  std::optional<std::string> CommandLine;
  std::optional<std::string> Environment;
  std::optional<std::string> Setting;
};
// The command line first, then the environment, then the setting; Russian when none speaks.
TLanguage ChooseLanguage(const TLanguageSources& sources);

// The value of the --lang option among the program's arguments (its name first):
// "--lang X", "--lang=X", or with one dash; the last one counts. MissingValue: the option
// ends the arguments without its value.
struct TLanguageArgument {
  std::optional<std::string> Value;
  bool MissingValue = false;
};
TLanguageArgument FindLanguageArgument(const std::vector<std::string>& arguments);
