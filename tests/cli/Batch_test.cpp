// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize --output-dir: many projects in one command, and the folder-tree script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;
namespace fs = std::filesystem;

namespace {

// A project of w × h named name in dir.
void MakeProject(const TScratch& dir, const std::string& name, int w, int h) {
  const TGradientInputs in = GradientWithTwoStrokes(w, h);
  WriteProjectFile(dir(name), in.Grey, in.Marks);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

// One damaged and one missing project among good ones: the good ones are written as the
// one-file command writes them, each failure is named as it comes and again in the summary,
// the last line; the status is 1.
TEST(CliBatch, BadFilesAmongGoodOnesAreNamedAndTheRestIsDone) {
  TScratch dir;
  MakeProject(dir, "a.tnv", 80, 60);
  MakeProject(dir, "b.tnv", 40, 90);
  MakeProject(dir, "c.tnv", 120, 30);
  Bytes cut = ReadBytes(dir("a.tnv"));
  cut.resize(cut.size() - 100);
  WriteBytes(dir("bad.tnv"), cut);
  for (const char* method : {"fast", "slow"}) {
    SCOPED_TRACE(method);
    const TRun r =
        Cli(dir, {"colorize", "--method", method, "--block-size", "600", "--output-dir", dir("out"),
                  dir("a.tnv"), dir("bad.tnv"), dir("b.tnv"), dir("missing.tnv"), dir("c.tnv")});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back(),
              "tintavo-cli: 2 of 5 files failed: " + dir("bad.tnv") + ", " + dir("missing.tnv"));
    int named = 0, rendered = 0;
    for (const std::string& line : lines) {
      named += line.rfind("tintavo-cli: Cannot read " + dir("bad.tnv") + ": ", 0) == 0;
      named += line.rfind("tintavo-cli: Cannot read " + dir("missing.tnv") + ": ", 0) == 0;
      rendered += line.rfind("Rendered in ", 0) == 0;
    }
    EXPECT_EQ(named, 2) << r.err;
    EXPECT_EQ(rendered, 3) << r.err;
    for (const char* name : {"a", "b", "c"}) {
      const std::string one = dir(std::string(name) + "-one.png");
      ASSERT_EQ(Cli(dir, {"colorize", "--method", method, "--block-size", "600",
                          dir(std::string(name) + ".tnv"), one})
                    .status,
                0);
      EXPECT_EQ(ReadBytes(dir("out/" + std::string(name) + ".png")), ReadBytes(one)) << name;
    }
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir("out")))
      written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    fs::remove_all(dir("out"));
  }
}

// All good: status 0 and one summary line, none with -q; the folder is made, the type is
// --format's, and the pictures do not depend on how many run side by side (1 or 64 cores).
TEST(CliBatch, AllGoodEndsWithStatusZeroInTheFormatAsked) {
  TScratch dir;
  std::vector<std::string> args = {"colorize", "--method", "slow",         "--block-size", "400",
                                   "--format", "jpeg",     "--output-dir", dir("new/out")};
  const int sizes[][2] = {{30, 20}, {200, 150}, {64, 64}, {90, 40}};
  for (int k = 0; k < 4; ++k) {
    const std::string name = "p" + std::to_string(k) + ".tnv";
    MakeProject(dir, name, sizes[k][0], sizes[k][1]);
    args.push_back(dir(name));
  }
  const TRun r = Cli(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 5u) << r.err;
  EXPECT_EQ(lines.back().rfind("Colorized 4 files into " + dir("new/out") + " in ", 0), 0u);

  std::vector<Bytes> first;
  for (int k = 0; k < 4; ++k)
    first.push_back(ReadBytes(dir("new/out/p" + std::to_string(k) + ".jpg")));
  fs::remove_all(dir("new"));
  for (const char* cores : {"1", "64"}) {
    args.insert(args.begin() + 1, "-q");
    // ASan wants its runtime first among the libraries; the preloaded one comes before it.
    const TRun quiet = Cli(dir, args,
                           "TINTAVO_TEST_CORES=" + std::string(cores) +
                               " LD_PRELOAD=" + Quote(TINTAVO_MANY_CORES_PATH) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                               "verify_asan_link_order=0\" ");
    args.erase(args.begin() + 1);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << cores;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(ReadBytes(dir("new/out/p" + std::to_string(k) + ".jpg")), first[k])
          << cores << " cores, file " << k;
    fs::remove_all(dir("new"));
  }
}

TEST(CliBatch, NamesThatCannotMakeABatchAreBadUsage) {
  TScratch dir;
  MakeProject(dir, "a.tnv", 10, 10);
  fs::create_directories(dir("sub"));
  MakeProject(dir, "sub/a.tnv", 10, 10);
  WritePictureFile(dir("a.png"), TBitmap32(4, 4, clWhite32), 90);
  const std::vector<std::vector<std::string>> cases = {
      {"colorize", "--output-dir", dir("out"), dir("a.tnv"), dir("sub/a.tnv")},  // both a.png
      {"colorize", "--output-dir", dir("out"), dir("a.tnv"), dir("a.png")},
      {"colorize", "--output-dir", dir("out"), "-"},
      {"colorize", "--output-dir", dir("out")},
      {"colorize", "--output-dir", dir("out"), "--format", "tiff", dir("a.tnv")},
      {"colorize", dir("a.tnv"), dir("sub/a.tnv"), dir("a.png"), dir("b.png")},
  };
  for (const auto& args : cases) {
    const TRun r = Cli(dir, args);
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir("out")));
}

// A signal ends the batch with 128 + n: a file whose rename had begun is complete, the one
// being written keeps nothing behind, the ones not begun are not written. One core makes
// the files run one after another, so the first rename is the first file's.
TEST(CliBatch, ASignalEndsTheBatchAndKeepsTheFilesWritten) {
  TScratch dir;
  std::vector<std::string> args = {"colorize", "--method", "fast", "--output-dir", dir("out")};
  for (int k = 0; k < 3; ++k) {
    MakeProject(dir, "p" + std::to_string(k) + ".tnv", 50 + 10 * k, 40);
    args.push_back(dir("p" + std::to_string(k) + ".tnv"));
  }
  ASSERT_EQ(Cli(dir, {"colorize", "--method", "fast", dir("p0.tnv"), dir("one.png")}).status, 0);
  const struct {
    const char* raise;
    int status;
    std::size_t written;
  } cases[] = {
      {"2 after fsync 1", 130, 0},     // the first file's temporary file is complete
      {"15 before rename 1", 143, 1},  // its rename is under way: it is finished first
      {"1 after rename 1", 129, 1},
      {"2 after fsync 2", 130, 1},  // the second file is being written
  };
  for (const auto& c : cases) {
    const std::string prefix =
        "TINTAVO_TEST_CORES=1 LD_PRELOAD=" + Quote(TINTAVO_RAISE_SIGNAL_PATH) + ":" +
        Quote(TINTAVO_MANY_CORES_PATH) + " TINTAVO_TEST_RAISE=" + Quote(c.raise) +
        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
        "verify_asan_link_order=0\" ";
    const TRun r = Cli(dir, args, prefix);
    EXPECT_EQ(r.status, c.status) << c.raise << ": " << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir("out"))) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), c.written) << c.raise;  // no temporary file stays
    if (c.written) {
      EXPECT_EQ(ReadBytes(dir("out/p0.png")), ReadBytes(dir("one.png"))) << c.raise;
    }
    fs::remove_all(dir("out"));
  }
}

// The folder-tree script: results in a tree of the same shape, a damaged project named and
// the status 1; a second run skips what is done and makes only what is missing or older.
TEST(CliBatch, TheTreeScriptResumesWhereItStopped) {
  TScratch dir;
  fs::create_directories(dir("scans/1931/july"));
  fs::create_directories(dir("scans/-odd name"));
  MakeProject(dir, "scans/a.tnv", 40, 30);
  MakeProject(dir, "scans/1931/july/b.tnv", 30, 40);
  MakeProject(dir, "scans/-odd name/c.TNV", 20, 20);
  WriteBytes(dir("scans/1931/bad.tnv"), {'T', 'N', 'V', 'F', 1});
  const std::string script = "TINTAVO_CLI=" + Quote(TINTAVO_CLI_PATH) + " bash " +
                             Quote(std::string(TINTAVO_SOURCE_DIR) + "/scripts/colorize-tree.sh") +
                             " -j 2 " + Quote(dir("scans")) + " " + Quote(dir("colour")) +
                             " -- --method fast 2>" + Quote(dir("log.txt"));
  auto log = [&] {
    const Bytes b = ReadBytes(dir("log.txt"));
    return std::string(b.begin(), b.end());
  };
  int rc = std::system(script.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1) << log();
  EXPECT_NE(log().find("tintavo-cli: Cannot read " + dir("scans/1931/bad.tnv")), std::string::npos)
      << log();
  for (const char* out : {"colour/a.png", "colour/1931/july/b.png", "colour/-odd name/c.png"})
    EXPECT_TRUE(fs::exists(dir(out))) << out;
  EXPECT_FALSE(fs::exists(dir("colour/1931/bad.png")));

  // Done ones are skipped: a result made by hand stays as it is; a missing one is made again.
  WriteBytes(dir("colour/a.png"), {'k', 'e', 'p', 't'});
  fs::remove(dir("colour/1931/july/b.png"));
  fs::remove(dir("scans/1931/bad.tnv"));
  rc = std::system(script.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0) << log();
  EXPECT_NE(log().find("3 projects, 2 already done, 1 to colorize"), std::string::npos) << log();
  EXPECT_EQ(ReadBytes(dir("colour/a.png")), (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_EQ(ReadPictureFile(dir("colour/1931/july/b.png")).Width(), 30);
}

}  // namespace
