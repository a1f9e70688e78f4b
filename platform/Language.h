// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The interface language: its codes, where the choice comes from and which source wins.
// The system's locale decides unless chosen otherwise; the choice takes effect when the
// program starts.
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

// The choice that leaves the language to the system's locale: the options dialog's default,
// and a value --lang and TINTAVO_LANG take too.
inline constexpr const char* kSystemChoice = "system";
// "system" as the user writes it: any case, spaces around.
bool IsSystemChoice(std::string_view text);

// The setting of our own, outside the options the settings table lists.
inline constexpr std::string_view kLanguageSection = "Tintavo";
inline constexpr std::string_view kLanguageKey = "Language";
// The environment variable that chooses the language.
inline constexpr const char* kLanguageVariable = "TINTAVO_LANG";

// The system's side, as the process found it.
struct TSystemLocale {
  // LC_ALL, LC_MESSAGES and LANG; empty when unset.
  std::string LcAll, LcMessages, Lang;
  // The languages the user reads, the preferred first, as Qt derives them from LANGUAGE and
  // the variables above ("en-US", "de", "C").
  std::vector<std::string> UiLanguages;
};
// The first of the user's languages we speak; English when they list only others. The C or
// POSIX locale, or none, keeps the source texts, Russian, and then LANGUAGE counts for
// nothing: gettext's rule, so that we answer as the programs around us do.
TLanguage SystemLanguage(const TSystemLocale& locale);

// What each source says, as text; an empty or unknown text says nothing.
struct TLanguageSources {
  std::optional<std::string> CommandLine;
  std::optional<std::string> Environment;
  std::optional<std::string> Setting;
  TSystemLocale System;
};
// The command line first, then the environment, then the setting, then the system's locale.
// "system" in a source hands the choice to the locale at once.
TLanguage ChooseLanguage(const TLanguageSources& sources);

// The value of the --lang option among the program's arguments (its name first):
// "--lang X", "--lang=X", or with one dash; the last one counts. MissingValue: the option
// ends the arguments without its value.
struct TLanguageArgument {
  std::optional<std::string> Value;
  bool MissingValue = false;
};
TLanguageArgument FindLanguageArgument(const std::vector<std::string>& arguments);
