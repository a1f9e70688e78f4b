// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli: the colorization core for batch work and tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include "Version.h"
#include "cli/Cli.h"
#include "cli/Signals.h"
#include "engine/SlowWeights.h"
#include "platform/Cores.h"
#include "platform/SettingsTable.h"

namespace {

// The defaults come from the settings table, as the commands take them.
std::string Usage() {
  using std::to_string;
  // Neighbouring literals join before any + is applied, so the first + has this std::string on its
  // right and the rest of the chain appends to a std::string. Two literals with a + between them
  // would not compile.
  const std::string method = DefaultMethod();
  return "Usage: tintavo-cli COMMAND [OPTIONS] ARGS\n"
         "\n"
         "Commands:\n"
         "  colorize [--method fast|slow] [--blend N] [--relevance N] [--denoise]\n"
         "           [--block-size N] [--weights W] [--quality Q] [--format F]\n"
         "           [--strip-metadata]\n"
         "           SOURCE [MARKS] OUTPUT\n"
         "      Colorize SOURCE (a picture, or a .tnv project with its marks) with the\n"
         "      marks of MARKS (imported as the editor's Import marks does) into OUTPUT.\n"
         "      - as SOURCE or MARKS reads standard input, - as OUTPUT writes standard\n"
         "      output (of the --format type).\n"
         "  colorize [OPTIONS] --output-dir DIR [--format F] PROJECT.tnv...\n"
         "      Colorize many projects into DIR/NAME.png (or .jpg, .bmp by --format),\n"
         "      side by side; goes on past a failed file, status 1 if any failed.\n"
         "  convert INPUT OUTPUT [--quality Q] [--format F] [--strip-metadata]\n"
         "      Read a picture or project and write it by OUTPUT's extension (- reads\n"
         "      standard input, or writes standard output of the --format type).\n"
         "  pack PICTURE MARKS OUT.tnv\n"
         "      Make a project from a picture and a marks picture.\n"
         "  unpack IN.tnv PICTURE MARKS\n"
         "      Write a project's picture and marks (a .bmp keeps the marks' alpha).\n"
         "\n"
         "Options:\n"
         "  --method M       fast (spreads the marks' colours) or slow (optimisation); default " +
         method +
         "\n"
         "  --blend N        fast: colours mix by distance^-N (higher: sharper borders); 0-9, "
         "default " +
         to_string(settings::BF.Default) +
         "\n"
         "  --relevance N    fast: a colour counts up to N times the nearest mark's distance; 0-9,"
         " default " +
         to_string(settings::RF.Default) +
         "\n"
         "  --denoise        fast: measure distances on a median-filtered picture; default off\n"
         "  --block-size N   slow: most pixels of the half-size picture solved in one piece; "
         "default " +
         to_string(settings::BlockSize.Default) +
         "\n"
         "  --weights W      slow: neighbour weights, paper (exp(-d^2/2 var), as earlier versions)"
         " or\n"
         "                   published (the authors' code: truer colours); default " +
         std::string(SlowWeightsName(kDefaultSlowWeights)) +
         "\n"
         "  --quality Q      JPEG quality of a .jpg/.jpeg OUTPUT, 1-100; default " +
         to_string(settings::JPEGQuality.Default) +
         "\n"
         "  --threads N      threads a command may use, 1-" +
         to_string(kMaxThreadCount) +
         "; default: the CPUs it may run on (taskset, the\n"
         "                   control group's CPU quota), or TINTAVO_THREADS when set\n"
         "  --strip-metadata leave out the photo's EXIF, IPTC, XMP, ICC profile and comments,\n"
         "                   which a JPEG or PNG OUTPUT keeps by default\n"
         "  --format F       png, jpeg or bmp: the type of OUTPUT - and of --output-dir's files;"
         " default png\n"
         "  --output-dir DIR colorize the projects given into DIR (made when missing)\n"
         "  -q, --quiet      print only errors\n"
         "  --               end of options: the names after it may begin with -\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
}

// Takes --threads N (or --threads=N) out of args, for every command, and sets the thread
// count from it or from TINTAVO_THREADS. Options end at "--".
void TakeThreadCount(TArgs& args) {
  // Returns the exception and leaves the throw to the caller, so that the option and the variable
  // word the same mistake alike.
  const auto bad = [](const std::string& what, const std::string& value) {
    return EUsage(what + " needs a whole number from 1 to " + std::to_string(kMaxThreadCount) +
                  ", not \"" + value + "\"");
  };
  // Only checks the variable and stores nothing; an empty one counts as unset. A bad value is an
  // error even when --threads is given too.
  if (const char* env = std::getenv("TINTAVO_THREADS"); env && *env && !ParseThreadCount(env))
    throw bad("TINTAVO_THREADS", env);
  // The index moves only past arguments that stay, because erasing brings the next one to i. From
  // colorize --threads 4 a.tnv, the erase at i = 1 leaves a.tnv at 1, which is looked at next.
  for (std::size_t i = 0; i < args.size();) {
    // The "--" itself stays in args for the command to see, and a --threads after it is left as a
    // name.
    if (args[i] == "--") break;
    std::string value;
    if (args[i] == "--threads") {
      if (i + 1 >= args.size()) throw EUsage("option --threads needs a value");
      // Copied before the erase, which removes the option and its value together.
      value = args[i + 1];
      args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    } else if (args[i].compare(0, 10, "--threads=") == 0) {
      // "--threads=" is ten characters long, so --threads=8 leaves "8".
      value = args[i].substr(10);
      args.erase(args.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
      continue;
    }
    const unsigned count = ParseThreadCount(value.c_str());
    // ParseThreadCount gives 0 for text it refuses, which is why 0 can never be asked for as a
    // count.
    if (!count) throw bad("--threads", value);
    // The loop goes on after this, so when the option is repeated each value is checked and set in
    // turn.
    SetThreadCount(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrepareThreadsForAddressSpace();  // before any thread is made
  // Installed before a command can begin an output, so a signal during a write finds the handler
  // in place.
  InstallSignalHandlers();
  TArgs args(argv + 1, argv + argc);
  // Without arguments the help is an error message: standard error and status 2, as for a usage
  // error. Help that was asked for goes to standard output with status 0.
  if (args.empty()) {
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const std::string command = args.front();
  // Help and version are answered before TakeThreadCount runs, so a bad TINTAVO_THREADS does not
  // get in their way.
  if (command == "--help" || command == "-h") {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (command == "--version") {
    // The version is joined to the text at compile time, so TINTAVO_VERSION has to be a string
    // literal.
    std::puts("tintavo-cli " TINTAVO_VERSION);
    return 0;
  }
  // Each command takes the arguments after its name and returns the tool's exit status. A new one
  // needs an entry here and its text in Usage.
  static const std::map<std::string, int (*)(const TArgs&)> commands = {
      {"colorize", CmdColorize}, {"convert", CmdConvert}, {"pack", CmdPack}, {"unpack", CmdUnpack}};
  const auto it = commands.find(command);
  try {
    // Thrown inside the try, so that an unknown command ends with status 2 like other usage
    // errors. The command must be the first argument: --threads 4 colorize stops here with
    // "unknown command: --threads".
    if (it == commands.end()) throw EUsage("unknown command: " + command);
    // Takes the option out before the command parses its arguments, so no command has to know
    // --threads.
    TakeThreadCount(args);
    for (const auto& a : args) {
      if (a == "--") break;
      // Found before "--", this wins over running the command, even where it stands as another
      // option's value. The short -h is taken only as the first argument, and a bad thread count
      // is reported before this help.
      if (a == "--help") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
      }
    }
    // The first element is still the command's name, since TakeThreadCount erases nothing but
    // --threads and its value; it is dropped here.
    return it->second(TArgs(args.begin() + 1, args.end()));
  } catch (const EUsage& e) {
    // The handlers are tried from the top, so the particular types must stay above std::exception,
    // which would otherwise catch them and end a usage error with 1 instead of 2.
    std::fprintf(stderr, "tintavo-cli: %s\n(see tintavo-cli --help)\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    // The exception's own text would tell a user little, so the command's name is put in: "Not
    // enough memory to pack these files".
    std::fprintf(stderr, "tintavo-cli: Not enough memory to %s these files\n", command.c_str());
    return 1;
  } catch (const std::length_error&) {
    // Containers throw std::length_error when asked for more elements than they can ever hold, so
    // it is reported as a lack of memory too.
    std::fprintf(stderr, "tintavo-cli: Not enough memory to %s these files\n", command.c_str());
    return 1;
  } catch (const std::exception& e) {
    // Other errors, EFileError from the readers among them, are printed with their own text, which
    // therefore has to name the file.
    std::fprintf(stderr, "tintavo-cli: %s\n", e.what());
    return 1;
  }
}
