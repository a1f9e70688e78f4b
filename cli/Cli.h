// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Shared pieces of tintavo-cli: its commands and their argument handling.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Bad usage: the tool prints the message and exits with status 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TArgs = std::vector<std::string>;

// Each command gets its arguments after the command name and returns the exit status;
// errors are thrown (EUsage for bad usage, anything else is an error, status 1).
int CmdConvert(const TArgs& args);
int CmdPack(const TArgs& args);
int CmdUnpack(const TArgs& args);
int CmdColorize(const TArgs& args);

// Splits args into options ("--name value", "--name=value" or "--flag") and positional
// arguments. valueOptions lists the options that take a value; flagOptions those that do
// not. Every command takes -q/--quiet (recorded as "--quiet"); "--" ends the options; "-"
// alone is a positional argument, any other word beginning with "-" an unknown option.
struct TParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  bool Has(const std::string& name) const;
  const std::string* Value(const std::string& name) const;  // last given value or nullptr
};
TParsedArgs ParseArgs(const TArgs& args, const std::vector<std::string>& valueOptions,
                      const std::vector<std::string>& flagOptions);
// The extensions of the picture types, for messages: ".bmp, .jpg, .jpeg or .png" (with the
// project's last when withProject).
std::string ExtensionList(bool withProject);
// The method colorize runs without --method, "fast" or "slow": the settings table's.
std::string DefaultMethod();
// A whole decimal number within [lo, hi], else EUsage naming the option.
int IntOption(const TParsedArgs& p, const std::string& name, int defaultValue, int lo, int hi);
