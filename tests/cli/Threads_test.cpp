// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli --threads and TINTAVO_THREADS: taken by every command, bad counts refused as
// usage errors, and the count bounds the threads the process runs (seen in its
// /proc/PID/task while it runs, on a machine made to report 64 cores).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;

namespace {

void MakeInputs(const TScratch& dir, int w, int h) {
  const TGradientInputs in = GradientWithTwoStrokes(w, h);
  WritePictureFile(dir("grey.bmp"), in.Grey, 90);
  WritePictureFile(dir("marks.png"), in.Marks, 90);
}

TEST(CliThreads, BadCountsAreUsageErrors) {
  TScratch dir;
  MakeInputs(dir, 40, 30);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {"convert", "--threads", "0", dir("grey.bmp"), dir("o.png")}},
      {"", {"convert", "--threads=abc", dir("grey.bmp"), dir("o.png")}},
      {"", {"pack", dir("grey.bmp"), dir("marks.png"), dir("p.tnv"), "--threads", "1025"}},
      {"", {"colorize", dir("grey.bmp"), dir("marks.png"), dir("o.png"), "--threads"}},
      {"TINTAVO_THREADS=many ", {"convert", dir("grey.bmp"), dir("o.png")}},
      {"TINTAVO_THREADS=0 ", {"convert", dir("grey.bmp"), dir("o.png")}},
  };
  for (const auto& [env, args] : cases) {
    const TRun r = Cli(dir, args, env.empty() ? "" : "export " + env + "; ");
    EXPECT_EQ(r.status, 2) << env << args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(env.empty() ? "--threads" : "TINTAVO_THREADS"), std::string::npos)
        << r.err;
  }
}

// Every command takes it, and the pictures do not depend on it.
TEST(CliThreads, EveryCommandTakesItAndThePictureStaysTheSame) {
  TScratch dir;
  MakeInputs(dir, 200, 150);
  EXPECT_EQ(
      Cli(dir, {"pack", "--threads", "2", dir("grey.bmp"), dir("marks.png"), dir("p.tnv")}).status,
      0);
  EXPECT_EQ(Cli(dir, {"convert", dir("p.tnv"), dir("c.png"), "--threads=3"}).status, 0);
  EXPECT_EQ(Cli(dir, {"unpack", "--threads", "1", dir("p.tnv"), dir("u.png"), dir("u.bmp")}).status,
            0);
  for (const char* method : {"slow", "fast"}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(Cli(dir, {"colorize", "--method", method, dir("p.tnv"), dir("all.png")}).status, 0);
    ASSERT_EQ(
        Cli(dir, {"colorize", "--threads", "1", "--method", method, dir("p.tnv"), dir("one.png")})
            .status,
        0);
    ASSERT_EQ(Cli(dir, {"colorize", "--method", method, dir("p.tnv"), dir("env.png")},
                  "export TINTAVO_THREADS=2; ")
                  .status,
              0);
    EXPECT_TRUE(ReadBytes(dir("one.png")) == ReadBytes(dir("all.png")));
    EXPECT_TRUE(ReadBytes(dir("env.png")) == ReadBytes(dir("all.png")));
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime must come first in the process: no preloaded library.
const std::string kManyCores = "";
#else
const std::string kManyCores =
    "export TINTAVO_TEST_CORES=64; LD_PRELOAD=" + Quote(TINTAVO_MANY_CORES_PATH) + " ";
#endif

// The most threads the slow method's process had at once, sampled from its task folder
// while it ran on a machine that reports 64 cores (the real one's under the sanitizers).
int MostThreads(const TScratch& dir, const std::string& options) {
  const std::string script =
      kManyCores + Quote(TINTAVO_CLI_PATH) + " colorize --method slow " + options + " " +
      Quote(dir("p.tnv")) + " " + Quote(dir("o.png")) + " >/dev/null 2>&1 & pid=$!; most=0; " +
      "while kill -0 $pid 2>/dev/null; do n=$(ls /proc/$pid/task 2>/dev/null | wc -l); " +
      "[ \"$n\" -gt \"$most\" ] && most=$n; done; wait $pid || most=-1; echo $most >" +
      Quote(dir("most.txt"));
  if (std::system(script.c_str()) != 0) return -2;
  std::ifstream in(dir("most.txt"));
  int most = -3;
  in >> most;
  return most;
}

TEST(CliThreads, TheCountBoundsTheThreadsOfTheProcess) {
  TScratch dir;
  MakeInputs(dir, 1200, 900);
  ASSERT_EQ(Cli(dir, {"pack", dir("grey.bmp"), dir("marks.png"), dir("p.tnv")}).status, 0);
  // Each stage works on at most that many threads; besides them only the main thread (which
  // draws the bar) and the run's own (which waits for its workers).
  for (const auto& [options, count] :
       std::vector<std::pair<std::string, int>>{{"--threads 2", 2}, {"--threads=3", 3}}) {
    const int most = MostThreads(dir, options);
    EXPECT_GE(most, 1) << options;
    EXPECT_LE(most, count + 2) << options;
  }
}

}  // namespace
