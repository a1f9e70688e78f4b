// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Small files that claim far more memory or work than their bytes justify, inputs that are
// no regular files, and the real progressions that must still open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "tests/formats/FileTestUtil.h"
#include "tests/formats/HostileFixtures.h"

using namespace filetest;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve far more address space than any useful limit.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

struct TChildResult {
  bool finished = false;  // exited by itself, neither killed nor out of time
  bool refused = false;   // the operation threw EFileError
  std::string message;
};

// Runs operation in a child process under an address-space limit (where the build allows one)
// and a time limit that only a hang reaches, and reports how it ended.
TChildResult RunInChild(const std::function<void()>& operation, std::size_t limitMb = 256,
                        unsigned seconds = 30) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(fds[0]);
    if (kLimitAddressSpace) {
      const rlimit limit{limitMb << 20, limitMb << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    alarm(seconds);
    std::string message;
    int code = 3;
    try {
      operation();
      code = 1;
    } catch (const EFileError& e) {
      message = e.what();
      code = 0;
    } catch (const std::exception& e) {
      message = e.what();
      code = 2;
    }
    if (!message.empty() && write(fds[1], message.data(), message.size()) < 0) code = 4;
    _exit(code);
  }
  close(fds[1]);
  TChildResult r;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.message.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.finished = WIFEXITED(status);
  r.refused = r.finished && WEXITSTATUS(status) == 0;
  return r;
}

// Each bomb of tests/data/hostile (see make-fixtures.py there), and those made here, is
// refused with its reason within 256 MB of address space: the readers decide before
// allocating for the claim.
TEST(HostileFiles, BombsAreRefusedWithinASmallMemoryBound) {
  TScratch dir;
  const struct {
    const char* name;
    const char* reason;
    Bytes (*make)();  // null: the file of tests/data/hostile
  } cases[] = {
      {"arith-bomb.jpg", "truncated (too short for a 16384 x 16384 picture)", nullptr},
      {"png-chunk-bomb.png", "truncated (its \"tEXt\" chunk claims 2147483632 bytes", nullptr},
      {"many-scans.jpg", "too much work: its 694 scans decode the picture 694 times over", nullptr},
      {"rle8-eol-bomb.bmp", "the RLE data is damaged (an end of line reaches outside",
       hostile::RleEndOfLineBomb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = DataPath(std::string("hostile/") + c.name);
    if (c.make) {
      path = dir(c.name);
      WriteBytes(path, c.make());
    }
    const TChildResult r = RunInChild([&] { ReadPictureFile(path); });
    EXPECT_TRUE(r.refused) << r.message;
    EXPECT_EQ(r.message.rfind("Cannot read " + path + ": ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
  }
}

// A FIFO (or any other file that is not a regular file) is refused at once as a picture,
// as marks and as a project: opening it for reading would wait for a writer.
TEST(HostileFiles, FifoInputsAreRefusedWithoutBlocking) {
  TScratch dir;
  const std::string png = dir("pipe.png"), tnv = dir("pipe.tnv");
  ASSERT_EQ(mkfifo(png.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(tnv.c_str(), 0600), 0);
  std::filesystem::create_directory(dir("folder.png"));
  const std::function<void()> reads[] = {
      [&] { ReadPictureFile(png); },
      [&] {
        TBitmap32 marks(4, 4);
        ImportMarksFile(png, marks);
      },
      [&] {
        TBitmap32 picture, marks;
        ReadProjectFile(tnv, picture, marks);
      },
      [&] { ReadPictureFile(dir("folder.png")); },
  };
  for (const auto& read : reads) {
    const TChildResult r = RunInChild(read, 256, 10);
    EXPECT_TRUE(r.refused) << (r.finished ? r.message : "blocked");
    EXPECT_NE(r.message.find("not a regular file"), std::string::npos) << r.message;
  }
}

// One photo in the progressions of real encoders (libjpeg's, ImageMagick's, arithmetic
// coded, a coefficient per scan) and with a flat bottom whose arithmetic-coded data ends
// early: all lossless transcodings of one file (see tests/data/jpeg/make-fixtures.sh), so
// each must open with the very pixels of the baseline one.
TEST(HostileFiles, RealProgressionsStillOpen) {
  for (const char* photo : {"photo", "flat-bottom"}) {
    const TBitmap32 baseline = ReadPictureFile(DataPath(std::string("jpeg/") + photo + ".jpg"));
    ASSERT_FALSE(baseline.Empty());
    for (const char* kind : {"progressive", "arith", "arith-progressive", "one-coef-scans"}) {
      const std::string name = std::string("jpeg/") + photo + "-" + kind + ".jpg";
      SCOPED_TRACE(name);
      EXPECT_TRUE(ReadPictureFile(DataPath(name)).SamePixels(baseline));
    }
  }
}

// A smooth 2048 x 2048 gradient that cjpeg codes arithmetically in 2 KB, 30 blocks to a
// byte: within a factor of two of the least data the reader asks of arithmetic-coded files
// (a byte for 64 blocks). A tighter guard would refuse real files like this one, so an
// arithmetic-coded bomb within that ratio is decoded, as such a real file is.
TEST(HostileFiles, SmoothArithmeticCodedPicturesStillOpen) {
  const TBitmap32 bmp = ReadPictureFile(DataPath("jpeg/smooth-arith.jpg"));
  ASSERT_EQ(bmp.Width(), 2048);
  ASSERT_EQ(bmp.Height(), 2048);
  auto grey = [&](int x, int y) { return int(bmp.Pixel(x, y) & 0xFF); };
  EXPECT_LE(grey(0, 0), 8);
  EXPECT_GE(grey(2047, 2047), 247);
  EXPECT_NEAR(grey(1024, 1024), 128, 8);
  EXPECT_NEAR(grey(0, 1024), grey(2047, 1024), 4);  // each row one grey
}

}  // namespace
