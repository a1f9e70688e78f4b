// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Editing speed: brush strokes, flood fill, and the undo capture of a large marks layer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>

#include "bench/Measure.h"
#include "document/Brushes.h"
#include "document/UndoRedo.h"
#include "document/uFloodFill.h"

namespace {

// A 12-megapixel marks layer as users mark photographs: some dozens of strokes.
TBitmap32 StrokedMarks(int strokes) {
  TBitmap32 marks(4000, 3000);
  TShapeBrush brush;
  brush.SetSize(24);
  std::mt19937 rng(1);
  for (int i = 0; i < strokes; ++i) {
    const TColor32 color = 0xFF000000u | (rng() & 0xFFFFFF);
    int x = int(rng() % 4000), y = int(rng() % 3000);
    for (int seg = 0; seg < 20; ++seg) {
      const int nx = std::clamp(x + int(rng() % 200) - 100, 0, 3999);
      const int ny = std::clamp(y + int(rng() % 200) - 100, 0, 2999);
      brush.Line(x, y, nx, ny, marks, color);
      x = nx, y = ny;
    }
  }
  return marks;
}

// Every pixel marked, in large patches of colour (a layer painted all over).
TBitmap32 PaintedMarks() {
  TBitmap32 marks(4000, 3000);
  std::mt19937 rng(2);
  for (int by = 0; by < 3000; by += 100)
    for (int bx = 0; bx < 4000; bx += 100) {
      const TColor32 color = 0xFF000000u | (rng() & 0xFFFFFF);
      for (int y = by; y < by + 100; ++y)
        for (int x = bx; x < bx + 100; ++x) marks.SetPixel(x, y, color);
    }
  return marks;
}

void BM_BrushLine(benchmark::State& state) {
  TBitmap32 marks(1100, 200);
  TShapeBrush brush;
  brush.SetSize(50);
  TColor32 colors[2] = {0xFFFF0000, 0xFF0000FF};
  int i = 0;
  for (auto _ : state) {
    // 1000 pixels long: 1000 stamps of the prepared disc (one rebuild per colour change).
    brush.Line(50, 100, 1049, 100, marks, colors[i++ & 1]);
    benchmark::DoNotOptimize(marks.Bits());
  }
  state.counters["stamps/s"] =
      benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BrushLine)->Unit(benchmark::kMillisecond);

void BM_FloodFill(benchmark::State& state) {
  TBitmap32 marks(4000, 3000, 0xFF00FF00);
  TColor32 from = 0xFF00FF00, to = 0xFFFF0000;
  for (auto _ : state) {
    FloodFill(marks, 2000, 1500, from, to);
    std::swap(from, to);
    benchmark::DoNotOptimize(marks.Bits());
  }
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

// The capture's work off the user-interface thread: encoding the copy with compression.
void EncodeBench(benchmark::State& state, const TBitmap32& marks, bool compress) {
  TBitmap32Stream stream;
  for (auto _ : state) {
    EncodeState(stream, marks, compress);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  state.counters["stored MB"] = double(stream.Size()) / 1e6;
  state.SetBytesProcessed(state.iterations() * std::int64_t(marks.PixelCount()) * 4);
}

void BM_CaptureEncode_Empty(benchmark::State& state) {
  EncodeBench(state, TBitmap32(4000, 3000), true);
}
void BM_CaptureEncode_Strokes(benchmark::State& state) {
  EncodeBench(state, StrokedMarks(int(state.range(0))), true);
}
void BM_CaptureEncode_PaintedAllOver(benchmark::State& state) {
  EncodeBench(state, PaintedMarks(), true);
}
void BM_CaptureEncode_Uncompressed(benchmark::State& state) {
  EncodeBench(state, StrokedMarks(60), false);
}
BENCHMARK(BM_CaptureEncode_Empty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureEncode_Strokes)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureEncode_PaintedAllOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureEncode_Uncompressed)->Unit(benchmark::kMillisecond);

// The user-interface thread's share of a capture: one copy of the marks.
void BM_CaptureCopy(benchmark::State& state) {
  const TBitmap32 marks = StrokedMarks(60);
  for (auto _ : state) {
    TBitmap32 copy;
    copy.Assign(&marks);
    benchmark::DoNotOptimize(copy.Bits());
  }
}
BENCHMARK(BM_CaptureCopy)->Unit(benchmark::kMillisecond);

// A whole capture: the copy here, the encoding on the low-priority thread, the state
// stored once its completion has come back through the queue.
void BM_CaptureRoundTrip(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  std::function<void()> posted;
  TUndoRedo history([&](std::function<void()> task) {
    std::lock_guard lock(mutex);
    posted = std::move(task);
    cv.notify_all();
  });
  const TBitmap32 marks = StrokedMarks(60);
  for (auto _ : state) {
    StartCapture(history, marks, true);
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return bool(posted); });
    auto task = std::move(posted);
    posted = nullptr;
    lock.unlock();
    task();
  }
  state.counters["states"] = double(history.UndoList().size());
}
BENCHMARK(BM_CaptureRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo: decode the stored state (the current marks are encoded as in the capture).
void BM_UndoDecode(benchmark::State& state) {
  TBitmap32Stream stream;
  EncodeState(stream, StrokedMarks(60), true);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeState(stream));
}
BENCHMARK(BM_UndoDecode)->Unit(benchmark::kMillisecond);

// A 24-megapixel layer and one stroke of a size-30 brush, 800 pixels long, as an undo step:
// what the state costs and what Undo plus Redo take on the user-interface thread. Range 0:
// compression off/on; range 1: the stroke kept as its rectangle (1) or as the whole layer (0,
// what clear, replace all, import and paste keep). The background work of a step (compressing
// what it overwrote) goes to a worker whose notices are dropped: it is not the caller's time.
void BM_UndoRedo24MP(benchmark::State& state) {
  const bool compress = state.range(0) != 0, partial = state.range(1) != 0;
  TBitmap32 marks(6000, 4000);
  TUndoRedo history([](std::function<void()>) {});
  history.MaxSize = std::int64_t(1) << 40;
  TShapeBrush brush;
  brush.SetSize(30);
  if (partial)
    history.BeginChange(marks, compress);
  else
    StartCapture(history, marks, compress);
  brush.Line(1000, 1000, 1800, 1300, marks, 0xFFFF0000);
  history.Touch({985, 985, 1815, 1315});
  history.EndChange();
  history.WaitForCaptures();
  state.counters["state MB"] = double(history.UndoList().front()->Size()) / 1e6;
  for (auto _ : state) {
    history.Undo(marks, compress);
    history.Redo(marks, compress);
  }
}
BENCHMARK(BM_UndoRedo24MP)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"compress", "rect"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The user-interface thread's share of a stroke's capture on 24 megapixels: the copy at the
// press and the rectangle taken from it at the release.
void BM_StrokeCapture24MP(benchmark::State& state) {
  const TBitmap32 marks(6000, 4000);
  TUndoRedo history([](std::function<void()>) {});
  for (auto _ : state) {
    history.BeginChange(marks, true);
    history.Touch({985, 985, 1815, 1315});
    history.EndChange();
    history.WaitForCaptures();
  }
}
BENCHMARK(BM_StrokeCapture24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a new document's empty 24-megapixel marks layer adds to resident memory, alone and
// after one stroke: an empty layer's pages are not written until it is painted.
void BM_EmptyLayer24MP(benchmark::State& state) {
  double empty = 0, painted = 0;
  for (auto _ : state) {
    const double base = bench::ResidentMegabytes("VmRSS:");
    TBitmap32 marks(6000, 4000);
    benchmark::DoNotOptimize(marks.Bits());
    empty = bench::ResidentMegabytes("VmRSS:") - base;
    TShapeBrush brush;
    brush.SetSize(30);
    brush.Line(1000, 1000, 1800, 1300, marks, 0xFFFF0000);
    painted = bench::ResidentMegabytes("VmRSS:") - base;
  }
  state.counters["empty_MB"] = empty;
  state.counters["one_stroke_MB"] = painted;
}
BENCHMARK(BM_EmptyLayer24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
