// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli ended by a signal in the middle of a write: no temporary file stays behind and
// the file being replaced keeps its old bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace clitest;
using namespace filetest;
namespace fs = std::filesystem;

namespace {

// The size of the temporary file beside out in dir, or -1 while there is none.
std::intmax_t TemporarySize(const TScratch& dir, const std::string& out) {
  for (const std::string& name : dir.Names())
    if (name.rfind("." + out + ".tmp-", 0) == 0) {
      std::error_code ec;
      const auto size = fs::file_size(dir(name), ec);
      return ec ? 0 : std::intmax_t(size);
    }
  return -1;
}

TEST(CliSignals, ASignalDuringAWriteRemovesTheTemporaryFile) {
  TScratch dir;
  // Noise compresses slowly: the PNG write takes a good second, long enough to be caught.
  TBitmap32 noise(4000, 4000);
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < noise.PixelCount(); ++i) noise.Bits()[i] = rng() | 0xFF000000u;
  WritePictureFile(dir("noise.bmp"), noise, 90);
  WritePictureFile(dir("out.png"), TBitmap32(2, 2, clWhite32), 90);
  const Bytes before = ReadBytes(dir("out.png"));

  const struct { int sig, status; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(TINTAVO_CLI_PATH, "tintavo-cli", "convert", dir("noise.bmp").c_str(),
            dir("out.png").c_str(), (char*)nullptr);
      _exit(127);
    }
    // Signal once the temporary file holds some of the picture.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool sent = false;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (TemporarySize(dir, "out.png") > 0) {
        kill(pid, c.sig);
        sent = true;
        break;
      }
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended before it could be caught
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!sent) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(sent) << "signal " << c.sig;
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.sig;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(TemporarySize(dir, "out.png"), -1) << "signal " << c.sig;
    EXPECT_EQ(ReadBytes(dir("out.png")), before) << "signal " << c.sig;
    EXPECT_EQ(dir.Names().size(), 2u);
  }
}

// The signal raised at an exact call of the tool (through a preloaded library): before the
// first rename the old files stay and the status is 128 + n; once a rename has begun, every
// output is the new one and the status is 0. Never the one without the other.
TEST(CliSignals, ASignalAtAnyStepOfTheReplaceGivesAMatchingStatus) {
  TScratch dir;
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  const TBitmap32 marks = Pattern(picture.Width(), picture.Height());
  WriteProjectFile(dir("p.tnv"), picture, marks);
  struct TCase {
    const char* raise;  // signal, before/after, call, which call
    bool unpack;
    int status;  // 0: the new files are in place
  };
  const TCase cases[] = {
      {"2 after fsync 1", false, 130},   // the temporary file is complete
      {"15 before rename 1", false, 0},  // the rename is about to happen
      {"2 after rename 1", false, 0},    // the new file is in place
      {"1 after rename 1", false, 0},
      {"2 after fsync 2", true, 130},  // both temporary files are complete
      {"15 after rename 1", true, 0},  // one of the two outputs is replaced
      {"2 before rename 2", true, 0},
  };
  for (const TCase& c : cases) {
    const std::vector<std::string> outputs = c.unpack
                                                 ? std::vector<std::string>{"pic.png", "marks.bmp"}
                                                 : std::vector<std::string>{"out.png"};
    std::vector<Bytes> before;
    for (const std::string& out : outputs) {
      WritePictureFile(dir(out), TBitmap32(2, 2, clWhite32), 90);
      before.push_back(ReadBytes(dir(out)));
    }
    std::vector<std::string> args = {"convert", DataPath("coffee.png"), dir("out.png")};
    if (c.unpack) args = {"unpack", dir("p.tnv"), dir("pic.png"), dir("marks.bmp")};
    // ASan wants its runtime first among the libraries; the preloaded one comes before it.
    const std::string prefix = "LD_PRELOAD=" + Quote(TINTAVO_RAISE_SIGNAL_PATH) +
                               " TINTAVO_TEST_RAISE=" + Quote(c.raise) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                               "verify_asan_link_order=0\" ";
    const TRun r = Cli(dir, args, prefix);
    EXPECT_EQ(r.status, c.status) << c.raise << (c.unpack ? " unpack: " : " convert: ") << r.err;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const std::string& out = outputs[i];
      if (c.status == 0)
        EXPECT_TRUE(ReadPictureFile(dir(out)).SamePixels(i ? marks : picture))
            << c.raise << " " << out;
      else
        EXPECT_EQ(ReadBytes(dir(out)), before[i]) << c.raise << " " << out;
    }
    EXPECT_EQ(dir.Names().size(), 1 + outputs.size()) << c.raise;  // no temporary file stays
    for (const std::string& out : outputs) std::filesystem::remove(dir(out));
  }
}

}  // namespace

// A signal the tool was started with ignored (nohup's hangup, Ctrl+C for a shell's
// background job) stays ignored: the run goes on to its end and its result.
TEST(CliSignals, ASignalIgnoredFromTheStartDoesNotEndTheRun) {
  TScratch dir;
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  const struct {
    const char *name, *raise;
  } cases[] = {
      {"HUP", "1 after fsync 1"}, {"INT", "2 after fsync 1"}, {"TERM", "15 after fsync 1"}};
  for (const auto& c : cases) {
    WritePictureFile(dir("out.png"), TBitmap32(2, 2, clWhite32), 90);
    const std::string prefix = "trap '' " + std::string(c.name) +
                               "; LD_PRELOAD=" + Quote(TINTAVO_RAISE_SIGNAL_PATH) +
                               " TINTAVO_TEST_RAISE=" + Quote(c.raise) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                               "verify_asan_link_order=0\" ";
    const TRun r = Cli(dir, {"convert", DataPath("coffee.png"), dir("out.png")}, prefix);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(ReadPictureFile(dir("out.png")).SamePixels(picture)) << c.name;
    EXPECT_EQ(dir.Names().size(), 1u) << c.name;  // no temporary file stays
  }
}
