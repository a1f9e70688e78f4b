// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli under an address-space limit: every command works on a small picture (only the
// slow method loads the solver's BLAS, whose threads each reserve a large buffer), and the
// slow method on a large one ends with a clear error instead of hanging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve more address space than the limit
#else
constexpr bool kSanitized = false;
#endif

// The gradient and its marks of w × h as grey.bmp and marks.png.
void MakeInputs(const TScratch& dir, int w, int h) {
  const TGradientInputs in = GradientWithTwoStrokes(w, h);
  WritePictureFile(dir("grey.bmp"), in.Grey, 90);
  WritePictureFile(dir("marks.png"), in.Marks, 90);
}

TEST(CliLimits, EveryCommandRunsIn512MegabytesOnASmallPicture) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  TScratch dir;
  MakeInputs(dir, 400, 300);
  const std::string limit = "ulimit -v 524288; exec timeout 60 ";
  const std::vector<std::vector<std::string>> commands = {
      {"--version"},
      {"convert", DataPath("coffee.png"), dir("coffee.bmp")},
      {"convert", dir("grey.bmp"), dir("grey.tnv")},
      {"pack", dir("grey.bmp"), dir("marks.png"), dir("p.tnv")},
      {"unpack", dir("p.tnv"), dir("u.png"), dir("u.bmp")},
      {"colorize", "--method", "fast", dir("grey.bmp"), dir("marks.png"), dir("fast.png")},
      {"colorize", "--method", "slow", dir("p.tnv"), dir("slow.png")},
  };
  for (const auto& args : commands) {
    const TRun r = Cli(dir, args, limit);
    EXPECT_EQ(r.status, 0) << args[0] << " " << args.back() << ": " << r.err;
  }
  EXPECT_EQ(ReadPictureFile(dir("fast.png")).Width(), 400);
  EXPECT_EQ(ReadPictureFile(dir("slow.png")).Width(), 400);
}

// Also: an output that cannot be written is found before the work (which would fail here).
TEST(CliLimits, TheSlowMethodShortOfAddressSpaceFailsClearly) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  TScratch dir;
  MakeInputs(dir, 3000, 3000);
  ExpectError(Cli(dir,
                  {"colorize", "--method", "slow", dir("grey.bmp"), dir("marks.png"),
                   dir("no/folder/out.png")},
                  "ulimit -v 409600; exec timeout 60 "),
              "Cannot write " + dir("no/folder/out.png"));
  // Before, the BLAS's threads retried their buffers' mmap for ever here.
  ExpectError(
      Cli(dir, {"colorize", "--method", "slow", dir("grey.bmp"), dir("marks.png"), dir("out.png")},
          "ulimit -v 409600; exec timeout 60 "),
      "Not enough memory to colorize a picture of 3000 x 3000 pixels");
  EXPECT_FALSE(std::filesystem::exists(dir("out.png")));
}

// A job that fits in the address space on one core fits with many: the threads' stacks and
// malloc's arenas are sized from the space left. The runs' affinity mask reports 1 and 64
// cores (a library preloaded into the tool), whatever the machine has; every run succeeds,
// and the pictures do not depend on the cores. Each limit leaves the one-core run some 25%
// to spare; before, the stacks and arenas of 63 threads took some 4.5 GB.
TEST(CliLimits, AJobThatFitsOnOneCoreFitsOnSixtyFour) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  TScratch dir;
  MakeInputs(dir, 3000, 2000);
  ASSERT_EQ(Cli(dir, {"pack", dir("grey.bmp"), dir("marks.png"), dir("p.tnv")}).status, 0);
  std::filesystem::rename(dir("grey.bmp"), dir("grey6.bmp"));
  std::filesystem::rename(dir("marks.png"), dir("marks6.png"));
  MakeInputs(dir, 900, 600);
  ASSERT_EQ(Cli(dir, {"pack", dir("grey.bmp"), dir("marks.png"), dir("small.tnv")}).status, 0);
  struct TCase {
    const char* what;
    int limitMb;
    std::vector<std::string> args;  // the output last
  };
  const std::vector<TCase> cases = {
      {"a 6 MP project to PNG", 72, {"convert", dir("p.tnv"), dir("out.png")}},
      {"the fast method on 6 MP",
       320,
       {"colorize", "--method", "fast", dir("p.tnv"), dir("out.png")}},
      {"the fast method on 6 MP, its marks decoded beside it",
       320,
       {"colorize", "--method", "fast", dir("grey6.bmp"), dir("marks6.png"), dir("out.png")}},
      {"the slow method on 0.5 MP",
       576,
       {"colorize", "--method", "slow", dir("small.tnv"), dir("out.png")}},
  };
  for (const TCase& c : cases) {
    Bytes first;
    for (int cores : {1, 64}) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(cores) + " cores");
      const std::string prefix = "ulimit -v " + std::to_string(c.limitMb << 10) +
                                 "; export TINTAVO_TEST_CORES=" + std::to_string(cores) +
                                 " LD_PRELOAD=" + Quote(TINTAVO_MANY_CORES_PATH) +
                                 "; exec timeout 120 ";
      std::filesystem::remove(c.args.back());
      const TRun r = Cli(dir, c.args, prefix);
      ASSERT_EQ(r.status, 0) << r.err;
      const Bytes out = ReadBytes(c.args.back());
      if (cores == 1)
        first = out;
      else
        EXPECT_TRUE(out == first) << "the picture depends on the number of cores";
    }
  }
}

}  // namespace
