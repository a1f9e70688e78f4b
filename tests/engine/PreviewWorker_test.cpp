// The live preview's thread: newest request wins, a cancelled run leaves no result, and a
// worker that goes during a run delivers nothing afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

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
  return {owner, serial, std::make_shared<const TBitmap32>(p.Source), p.Marks, TFastParams{}};
}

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
