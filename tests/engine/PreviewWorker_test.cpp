// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview's thread: newest request wins, a cancelled run leaves no result, and a
// worker that goes during a run delivers nothing afterwards. With the slow method asked
// for, the fast result comes first and then the slow method's on the same reduced copy,
// which any newer request cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Colorize.h"
#include "engine/PreviewReduce.h"
#include "engine/PreviewWorker.h"
#include "tests/engine/FastTestPictures.h"

namespace {

using namespace std::chrono_literals;

// Results as they arrive, and a gate that holds chosen runs at their start until opened.
struct TRecorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<TPreviewResult> results;
  std::vector<std::uint64_t> started;
  bool open = true;

  void Deliver(TPreviewResult&& r) {
    std::lock_guard lock(m);
    results.push_back(std::move(r));
    cv.notify_all();
  }
  void Start(const TPreviewRequest& r) {
    std::unique_lock lock(m);
    started.push_back(r.Serial);
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
  }
  void WaitStarted(std::size_t n) {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return started.size() >= n; }));
  }
  void Open() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  std::vector<std::uint64_t> Serials() {
    std::lock_guard lock(m);
    std::vector<std::uint64_t> s;
    for (const TPreviewResult& r : results) s.push_back(r.Serial);
    return s;
  }
};

const fasttest::TProject& Project() {
  static const fasttest::TProject p = fasttest::PhotoProject(300, 200);
  return p;
}

TPreviewRequest Request(std::uint64_t owner, std::uint64_t serial) {
  const fasttest::TProject& p = Project();
  return {owner, serial, std::make_shared<const TBitmap32>(p.Source), p.Marks, TFastParams{}, {}};
}

// A picture's reduced copy with both reductions of its marks, as the preview makes them.
struct TReduced {
  std::shared_ptr<const TBitmap32> Source;
  TBitmap32 FastMarks, SlowMarks;
};

TReduced Reduce(const TBitmap32& source, const TBitmap32& marks, TPreviewSize size) {
  TReducedMarks fast(source.Width(), source.Height(), size);
  TReducedMarks slow(source.Width(), source.Height(), size, TMarkRule::SlowMethod);
  fast.MarkAllDirty();
  slow.MarkAllDirty();
  fast.Update(marks);
  slow.Update(marks);
  return {std::make_shared<const TBitmap32>(ReduceSource(source, size)), fast.Bitmap(),
          slow.Bitmap()};
}

TPreviewRequest SlowRequest(std::uint64_t owner, std::uint64_t serial, const TReduced& r,
                            std::int32_t blockSize, TSlowWeights weights = kDefaultSlowWeights) {
  return {owner,       serial,        r.Source,
          r.FastMarks, TFastParams{}, TSlowPreview{r.SlowMarks, blockSize, weights}};
}

// The slow method run directly, as Process runs it.
TBitmap32 SlowResult(const TBitmap32& source, const TBitmap32& marks, std::int32_t blockSize,
                     TSlowWeights weights = kDefaultSlowWeights) {
  TColorize job;
  job.Source = &source;
  job.Marks = &marks;
  job.BlockSize = blockSize;
  job.Weights = weights;
  job.Run();
  return *job.Result;
}

// What arrived, as (serial, method) pairs.
std::vector<std::pair<std::uint64_t, TPreviewMethod>> Arrivals(TRecorder& rec) {
  std::lock_guard lock(rec.m);
  std::vector<std::pair<std::uint64_t, TPreviewMethod>> a;
  for (const TPreviewResult& r : rec.results) a.emplace_back(r.Serial, r.Method);
  return a;
}

constexpr TPreviewMethod Fast = TPreviewMethod::Fast, Slow = TPreviewMethod::Slow;

void WaitIdle(TPreviewWorker& w) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (w.Busy() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(w.Busy());
}

}  // namespace

TEST(PreviewWorker, DeliversTheFastMethodsResult) {
  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& r) { rec.Deliver(std::move(r)); });
  worker.Submit(Request(7, 1));
  WaitIdle(worker);
  ASSERT_EQ(rec.Serials(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(rec.results[0].Owner, 7u);
  EXPECT_GE(rec.results[0].Milliseconds, 0.0);
  EXPECT_TRUE(
      rec.results[0].Picture.SamePixels(ColorizeFast(Project().Source, Project().Marks, {})));
}

TEST(PreviewWorker, KeepsTheFastMemoryUntilToldToGiveItBack) {
  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& r) { rec.Deliver(std::move(r)); });
  EXPECT_EQ(worker.KeptBytes(), 0u);
  worker.ReleaseMemory();  // nothing kept: nothing happens
  worker.Submit(Request(1, 1));
  WaitIdle(worker);
  const std::size_t kept = worker.KeptBytes();
  EXPECT_GT(kept, std::size_t(Project().Source.PixelCount()) * 16);
  // A run of the same size keeps as much.
  worker.Submit(Request(1, 2));
  WaitIdle(worker);
  EXPECT_EQ(worker.KeptBytes(), kept);
  worker.ReleaseMemory();
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (worker.KeptBytes() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(worker.KeptBytes(), 0u);
  // The next run allocates again and gives the same picture.
  worker.Submit(Request(1, 3));
  WaitIdle(worker);
  EXPECT_EQ(worker.KeptBytes(), kept);
  ASSERT_EQ(rec.Serials(), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_TRUE(rec.results[2].Picture.SamePixels(rec.results[0].Picture));
}

TEST(PreviewWorker, NewestWinsAndACancelledRunLeavesNoResult) {
  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& r) { rec.Deliver(std::move(r)); });
  worker.OnRunStart = [&](const TPreviewRequest& r) { rec.Start(r); };
  // Held at its start, run 1 sees 2 and 3 replace each other without cancelling it: it
  // ends, then only 3 runs.
  rec.open = false;
  worker.Submit(Request(1, 1));
  rec.WaitStarted(1);
  worker.Submit(Request(1, 2), false);
  worker.Submit(Request(1, 3), false);
  rec.Open();
  WaitIdle(worker);
  EXPECT_EQ(rec.Serials(), (std::vector<std::uint64_t>{1, 3}));
  // Run 4, cancelled by 5 while it runs, leaves nothing; 5 arrives.
  rec.open = false;
  worker.Submit(Request(1, 4));
  rec.WaitStarted(3);
  worker.Submit(Request(1, 5));
  rec.Open();
  WaitIdle(worker);
  EXPECT_EQ(rec.Serials(), (std::vector<std::uint64_t>{1, 3, 5}));
  // Cancelling an owner drops its run and what it has waiting, not another owner's.
  rec.open = false;
  worker.Submit(Request(1, 6));
  rec.WaitStarted(5);
  worker.CancelOwner(2);
  worker.Submit(Request(1, 7), false);
  worker.CancelOwner(1);
  rec.Open();
  WaitIdle(worker);
  EXPECT_EQ(rec.Serials(), (std::vector<std::uint64_t>{1, 3, 5}));
  worker.Submit(Request(2, 8));
  worker.CancelOwner(1);
  WaitIdle(worker);
  EXPECT_EQ(rec.Serials(), (std::vector<std::uint64_t>{1, 3, 5, 8}));
}

TEST(PreviewWorker, GoingDuringARunDeliversNothingAndFreesEverything) {
  TRecorder rec;
  std::thread opener;
  {
    TPreviewWorker worker([&](TPreviewResult&& r) { rec.Deliver(std::move(r)); });
    worker.OnRunStart = [&](const TPreviewRequest& r) { rec.Start(r); };
    rec.open = false;
    worker.Submit(Request(1, 1));
    rec.WaitStarted(1);
    worker.Submit(Request(1, 2), false);
    // The gate opens while the worker goes: its run meets the cancel at its first level.
    opener = std::thread([&] {
      std::this_thread::sleep_for(20ms);
      rec.Open();
    });
  }
  opener.join();
  EXPECT_TRUE(rec.Serials().empty());
  // A worker that never ran anything goes at once.
  {
    TPreviewWorker idle([](TPreviewResult&&) {});
  }
}

TEST(PreviewWorker, SlowMethodFollowsTheFastResultAndEqualsItsDirectRun) {
  // A photo reduced as the preview reduces it, the right third of its marks the opaque
  // black that pasted strokes leave (no mark for the fast method, a black mark for the slow
  // one); a block size small enough that the reduced copy is solved by blocks.
  const fasttest::TProject p = fasttest::PhotoProject(600, 400);
  TBitmap32 marks(p.Marks);
  for (int i = 0; i < 600 * 400; ++i)
    if (marks.Bits()[i] == 0 && i % 600 >= 400) marks.Bits()[i] = 0xFF000000u;
  const TReduced r = Reduce(p.Source, marks, PreviewSizeFor(600, 400, 240, 240));
  ASSERT_EQ(r.Source->Width(), 240);
  const std::int32_t blockSize = 3000;

  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& res) { rec.Deliver(std::move(res)); });
  worker.Submit(SlowRequest(4, 1, r, blockSize));
  WaitIdle(worker);
  ASSERT_EQ(Arrivals(rec),
            (std::vector<std::pair<std::uint64_t, TPreviewMethod>>{{1, Fast}, {1, Slow}}));
  const TPreviewResult& fast = rec.results[0];
  const TPreviewResult& slow = rec.results[1];
  EXPECT_TRUE(fast.SlowFollows);
  EXPECT_TRUE(fast.Picture.SamePixels(ColorizeFast(*r.Source, r.FastMarks, {})));
  EXPECT_FALSE(slow.SlowFollows);
  EXPECT_EQ(slow.Owner, 4u);
  EXPECT_TRUE(slow.Error.empty()) << slow.Error;
  EXPECT_TRUE(slow.Picture.SamePixels(SlowResult(*r.Source, r.SlowMarks, blockSize)));
  // The block size counts: the default one solves the reduced copy's half in one piece.
  EXPECT_FALSE(
      slow.Picture.SamePixels(SlowResult(*r.Source, r.SlowMarks, settings::BlockSize.Default)));
  // And the methods differ here: the preview's slow result is not the fast one again.
  EXPECT_FALSE(slow.Picture.SamePixels(fast.Picture));

  // The weights count too: each formula's preview is Process's with that formula.
  const TBitmap32 first = slow.Picture;  // rec.results is cleared below
  for (TSlowWeights weights : {TSlowWeights::Paper, TSlowWeights::Published}) {
    rec.results.clear();
    worker.Submit(SlowRequest(4, 2, r, blockSize, weights));
    WaitIdle(worker);
    ASSERT_EQ(rec.results.size(), 2u);
    EXPECT_TRUE(
        rec.results[1].Picture.SamePixels(SlowResult(*r.Source, r.SlowMarks, blockSize, weights)));
    EXPECT_EQ(rec.results[1].Picture.SamePixels(first), weights == kDefaultSlowWeights);
  }
}

TEST(PreviewWorker, ANewerRequestCancelsTheSlowRunWhateverItsCancelSays) {
  const fasttest::TProject& p = Project();
  const TReduced r = Reduce(p.Source, p.Marks, {p.Source.Width(), p.Source.Height()});
  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& res) { rec.Deliver(std::move(res)); });
  std::atomic<int> slowStarts{0};
  worker.OnSlowRunStart = [&](const TPreviewRequest& req) {
    ++slowStarts;
    rec.Start(req);
  };
  // Slow run 1 held at its start; request 2, even one that spares a fast run, stops it.
  rec.open = false;
  worker.Submit(SlowRequest(1, 1, r, 5000));
  rec.WaitStarted(1);
  worker.Submit(SlowRequest(1, 2, r, 5000), false);
  rec.Open();
  WaitIdle(worker);
  using TArrivals = std::vector<std::pair<std::uint64_t, TPreviewMethod>>;
  EXPECT_EQ(Arrivals(rec), (TArrivals{{1, Fast}, {2, Fast}, {2, Slow}}));
  EXPECT_TRUE(rec.results.back().Picture.SamePixels(SlowResult(*r.Source, r.SlowMarks, 5000)));

  // A request that comes during the fast run: that run finishes, its slow run never starts
  // (its fast result says so), and the newer request runs both.
  worker.OnRunStart = [&](const TPreviewRequest& req) {
    if (req.Serial == 3) rec.Start(req);
  };
  worker.OnSlowRunStart = [&](const TPreviewRequest&) { ++slowStarts; };
  rec.open = false;
  worker.Submit(SlowRequest(1, 3, r, 5000));
  rec.WaitStarted(3);
  worker.Submit(SlowRequest(1, 4, r, 5000), false);
  rec.Open();
  WaitIdle(worker);
  EXPECT_EQ(Arrivals(rec),
            (TArrivals{{1, Fast}, {2, Fast}, {2, Slow}, {3, Fast}, {4, Fast}, {4, Slow}}));
  EXPECT_FALSE(rec.results[3].SlowFollows);
  EXPECT_EQ(slowStarts, 3);

  // Cancelling the owner during its slow run, or the worker going then, delivers nothing.
  worker.OnRunStart = nullptr;
  worker.OnSlowRunStart = [&](const TPreviewRequest& req) { rec.Start(req); };
  rec.open = false;
  worker.Submit(SlowRequest(1, 5, r, 5000));
  rec.WaitStarted(4);
  worker.CancelOwner(1);
  rec.Open();
  WaitIdle(worker);
  EXPECT_EQ(Arrivals(rec).back(), std::pair(std::uint64_t(5), Fast));
  std::thread opener;
  {
    TPreviewWorker going([&](TPreviewResult&& res) { rec.Deliver(std::move(res)); });
    going.OnSlowRunStart = [&](const TPreviewRequest& req) { rec.Start(req); };
    rec.open = false;
    going.Submit(SlowRequest(1, 6, r, 5000));
    rec.WaitStarted(5);
    opener = std::thread([&] {
      std::this_thread::sleep_for(20ms);
      rec.Open();
    });
  }
  opener.join();
  EXPECT_EQ(Arrivals(rec).back(), std::pair(std::uint64_t(6), Fast));
}

TEST(PreviewWorker, AFailedSlowRunSaysWhyAndLeavesTheFastResult) {
  const fasttest::TProject& p = Project();
  const TReduced r = Reduce(p.Source, p.Marks, {p.Source.Width(), p.Source.Height()});
  TRecorder rec;
  TPreviewWorker worker([&](TPreviewResult&& res) { rec.Deliver(std::move(res)); });
  worker.Submit(SlowRequest(1, 1, r, 0));
  WaitIdle(worker);
  ASSERT_EQ(rec.results.size(), 2u);
  EXPECT_FALSE(rec.results[0].Picture.Empty());
  EXPECT_EQ(rec.results[1].Method, Slow);
  EXPECT_TRUE(rec.results[1].Picture.Empty());
  EXPECT_NE(rec.results[1].Error.find("block size"), std::string::npos) << rec.results[1].Error;
}
