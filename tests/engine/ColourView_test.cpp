// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The result in the view: the reduced stage keeps the picture's own luminance under the
// reduced result's chroma, and the exact stage's thread gives Process's picture, newest job
// first, a cancelled run leaving nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ColorizeRequest.h"
#include "engine/ColourView.h"
#include "engine/PreviewReduce.h"
#include "engine/uColorization.h"
#include "tests/engine/FastTestPictures.h"

namespace {

using namespace std::chrono_literals;

TBitmap32 Noise(int w, int h, std::uint32_t seed, bool grey) {
  TBitmap32 b(w, h);
  std::uint32_t s = seed;
  for (std::size_t i = 0; i < b.PixelCount(); ++i) {
    s = s * 1664525u + 1013904223u;
    const int r = int(s >> 24), g = grey ? r : int((s >> 16) & 0xFF), bl = grey ? r : int(s & 0xFF);
    b.Bits()[i] = Color32(std::uint8_t(r), std::uint8_t(g), std::uint8_t(bl));
  }
  return b;
}

}  // namespace

// Every pixel: the picture's Y, the Cb and Cr of the reduced pixel whose footprint holds it,
// through the engine's own conversion; for grey pictures and colour ones, reduced sizes that
// divide the picture and ones that do not, and the picture's own size.
TEST(ColourView, ReducedStageTakesThePicturesLuminance) {
  struct Case {
    int w, h, rw, rh;
    bool grey;
  };
  const Case cases[] = {{64, 48, 16, 12, true}, {101, 67, 13, 9, true}, {37, 53, 37, 53, true},
                        {50, 40, 7, 11, false}, {1, 1, 1, 1, true},     {300, 2, 4, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " from " << c.rw << "x" << c.rh);
    const TBitmap32 picture = Noise(c.w, c.h, 7, c.grey);
    const TBitmap32 reduced = Noise(c.rw, c.rh, 11, false);
    TBitmap32 out;
    ComposeReducedColour(picture, reduced, out, 3);
    ASSERT_EQ(out.Width(), c.w);
    ASSERT_EQ(out.Height(), c.h);
    const std::vector<int> cols = FootprintStarts(c.w, c.rw), rows = FootprintStarts(c.h, c.rh);
    int ry = 0;
    for (int y = 0; y < c.h; ++y) {
      while (y >= rows[std::size_t(ry) + 1]) ++ry;
      int rx = 0;
      for (int x = 0; x < c.w; ++x) {
        while (x >= cols[std::size_t(rx) + 1]) ++rx;
        const TColor32 p = picture.Pixel(x, y), q = reduced.Pixel(rx, ry);
        const TYCbCr luma = RgbToYCbCr(RedComponent(p), GreenComponent(p), BlueComponent(p));
        const TYCbCr chroma = RgbToYCbCr(RedComponent(q), GreenComponent(q), BlueComponent(q));
        const TRgb want = YCbCrToRgb(luma.Y, chroma.Cb, chroma.Cr);
        ASSERT_EQ(out.Pixel(x, y), Color32(want.R, want.G, want.B)) << x << "," << y;
      }
    }
  }
}

// A neutral reduced result (greys) leaves a grey picture's pixels as they are: the
// luminance is the picture's, not the reduced copy's.
TEST(ColourView, NeutralChromaGivesThePictureBack) {
  const TBitmap32 picture = Noise(90, 70, 3, true);
  TBitmap32 reduced(9, 7);
  reduced.Clear(Color32(40, 40, 40));
  TBitmap32 out;
  ComposeReducedColour(picture, reduced, out);
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) {
    const TColor32 p = picture.Bits()[i];
    const TRgb back =
        YCbCrToRgb(RgbToYCbCr(RedComponent(p), RedComponent(p), RedComponent(p)).Y, 0, 0);
    ASSERT_EQ(out.Bits()[i], Color32(back.R, back.G, back.B));
  }
}

TEST(ColourView, EmptyInputsGiveAnEmptyPicture) {
  TBitmap32 out(3, 3);
  ComposeReducedColour(TBitmap32(), TBitmap32(2, 2), out);
  EXPECT_TRUE(out.Empty());
  ComposeReducedColour(TBitmap32(4, 4), TBitmap32(), out);
  EXPECT_TRUE(out.Empty());
}

namespace {

struct TExactRecorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<TExactResult> results;
  std::vector<std::uint64_t> started;
  bool open = true;
  void Deliver(TExactResult&& r) {
    std::lock_guard lock(m);
    results.push_back(std::move(r));
    cv.notify_all();
  }
  void Start(const TExactJob& j) {
    std::unique_lock lock(m);
    started.push_back(j.Serial);
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
  }
  // Lets the runs waiting in Start go on.
  void Open() {
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
  template <class F>
  bool WaitFor(F f) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 60s, f);
  }
};

TExactJob JobOf(const fasttest::TProject& p, std::uint64_t serial, TColorizeMethod method) {
  TExactJob job;
  job.Owner = 1;
  job.Serial = serial;
  job.Options.Method = method;
  job.Source = std::make_shared<const TBitmap32>(p.Source);
  job.Marks = std::make_shared<const TBitmap32>(p.Marks);
  return job;
}

TBitmap32 ProcessResult(const fasttest::TProject& p, TColorizeMethod method) {
  TColorizeRequest request;
  request.Method = method;
  request.Source = &p.Source;
  request.Marks = &p.Marks;
  TColorizeState state;
  return RunColorizeRequest(request, state).Picture;
}

}  // namespace

// Process's picture, byte for byte, for either method; the worker's kept memory changes
// nothing in the next run.
TEST(ColourView, ExactStageEqualsProcess) {
  const fasttest::TProject p = fasttest::PhotoProject(160, 120);
  for (TColorizeMethod method : {TColorizeMethod::Fast, TColorizeMethod::Slow}) {
    TExactRecorder rec;
    TExactWorker worker([&](TExactResult&& r) { rec.Deliver(std::move(r)); });
    const TBitmap32 want = ProcessResult(p, method);
    for (std::uint64_t serial : {1, 2}) {
      worker.Submit(JobOf(p, serial, method));
      ASSERT_TRUE(rec.WaitFor([&] { return rec.results.size() == serial; }));
      const TExactResult& r = rec.results.back();
      EXPECT_EQ(r.Serial, serial);
      EXPECT_TRUE(r.Error.empty()) << r.Error;
      ASSERT_EQ(r.Picture.Width(), want.Width());
      EXPECT_TRUE(std::equal(want.Bits(), want.Bits() + want.PixelCount(), r.Picture.Bits()));
    }
  }
}

// A job submitted while one runs cancels it: only the newest is delivered.
TEST(ColourView, NewerJobCancelsTheRunUnderWay) {
  const fasttest::TProject p = fasttest::PhotoProject(400, 300);
  TExactRecorder rec;
  rec.open = false;
  TExactWorker worker([&](TExactResult&& r) { rec.Deliver(std::move(r)); });
  worker.OnRunStart = [&](const TExactJob& j) { rec.Start(j); };
  worker.Submit(JobOf(p, 1, TColorizeMethod::Fast));
  ASSERT_TRUE(rec.WaitFor([&] { return rec.started.size() == 1; }));
  // The first run has begun: the second cancels it, the third replaces the second.
  worker.Submit(JobOf(p, 2, TColorizeMethod::Fast));
  worker.Submit(JobOf(p, 3, TColorizeMethod::Fast));
  rec.Open();
  ASSERT_TRUE(rec.WaitFor([&] { return !rec.results.empty(); }));
  while (worker.Busy()) std::this_thread::sleep_for(5ms);
  std::lock_guard lock(rec.m);
  ASSERT_EQ(rec.results.size(), 1u);
  EXPECT_EQ(rec.results[0].Serial, 3u);
  EXPECT_EQ(rec.started, (std::vector<std::uint64_t>{1, 3}));
}

TEST(ColourView, CancelOwnerLeavesNoResult) {
  const fasttest::TProject p = fasttest::PhotoProject(200, 150);
  TExactRecorder rec;
  rec.open = false;
  TExactWorker worker([&](TExactResult&& r) { rec.Deliver(std::move(r)); });
  worker.OnRunStart = [&](const TExactJob& j) { rec.Start(j); };
  worker.Submit(JobOf(p, 1, TColorizeMethod::Fast));
  ASSERT_TRUE(rec.WaitFor([&] { return rec.started.size() == 1; }));
  worker.CancelOwner(1);
  rec.Open();
  while (worker.Busy()) std::this_thread::sleep_for(5ms);
  worker.ReleaseMemory();
  std::lock_guard lock(rec.m);
  EXPECT_TRUE(rec.results.empty());
}

// A bad job (pictures of two sizes) is delivered with the runner's message, not thrown.
TEST(ColourView, FailedRunReportsItsError) {
  TExactRecorder rec;
  TExactWorker worker([&](TExactResult&& r) { rec.Deliver(std::move(r)); });
  TExactJob job;
  job.Owner = 2;
  job.Serial = 5;
  job.Source = std::make_shared<const TBitmap32>(TBitmap32(4, 4));
  job.Marks = std::make_shared<const TBitmap32>(TBitmap32(5, 4));
  worker.Submit(std::move(job));
  ASSERT_TRUE(rec.WaitFor([&] { return !rec.results.empty(); }));
  EXPECT_TRUE(rec.results[0].Picture.Empty());
  EXPECT_FALSE(rec.results[0].Error.empty());
}

// Pause cancels the run under way and waits for it; the memory is then the caller's (a
// Process run in it, as the editor does), and Resume runs the cancelled job again.
TEST(ColourView, PauseLendsTheMemoryAndRunsTheJobAgain) {
  const fasttest::TProject p = fasttest::PhotoProject(300, 200);
  TExactRecorder rec;
  rec.open = false;
  TExactWorker worker([&](TExactResult&& r) { rec.Deliver(std::move(r)); });
  worker.OnRunStart = [&](const TExactJob& j) { rec.Start(j); };
  worker.Submit(JobOf(p, 7, TColorizeMethod::Fast));
  ASSERT_TRUE(rec.WaitFor([&] { return rec.started.size() == 1; }));
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    rec.Open();
  });
  worker.Pause();
  opener.join();
  const TBitmap32 own = ColorizeFast(p.Source, p.Marks, {}, nullptr, &worker.Memory());
  EXPECT_GT(worker.Memory().Bytes(), 0u);
  {
    std::lock_guard lock(rec.m);
    EXPECT_TRUE(rec.results.empty());
    EXPECT_EQ(rec.started.size(), 1u);
  }
  worker.Resume();
  ASSERT_TRUE(rec.WaitFor([&] { return !rec.results.empty(); }));
  EXPECT_EQ(rec.results[0].Serial, 7u);
  EXPECT_TRUE(rec.results[0].Picture.SamePixels(own));
  EXPECT_EQ(rec.started, (std::vector<std::uint64_t>{7, 7}));
}
