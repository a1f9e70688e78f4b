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
#include "tests/formats/FileTestUtil.h"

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

}  // namespace
