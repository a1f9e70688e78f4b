/*
 * Reduces free-form language texts to one of two languages and picks the first source that yields
 * one. The argument scan only extracts text; whether it names a language is decided later, when
 * the sources are tried in order.
 */
#include "platform/Language.h"

#include <cctype>

const char* LanguageCode(TLanguage language) {
  return language == TLanguage::English ? "en" : "ru";
}

const char* HelpPage(TLanguage language) {
  return language == TLanguage::English ? "index_en.html" : "index.html";
}

std::optional<TLanguage> LanguageFromCode(std::string_view code) {
  while (!code.empty() && std::isspace(static_cast<unsigned char>(code.front())))
    code.remove_prefix(1);
  while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back())))
    code.remove_suffix(1);
  // A locale name counts by its language part.
  const std::size_t end = code.find_first_of("_-.@");
  // "en_GB.UTF-8" becomes "en"; "C.UTF-8" becomes "C", which matches neither language and gives
  // none.
  if (end != std::string_view::npos) code = code.substr(0, end);
  std::string lower;
  for (char c : code) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "ru") return TLanguage::Russian;
  if (lower == "en") return TLanguage::English;
  return std::nullopt;
}

TLanguage ChooseLanguage(const TLanguageSources& sources) {
  // An unrecognised text does not end the search: "de" on the command line still lets the
  // environment decide.
  for (const auto* source : {&sources.CommandLine, &sources.Environment, &sources.Setting})
    if (*source)
      if (const auto language = LanguageFromCode(**source)) return *language;
  return TLanguage::Russian;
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
