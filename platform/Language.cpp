// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Language.h"

#include <cctype>

const char* LanguageCode(TLanguage language) {
  return language == TLanguage::English ? "en" : "ru";
}

const char* HelpPage(TLanguage language) {
  return language == TLanguage::English ? "index_en.html" : "index.html";
}

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower;
  for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A locale name's part before its territory, codeset or modifier: "en" of "en_GB.UTF-8".
std::string LanguagePart(std::string_view name, const char* separators) {
  name = Trimmed(name);
  const std::size_t end = name.find_first_of(separators);
  return Lower(end == std::string_view::npos ? name : name.substr(0, end));
}

// The locale without a language: "C", "POSIX", "C.UTF-8" (glibc's and Debian's spelling).
bool IsSourceLocale(std::string_view name) {
  const std::string part = LanguagePart(name, ".@");
  return part == "c" || part == "posix";
}

}  // namespace

std::optional<TLanguage> LanguageFromCode(std::string_view code) {
  // A locale name counts by its language part.
  const std::string lower = LanguagePart(code, "_-.@");
  if (lower == "ru") return TLanguage::Russian;
  if (lower == "en") return TLanguage::English;
  return std::nullopt;
}

bool IsSystemChoice(std::string_view text) {
  return Lower(Trimmed(text)) == kSystemChoice;
}

TLanguage SystemLanguage(const TSystemLocale& locale) {
  // The messages' locale as the C library takes it: an empty variable is an unset one.
  const std::string& messages = !locale.LcAll.empty()        ? locale.LcAll
                                : !locale.LcMessages.empty() ? locale.LcMessages
                                                             : locale.Lang;
  if (Trimmed(messages).empty() || IsSourceLocale(messages)) return TLanguage::Russian;
  for (const std::string& name : locale.UiLanguages) {
    if (Trimmed(name).empty()) continue;
    // "C" among them stands for the untranslated texts, as in LANGUAGE.
    if (IsSourceLocale(name)) return TLanguage::Russian;
    if (const auto language = LanguageFromCode(name)) return *language;
  }
  // The messages' locale itself, should Qt have listed nothing.
  return LanguageFromCode(messages).value_or(TLanguage::English);
}

TLanguage ChooseLanguage(const TLanguageSources& sources) {
  for (const auto* source : {&sources.CommandLine, &sources.Environment, &sources.Setting}) {
    if (!*source) continue;
    if (IsSystemChoice(**source)) break;
    if (const auto language = LanguageFromCode(**source)) return *language;
  }
  return SystemLanguage(sources.System);
}

TLanguageArgument FindLanguageArgument(const std::vector<std::string>& arguments) {
  TLanguageArgument found;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view a = arguments[i];
    if (a == "--") break;  // what follows are file names
    if (a.starts_with("--")) a.remove_prefix(1);
    if (a == "-lang") {
      found.MissingValue = i + 1 >= arguments.size();
      // The next argument is taken whatever it looks like, even "--". A trailing option without a
      // value also drops an earlier one.
      found.Value = found.MissingValue ? std::nullopt : std::optional(arguments[++i]);
    } else if (a.starts_with("-lang=")) {
      found.Value = std::string(a.substr(6));
      found.MissingValue = false;
    }
  }
  return found;
}
