// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview on photo-like projects (strokes over about 1% of the pixels): from the end
// of one more stroke to the preview being ready (the stroke's rectangle reduced, the reduced
// copy colorized, on one core), the reduction of the marks alone, and the source's reduction
// made once per document. The preview is as large as it may be (half a megapixel). With the
// slow method chosen: its run on the reduced copy (all cores, the default block size), and
// how long a change made during that run waits for its fast result.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Colorize.h"
#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "engine/PreviewWorker.h"
#include "engine/SolverLibraries.h"
#include "tests/engine/FastTestPictures.h"

namespace {

// A copy of the project's marks and their reduction, which every AddStroke brings up to date
// as the live preview does.
struct TStrokedMarks {
  TStrokedMarks(const TBitmap32& projectMarks, TPreviewSize size)
      : Marks(projectMarks), Reduced(Marks.Width(), Marks.Height(), size) {
    Reduced.MarkAllDirty();
    Reduced.Update(Marks);
  }
  void AddStroke() {
    Reduced.MarkDirty(fasttest::Stroke(Marks, ++strokes_));
    Reduced.Update(Marks);
  }
  TBitmap32 Marks;
  TReducedMarks Reduced;

 private:
  int strokes_ = 0;
};

void BM_StrokeToPreview(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  const TPreviewSize size = PreviewSizeFor(w, h, 100000, 100000);
  const TBitmap32 source = ReduceSource(p.Source, size);
  TStrokedMarks marks(p.Marks, size);
  for (auto _ : state) {
    marks.AddStroke();
    const TBitmap32 preview = ColorizeFast(source, marks.Reduced.Bitmap(), {});
    benchmark::DoNotOptimize(preview.Bits());
  }
  state.counters["preview_px"] = double(size.Width) * size.Height;
}

void BM_ReduceMarksAfterStroke(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  TStrokedMarks marks(fasttest::CachedPhotoProject(w, h).Marks,
                      PreviewSizeFor(w, h, 100000, 100000));
  for (auto _ : state) {
    marks.AddStroke();
    benchmark::DoNotOptimize(marks.Reduced.Bitmap().Bits());
  }
}

void BM_ReduceMarksWhole(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  TReducedMarks reduced(w, h, PreviewSizeFor(w, h, 100000, 100000));
  for (auto _ : state) {
    reduced.MarkAllDirty();
    reduced.Update(p.Marks);
    benchmark::DoNotOptimize(reduced.Bitmap().Bits());
  }
}

void BM_ReduceSource(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  const TPreviewSize size = PreviewSizeFor(w, h, 100000, 100000);
  for (auto _ : state) {
    const TBitmap32 r = ReduceSource(p.Source, size);
    benchmark::DoNotOptimize(r.Bits());
  }
}

// The reduced copy of a project with the slow method's reduction of its marks.
struct TSlowReduced {
  explicit TSlowReduced(const fasttest::TProject& p) {
    const TPreviewSize size = PreviewSizeFor(p.Source.Width(), p.Source.Height(), 100000, 100000);
    Source = std::make_shared<const TBitmap32>(ReduceSource(p.Source, size));
    TReducedMarks fast(p.Source.Width(), p.Source.Height(), size);
    TReducedMarks slow(p.Source.Width(), p.Source.Height(), size, TMarkRule::SlowMethod);
    fast.MarkAllDirty();
    slow.MarkAllDirty();
    fast.Update(p.Marks);
    slow.Update(p.Marks);
    FastMarks = fast.Bitmap();
    SlowMarks = slow.Bitmap();
  }
  std::shared_ptr<const TBitmap32> Source;
  TBitmap32 FastMarks, SlowMarks;
};

void BM_SlowPreview(benchmark::State& state) {
  const TSlowReduced r(fasttest::CachedPhotoProject(int(state.range(0)), int(state.range(1))));
  LoadSolverLibraries();
  for (auto _ : state) {
    TColorize job;
    job.Source = r.Source.get();
    job.Marks = &r.SlowMarks;
    job.Run();
    benchmark::DoNotOptimize(job.Result->Bits());
  }
  state.counters["preview_px"] = double(r.Source->PixelCount());
}

// A slow run under way, 50 ms in; then a change: from its request to its fast result.
void BM_ChangeDuringSlowRun(benchmark::State& state) {
  const TSlowReduced r(fasttest::CachedPhotoProject(int(state.range(0)), int(state.range(1))));
  LoadSolverLibraries();
  std::mutex m;
  std::condition_variable cv;
  bool slowStarted = false;
  std::uint64_t delivered = 0;
  TPreviewWorker worker([&](TPreviewResult&& res) {
    std::lock_guard lock(m);
    if (res.Method == TPreviewMethod::Fast) delivered = res.Serial;
    cv.notify_all();
  });
  worker.OnSlowRunStart = [&](const TPreviewRequest&) {
    std::lock_guard lock(m);
    slowStarted = true;
    cv.notify_all();
  };
  std::uint64_t serial = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(m);
      slowStarted = false;
    }
    worker.Submit({1, ++serial, r.Source, r.FastMarks, {}, TSlowPreview{r.SlowMarks}});
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return slowStarted; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t change = ++serial;
    worker.Submit({1, change, r.Source, r.FastMarks, {}, {}});
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return delivered == change; });
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

#define SIZES ->Args({1155, 866})->Args({4000, 3000})->Args({6000, 4000})
BENCHMARK(BM_StrokeToPreview)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReduceMarksAfterStroke)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReduceMarksWhole)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReduceSource)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_SlowPreview)
    ->ArgNames({"w", "h"})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChangeDuringSlowRun)
    ->ArgNames({"w", "h"})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
