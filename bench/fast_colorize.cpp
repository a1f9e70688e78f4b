// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The fast colorizer on photo-like projects: an upscaled greyscale photo with strokes in the
// photo's own colours over about 1% of its pixels. Times what the Process command times:
// building the colorizer and colorizing; with the CPU time of all threads and the peak memory.
// BM_FastColorizeKept runs as the editor's second Process of one size does, on the memory
// the first one kept. BM_FastColorizeThreads runs the propagation on 1, 2, 4 and all cores
// (0) at 12 MP, on 1 and all at 1 and 3 MP (where sharing starts to pay), with the stages
// apart: building the colorizer (conversion, first touch of the records) and colorizing
// (seeding, propagation, composing, each also apart), and on threads the rounds shared
// out and served alone, and the share of the offers in shared ones.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "bench/Measure.h"
#include "engine/FastColorize.h"
#include "engine/uColorization.h"
#include "tests/engine/FastTestPictures.h"

namespace {

void BM_FastColorize(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool denoise = state.range(2) != 0;
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  std::size_t marked = 0;
  for (std::size_t i = 0; i < p.Marks.PixelCount(); ++i) marked += p.Marks.Bits()[i] != 0;
  // As the Process command runs it: with a cancel flag, never raised.
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    bench::TMeasure m;
    TColorization colorization(p.Source);
    colorization.SetCancelFlag(&cancel);
    colorization.SetThreads(0);  // as ColorizeFast
    colorization.SetBlendFactor(4);
    colorization.SetRelevanceFactor(3);
    colorization.SetDenoise(denoise);
    TBitmap32 result = colorization.ColorizeBitmap(p.Marks);
    m.Stop(state);
    benchmark::DoNotOptimize(result.Bits());
  }
  const double pixels = double(w) * double(h);
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["marked%"] = 100.0 * double(marked) / pixels;
}

void BM_FastColorizeKept(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  const std::atomic<bool> cancel{false};
  TFastMemory memory;
  benchmark::DoNotOptimize(ColorizeFast(p.Source, p.Marks, {}, &cancel, &memory).Bits());
  for (auto _ : state) {
    bench::TMeasure m;
    TBitmap32 result = ColorizeFast(p.Source, p.Marks, {}, &cancel, &memory);
    m.Stop(state);
    benchmark::DoNotOptimize(result.Bits());
  }
  state.counters["kept_MB"] = double(memory.Bytes()) / (1 << 20);
}

void BM_FastColorizeThreads(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto threads = unsigned(state.range(2));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  double build = 0, colorize = 0, seed = 0, propagate = 0, compose = 0;
  TColorization::TRunStats last;
  for (auto _ : state) {
    bench::TMeasure m;
    const auto t0 = std::chrono::steady_clock::now();
    TColorization colorization(p.Source);
    const auto t1 = std::chrono::steady_clock::now();
    colorization.SetThreads(threads);
    colorization.SetBlendFactor(4);
    colorization.SetRelevanceFactor(3);
    TBitmap32 result = colorization.ColorizeBitmap(p.Marks);
    const auto t2 = std::chrono::steady_clock::now();
    m.Stop(state);
    build += std::chrono::duration<double>(t1 - t0).count();
    colorize += std::chrono::duration<double>(t2 - t1).count();
    last = colorization.GetRunStats();
    seed += last.SeedSeconds;
    propagate += last.PropagateSeconds;
    compose += last.ComposeSeconds;
    benchmark::DoNotOptimize(result.Bits());
  }
  const double n = double(state.iterations());
  state.counters["build_ms"] = 1e3 * build / n;
  state.counters["colorize_ms"] = 1e3 * colorize / n;
  // Within colorizing: the stages, and how much of the propagation was shared out.
  state.counters["seed_ms"] = 1e3 * seed / n;
  state.counters["propagate_ms"] = 1e3 * propagate / n;
  state.counters["compose_ms"] = 1e3 * compose / n;
  if (threads != 1) {
    const double offers = double(last.SharedOffers + last.SerialOffers);
    state.counters["shared_rounds"] = double(last.SharedRounds);
    state.counters["alone_rounds"] = double(last.SerialRounds);
    state.counters["shared%"] = offers > 0 ? 100.0 * double(last.SharedOffers) / offers : 0.0;
  }
}

}  // namespace

BENCHMARK(BM_FastColorizeThreads)
    ->ArgNames({"w", "h", "threads"})
    ->ArgsProduct({{4000}, {3000}, {1, 2, 4, 0}})
    ->Args({1155, 866, 1})
    ->Args({1155, 866, 0})
    ->Args({2000, 1500, 1})
    ->Args({2000, 1500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_FastColorizeKept)
    ->ArgNames({"w", "h"})
    ->Args({1155, 866})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_FastColorize)
    ->ArgNames({"w", "h", "denoise"})
    ->Args({1155, 866, 0})
    ->Args({2000, 1500, 0})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Args({5657, 4243, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
