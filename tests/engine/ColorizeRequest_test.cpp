// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/ColorizeRequest.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/Colorize.h"
#include "engine/FastColorize.h"
#include "tests/engine/FastTestPictures.h"

namespace {

const fasttest::TProject& Project() {
  static const fasttest::TProject p = fasttest::PhotoProject(160, 120);
  return p;
}

TColorizeRequest RequestFor(TColorizeMethod method, const fasttest::TProject& p) {
  TColorizeRequest r;
  r.Method = method;
  r.Source = &p.Source;
  r.Marks = &p.Marks;
  r.BlockSize = 3000;  // several blocks on this picture
  return r;
}

std::string ErrorOf(const TColorizeRequest& request) {
  TColorizeState state;
  try {
    RunColorizeRequest(request, state);
  } catch (const EColorizeError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// The runner gives the methods' own pictures, whoever asks.
TEST(ColorizeRequest, GivesEachMethodsOwnPicture) {
  const fasttest::TProject& p = Project();
  TColorizeState fastState;
  const TColorizeOutcome fast = RunColorizeRequest(RequestFor(TColorizeMethod::Fast, p), fastState);
  EXPECT_FALSE(fast.Cancelled);
  EXPECT_TRUE(fast.Picture.SamePixels(ColorizeFast(p.Source, p.Marks, TFastParams{})));
  EXPECT_GE(fast.Milliseconds, 0.0);

  // With kept memory, the second run of one size too.
  TFastMemory memory;
  TColorizeRequest kept = RequestFor(TColorizeMethod::Fast, p);
  kept.FastMemory = &memory;
  for (int run = 0; run < 2; ++run) {
    TColorizeState state;
    EXPECT_TRUE(RunColorizeRequest(kept, state).Picture.SamePixels(fast.Picture)) << run;
  }

  TColorizeState slowState;
  const TColorizeOutcome slow = RunColorizeRequest(RequestFor(TColorizeMethod::Slow, p), slowState);
  TColorize job;
  job.Source = &p.Source;
  job.Marks = &p.Marks;
  job.BlockSize = 3000;
  job.Run();
  EXPECT_FALSE(slow.Cancelled);
  EXPECT_TRUE(slow.Picture.SamePixels(*job.Result));
  // The slow run counted into the state it was given.
  EXPECT_EQ(slowState.ProgressMax.load(), job.ProgressMax.load());
  EXPECT_EQ(slowState.ProgressPos.load(), job.ProgressPos.load());
}

TEST(ColorizeRequest, BadInputIsRefusedByEitherMethod) {
  const fasttest::TProject& p = Project();
  const TBitmap32 small(10, 10);
  struct TCase {
    const char* name;
    const TBitmap32* source;
    const TBitmap32* marks;
    std::int32_t blockSize;
    const char* expected;
  } cases[] = {
      {"no source", nullptr, &p.Marks, 3000, "has no source or marks"},
      {"no marks", &p.Source, nullptr, 3000, "has no source or marks"},
      {"marks of another size", &p.Source, &small, 3000, "does not have the size"},
  };
  for (const TCase& c : cases)
    for (TColorizeMethod method : {TColorizeMethod::Fast, TColorizeMethod::Slow}) {
      TColorizeRequest r = RequestFor(method, p);
      r.Source = c.source;
      r.Marks = c.marks;
      EXPECT_NE(ErrorOf(r).find(c.expected), std::string::npos)
          << c.name << (method == TColorizeMethod::Fast ? " (fast)" : " (slow)");
    }
  // The block size is the slow method's alone.
  TColorizeRequest zero = RequestFor(TColorizeMethod::Slow, p);
  zero.BlockSize = 0;
  EXPECT_EQ(ErrorOf(zero), "The block size must be at least 1, not 0");
  zero.Method = TColorizeMethod::Fast;
  EXPECT_EQ(ErrorOf(zero), "");
}

// A cancel raised before the run gives no picture and runs nothing (the slow job would
// otherwise still make one, with one sweep per plane).
TEST(ColorizeRequest, ACancelledRunGivesNoPicture) {
  const fasttest::TProject& p = Project();
  for (TColorizeMethod method : {TColorizeMethod::Fast, TColorizeMethod::Slow}) {
    TColorizeState state;
    state.Cancelled = true;
    const TColorizeOutcome outcome = RunColorizeRequest(RequestFor(method, p), state);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_TRUE(outcome.Picture.Empty());
    EXPECT_EQ(state.ProgressMax.load(), 0);
  }
}

TEST(ColorizeRequest, TextsShownToTheUser) {
  EXPECT_EQ(RenderedText(0), "Rendered in 0 ms");
  EXPECT_EQ(RenderedText(1234.9), "Rendered in 1234 ms");
  EXPECT_EQ(OutOfMemoryText(3000, 2000, TColorizeMethod::Fast, 85000),
            "Not enough memory to colorize a picture of 3000 x 2000 pixels with the fast method");
  EXPECT_EQ(OutOfMemoryText(3000, 2000, TColorizeMethod::Slow, 85000),
            "Not enough memory to colorize a picture of 3000 x 2000 pixels with a block size "
            "of 85000");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The fast method out of memory (in a child process with a small address space): the
// request's own message, not a bare std::bad_alloc. Exit code 0 when the message came.
TEST(ColorizeRequest, TheFastMethodOutOfMemoryGivesTheOneMessage) {
  const TBitmap32 source(4000, 3000, Color32(90, 90, 90));
  TBitmap32 marks(4000, 3000);
  marks.SetPixel(10, 10, Color32(200, 0, 0));
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::size_t limit = std::size_t(200) << 20;
    const rlimit l{limit, limit};
    setrlimit(RLIMIT_AS, &l);
    TColorizeRequest r;
    r.Source = &source;
    r.Marks = &marks;
    int code = 3;
    try {
      TColorizeState state;
      RunColorizeRequest(r, state);
      code = 1;
    } catch (const EColorizeError& e) {
      code = std::string(e.what()) == OutOfMemoryText(4000, 3000, TColorizeMethod::Fast, 0) ? 0 : 2;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
