// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize --method slow: the progress bar on a terminal, Ctrl+C, plain runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/engine/ColorizeFixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs the slow method in a child process, once on a pseudo-terminal and once with standard error
// sent to a file, because the bar may appear only in the first case. SetUp checks that the tool
// can convert a tiny PNG and skips the test otherwise. Each test then calls MakeInputs, which
// writes the two pictures that the command lines name.
class ColorizeSlowCli : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tintavo-slow-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The command reads pictures through the file formats module; skip while it cannot.
    const TBitmap32 tiny(4, 4, Color32(10, 20, 30));
    colorize_fixtures::SavePng(Path("probe.png"), tiny);
    const std::string probe = std::string(TINTAVO_CLI_PATH) + " convert '" + Path("probe.png") +
                              "' '" + Path("probe.bmp") + "' 2>/dev/null";
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "picture files cannot be read yet";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // The gradient and its marks of w × h as source.png and marks.png.
  void MakeInputs(int w, int h) {
    const clitest::TGradientInputs in = clitest::GradientWithTwoStrokes(w, h);
    colorize_fixtures::SavePng(Path("source.png"), in.Grey);
    colorize_fixtures::SavePng(Path("marks.png"), in.Marks);
  }

  fs::path dir;
};

}  // namespace

TEST_F(ColorizeSlowCli, CtrlCOnATerminalCancelsAndWritesNothing) {
  // Large enough that the run should still be going when the first percentage shows up.
  MakeInputs(1600, 1200);
  const std::string out = Path("result.png");
  int master = -1;
  // The child gets the new terminal as its standard input, output and error; the parent reads all
  // of it through master.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(TINTAVO_CLI_PATH, "tintavo-cli", "colorize", "--method", "slow",
          Path("source.png").c_str(), Path("marks.png").c_str(), out.c_str(), (char*)nullptr);
    // Reached only if execl fails; _exit skips the exit handlers inherited from the test process.
    _exit(127);
  }
  // Wait for the first bar, then press Ctrl+C.
  std::string screen;
  bool interrupted = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    // The 100 ms limit lets the loop reach the deadline check even when the child prints nothing.
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      const ssize_t got = read(master, buf, sizeof buf);
      if (got <= 0) break;  // the child has gone
      screen.append(buf, std::size_t(got));
    }
    if (!interrupted && screen.find('%') != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  // Reaped before master is closed, since closing it hangs up the terminal and could end the child
  // in another way.
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(interrupted) << screen;
  EXPECT_NE(screen.find("\r["), std::string::npos) << screen;
  // Death by a signal fails here, so the tool must handle SIGINT and exit by itself with 130,
  // which is 128 + 2.
  ASSERT_TRUE(WIFEXITED(status)) << screen;
  EXPECT_EQ(WEXITSTATUS(status), 130) << screen;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ColorizeSlowCli, WithoutATerminalThereIsNoBar) {
  MakeInputs(90, 60);
  const std::string out = Path("result.png"), err = Path("stderr.txt");
  const std::string cmd = std::string(TINTAVO_CLI_PATH) +
                          " colorize --method slow --block-size 500 '" + Path("source.png") +
                          "' '" + Path("marks.png") + "' '" + out + "' 2>'" + err + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(out));
  std::FILE* f = std::fopen(err.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  // rfind from position 0 matches only at the start, so nothing may be printed before this line.
  EXPECT_EQ(text.rfind("Rendered in ", 0), 0u) << text;
}
