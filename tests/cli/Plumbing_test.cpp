// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli as a Unix tool: "-" for standard input and output, "--", -q, and messages that
// name their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;

namespace {

// grey.png, marks.png and p.tnv (the two packed) in dir.
void MakeInputs(const TScratch& dir) {
  const TGradientInputs in = GradientWithTwoStrokes(90, 60);
  WritePictureFile(dir("grey.png"), in.Grey, 90);
  WritePictureFile(dir("marks.png"), in.Marks, 90);
  // ASSERT_EQ returns only from this helper when pack fails; the calling test still goes on, then
  // without p.tnv.
  ASSERT_EQ(Cli(dir, {"pack", dir("grey.png"), dir("marks.png"), dir("p.tnv")}).status, 0);
}

// Each standard-stream form gives the bytes of its file form: the same command with the
// file named instead of "-".
TEST(CliPlumbing, StandardStreamsGiveTheBytesOfTheFileForms) {
  // Every case runs the tool twice, once with named files and once with "-", and compares the two
  // outputs byte for byte. The cases cover "-" as project, grey picture, marks and output, and
  // several of these at once.
  TScratch dir;
  MakeInputs(dir);
  const std::string p = dir("p.tnv"), grey = dir("grey.png"), marks = dir("marks.png");
  struct TCase {
    std::vector<std::string> fileForm;  // writes dir("file.*")
    // The last argument decides where the result is looked for: "-" means standard output,
    // anything else must be dir("stream" + ext), the name the loop builds.
    std::vector<std::string> streamForm;
    // Empty for the form that takes all its inputs from named files.
    std::string in;  // what standard input reads
    // Must match the extension written in both forms, since the loop finds the outputs by "file" +
    // ext and "stream" + ext.
    std::string ext;
  };
  const std::vector<TCase> cases = {
      {{"colorize", "--method", "fast", p, dir("file.png")},
       {"colorize", "--method", "fast", "-", dir("stream.png")},
       p,
       ".png"},
      {{"colorize", "--method", "fast", p, dir("file.png")},
       {"colorize", "--method", "fast", p, "-"},
       "",
       ".png"},
      {{"colorize", "--method", "slow", "--block-size", "900", p, dir("file.jpg")},
       {"colorize", "--method", "slow", "--block-size", "900", "--format", "jpeg", "-", "-"},
       p,
       ".jpg"},
      {{"colorize", "--method", "fast", "--quality", "70", grey, marks, dir("file.jpg")},
       {"colorize", "--method", "fast", "--quality", "70", "--format", "jpeg", "-", marks, "-"},
       grey,
       ".jpg"},
      {{"colorize", "--method", "fast", grey, marks, dir("file.bmp")},
       {"colorize", "--method", "fast", "--format", "bmp", grey, "-", "-"},
       marks,
       ".bmp"},
      {{"convert", p, dir("file.bmp")}, {"convert", "--format", "bmp", "-", "-"}, p, ".bmp"},
      {{"convert", grey, dir("file.tnv")}, {"convert", "-", dir("stream.tnv")}, grey, ".tnv"},
      {{"pack", grey, marks, dir("file.tnv")},
       {"pack", grey, "-", dir("stream.tnv")},
       marks,
       ".tnv"},
  };
  for (const TCase& c : cases) {
    const std::string label = c.streamForm[0] + " " + c.streamForm.back() + " from " + c.in;
    const std::string file = dir("file" + c.ext), stream = dir("stream" + c.ext);
    ASSERT_EQ(Cli(dir, c.fileForm).status, 0) << label;
    const bool toStdout = c.streamForm.back() == "-";
    // Standard output is sent to the stream file only when the form ends in "-"; otherwise the
    // tool creates that file itself. Either way the result is in the same place for the comparison
    // below.
    const TRun r = CliStreams(dir, c.streamForm, c.in, toStdout ? stream : "");
    ASSERT_EQ(r.status, 0) << label << ": " << r.err;
    EXPECT_EQ(ReadBytes(stream), ReadBytes(file)) << label;
    // Only colorize is checked for its timing line. It is looked for in the error stream, so it
    // cannot mix with a picture sent to standard output, and it ends with "standard output" or the
    // file's name.
    if (c.streamForm[0] == "colorize") {
      EXPECT_NE(r.err.find(toStdout ? " ms: standard output\n" : " ms: " + stream + "\n"),
                std::string::npos)
          << label << ": " << r.err;
    }
    // Several cases share an extension, for example the first two both write file.png and
    // stream.png. Removing both keeps a later case from passing on an earlier one's output.
    std::filesystem::remove(file);
    std::filesystem::remove(stream);
  }
}

// Input from "-" has no file name, so each message must say "standard input" or describe its
// contents, and must not show a path under /proc/.
TEST(CliPlumbing, StandardInputThatCannotBeReadIsNamedSo) {
  TScratch dir;
  MakeInputs(dir);
  WriteBytes(dir("junk"), {'h', 'e', 'l', 'l', 'o'});
  Bytes cut = ReadBytes(dir("p.tnv"));
  // Half of a valid project keeps its opening bytes but ends early, which gives a different error
  // from the junk file, whose first bytes already match no picture type.
  cut.resize(cut.size() / 2);
  WriteBytes(dir("cut"), cut);
  const std::string pal = DataPath("png/pal8.png");
  const struct {
    std::vector<std::string> args;
    // The message is a fragment of the expected error. An empty input name gives the tool a
    // standard input without bytes, as the first case expects.
    std::string in, message;
  } cases[] = {
      {{"colorize", "-", dir("out.png")}, "", "Cannot read standard input: it is empty"},
      {{"colorize", "-", dir("out.png")}, dir("cut"), "Cannot read standard input: the file is"},
      {{"colorize", "-", dir("marks.png"), dir("out.png")},
       dir("junk"),
       "Cannot read standard input: its first bytes are not those of a BMP, JPEG or PNG picture"},
      {{"colorize", "-", dir("marks.png"), dir("out.png")}, dir("p.tnv"), "(they are a project's)"},
      {{"colorize", dir("grey.png"), "-", dir("out.png")},
       pal,
       "standard input: Palletized PNG files are not supported"},
      {{"colorize", dir("grey.png"), "-", dir("out.png")},
       dir("p.tnv"),
       "standard input: *.TNV files cannot be imported"},
      {{"convert", "-", dir("out.png")}, dir("junk"), "Cannot read standard input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " from " + c.in);
    const TRun r = CliStreams(dir, c.args, c.in, "");
    ExpectError(r, c.message);
    EXPECT_EQ(r.err.find("/proc/"), std::string::npos) << r.err;
  }
  // Nothing in the loop removes out.png, so this one check after it covers every case.
  EXPECT_FALSE(std::filesystem::exists(dir("out.png")));
}

// "MARKS.png: Palletized PNG files are not supported": the editor's text with the file.
TEST(CliPlumbing, RefusedMarksNameTheirFile) {
  TScratch dir;
  MakeInputs(dir);
  const std::string pal = DataPath("png/pal8.png");
  // The expected text runs from the program's name to the line's end, so the file's name must come
  // directly before the reason.
  ExpectError(Cli(dir, {"colorize", dir("grey.png"), pal, dir("out.png")}),
              "tintavo-cli: " + pal + ": Palletized PNG files are not supported\n");
  ExpectError(Cli(dir, {"colorize", dir("grey.png"), dir("p.tnv"), dir("out.png")}),
              "tintavo-cli: " + dir("p.tnv") + ": *.TNV files cannot be imported\n");
  ExpectError(Cli(dir, {"pack", dir("grey.png"), pal, dir("q.tnv")}),
              "tintavo-cli: " + pal + ": Palletized PNG files are not supported\n");
  // The three names are the ones MakeInputs wrote: neither out.png, q.tnv nor a temporary file was
  // added by the refused runs.
  EXPECT_EQ(dir.Names().size(), 3u);
}

// An output whose name gives no type it can write is bad usage that names the file.
TEST(CliPlumbing, OutputsOfNoTypeNameTheirFile) {
  TScratch dir;
  MakeInputs(dir);
  const std::string gif = dir("result.gif");
  // The second case also gives a project as marks, which is an error of its own. The checks below
  // want status 2 and the gif's name, so the output's type has to be reported there. In unpack the
  // gif is the first of two outputs.
  const std::vector<std::vector<std::string>> cases = {
      {"colorize", "--method", "fast", dir("p.tnv"), gif},
      {"colorize", "--method", "fast", dir("grey.png"), dir("p.tnv"), gif},
      {"convert", dir("p.tnv"), gif},
      {"pack", dir("grey.png"), dir("grey.png"), gif},
      {"unpack", dir("p.tnv"), gif, dir("marks.png")},
  };
  for (const auto& args : cases) {
    const TRun r = Cli(dir, args);
    EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(gif), std::string::npos) << args[0] << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(gif));
}

TEST(CliPlumbing, DoubleDashEndsTheOptionsAndQuietPrintsOnlyErrors) {
  TScratch dir;
  MakeInputs(dir);
  std::filesystem::copy_file(dir("p.tnv"), dir("-p.tnv"));
  // Without "--" a name that begins with "-" is an option the tool does not know.
  const std::string here = "cd " + Quote(dir("")) + " && ";
  // The run starts inside the scratch folder so that the argument itself begins with "-"; the name
  // from dir() has the folder in front and would not test this.
  const TRun unknown = Cli(dir, {"colorize", "-p.tnv", "out.png"}, here);
  EXPECT_EQ(unknown.status, 2) << unknown.err;
  EXPECT_NE(unknown.err.find("unknown option: -p.tnv"), std::string::npos) << unknown.err;
  for (const char* quiet : {"-q", "--quiet"})
    for (const char* method : {"fast", "slow"}) {
      SCOPED_TRACE(std::string(quiet) + " " + method);
      const TRun r =
          Cli(dir, {"colorize", quiet, "--method", method, "--", "-p.tnv", "-o.png"}, here);
      EXPECT_EQ(r.status, 0) << r.err;
      // Quiet success leaves the error stream empty, so the next check reads the file to show that
      // the picture was still written.
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(ReadBytes(dir("-o.png")).empty(), false);
      // Each of the four runs must create its own -o.png; a file left by the previous one would
      // satisfy the check above.
      std::filesystem::remove(dir("-o.png"));
    }
  // Without -q the success line names the output; with it, errors still come.
  const TRun loud = Cli(dir, {"colorize", "--method", "fast", "--", "-p.tnv", "-o.png"}, here);
  // rfind with position 0 can match only at the very start, so the result 0 means that the line
  // begins with this text.
  EXPECT_EQ(loud.err.rfind("Rendered in ", 0), 0u) << loud.err;
  EXPECT_NE(loud.err.find(" ms: -o.png\n"), std::string::npos) << loud.err;
  ExpectError(Cli(dir, {"convert", "-q", "missing.png", "x.png"}, here), "Cannot read missing.png");
  // "--" also stops --help being taken for the option: here a file that is not there.
  ExpectError(Cli(dir, {"convert", "--", "--help", "x.png"}, here), "Cannot read --help");
}

TEST(CliPlumbing, StandardStreamsAreBadUsageWhereTheyCannotBe) {
  TScratch dir;
  MakeInputs(dir);
  const std::vector<std::vector<std::string>> cases = {
      {"colorize", "-", "-", dir("out.png")},  // two inputs from one standard input
      {"pack", "-", "-", dir("q.tnv")},
      {"colorize", "--format", "gif", dir("p.tnv"), "-"},
      {"colorize", "--format", "jpeg", dir("p.tnv"), dir("out.png")},  // the name says png
      {"convert", "--format", "tiff", dir("p.tnv"), "-"},
      {"colorize", "-", dir("out.png")},  // a picture where a project is wanted
  };
  for (const auto& args : cases) {
    // Only the last case has three arguments, so it alone reads the grey picture, where colorize
    // with a single input wants a project. The others have four or five and get a valid project,
    // which leaves their arguments as the cause of status 2.
    const TRun r =
        CliStreams(dir, args, args.size() == 3 ? dir("grey.png") : dir("p.tnv"), dir("out.bin"));
    EXPECT_EQ(r.status, 2) << args[1] << " " << args[2] << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir("out.png")));
}

}  // namespace
