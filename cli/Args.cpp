// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <algorithm>
#include <charconv>

#include "cli/Cli.h"
#include "formats/FileFormats.h"
#include "platform/SettingsTable.h"

bool TParsedArgs::Has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == name; });
}

// The pointer aims into options, so it holds only while this TParsedArgs lives and its options
// stay unchanged.
const std::string* TParsedArgs::Value(const std::string& name) const {
  const std::string* v = nullptr;
  for (const auto& o : options)
    if (o.first == name) v = &o.second;
  return v;
}

TParsedArgs ParseArgs(const TArgs& args, const std::vector<std::string>& valueOptions,
                      const std::vector<std::string>& flagOptions) {
  auto in = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  TParsedArgs p;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded) {
      p.positional.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;  // what follows are names, even those that begin with "-"
    } else if (a == "-q" || a == "--quiet") {
      // Stored under the long name whichever spelling was given, so Has("--quiet") covers both
      // without the command listing it in flagOptions.
      p.options.emplace_back("--quiet", "");
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a, value;
      // Only the first "=" splits, so "--output-dir=a=b" gives the value "a=b".
      const auto eq = a.find('=');
      const bool inlineValue = eq != std::string::npos;
      if (inlineValue) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      if (in(valueOptions, name)) {
        if (!inlineValue) {
          if (i + 1 >= args.size()) throw EUsage("option " + name + " needs a value");
          // The next word is taken whatever it looks like, even "--" or one that begins with "-";
          // advancing i keeps it from being parsed again.
          value = args[++i];
        }
        p.options.emplace_back(name, value);
      } else if (in(flagOptions, name) && !inlineValue) {
        // A flag with an inline value, such as "--denoise=1", misses this branch and is refused as
        // unknown.
        p.options.emplace_back(name, "");
      } else {
        throw EUsage("unknown option: " + a);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // "-" alone is standard input or output; a file named "-x" follows "--".
      throw EUsage("unknown option: " + a);
    } else {
      p.positional.push_back(a);
    }
  }
  return p;
}

// The default is returned without a range check; only a given value is held to [lo, hi].
int IntOption(const TParsedArgs& p, const std::string& name, int defaultValue, int lo, int hi) {
  const std::string* v = p.Value(name);
  if (!v) return defaultValue;
  int n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // from_chars reports an empty or overflowing value through ec and stops at the first non-digit,
  // so the end test refuses "90x". It skips no leading space and takes no "+".
  if (ec != std::errc() || end != v->data() + v->size() || n < lo || n > hi)
    throw EUsage(name + " needs a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", not \"" + *v + "\"");
  return n;
}

std::string ExtensionList(bool withProject) {
  std::vector<std::string_view> list;
  for (const TFileType& type : FileTypes())
    if (withProject || !type.Project)
      for (std::string_view ext : type.Extensions)
        if (!ext.empty()) list.push_back(ext);
  std::string text;
  // The first entry gets no separator, the last gets " or ": three entries a, b, c give "a, b or
  // c", and one stands alone.
  for (std::size_t i = 0; i < list.size(); ++i)
    text += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + std::string(list[i]);
  return text;
}

std::string DefaultMethod() {
  // Any default other than 0 reads as "slow".
  return settings::Method.Default == 0 ? "fast" : "slow";
}
