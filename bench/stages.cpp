// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Stages around the two methods at 1, 12 and 24 megapixels: the PNG write of a result, the
// half-size copies the optimisation method starts with, and its 50 refinement sweeps of one
// chroma plane at full size. Each case reports its wall time,
// the CPU time of all threads (cpu_s), the average busy cores and the peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/Measure.h"
#include "engine/Colorize.h"
#include "engine/SolverLibraries.h"
#include "engine/TintavoApi.h"
#include "formats/PngFormat.h"
#include "tests/engine/ColorizeFixtures.h"

using namespace colorize_fixtures;

namespace {

// coffee.png enlarged to the size asked for: a photo, as results are.
const TBitmap32& Photo(int megapixels) {
  static std::map<int, TBitmap32> cache;
  auto it = cache.find(megapixels);
  if (it == cache.end()) {
    const TBitmap32 small = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
    const double scale = std::sqrt(megapixels * 1e6 / double(small.PixelCount()));
    it = cache
             .emplace(megapixels,
                      StretchBitmap(small, int(std::lround(small.Width() * scale)),
                                    int(std::lround(small.Height() * scale)), TResampler::Linear))
             .first;
  }
  return it->second;
}

void BM_PngWrite(benchmark::State& state) {
  const TBitmap32& photo = Photo(int(state.range(0)));
  long bytes = 0;
  for (auto _ : state) {
    std::FILE* f = std::tmpfile();
    bench::TMeasure m;
    WritePng(f, photo);
    std::fflush(f);
    m.Stop(state);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_PngWrite)->Arg(1)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HalfSize(benchmark::State& state) {
  const TBitmap32& photo = Photo(int(state.range(0)));
  const char* resampler = state.range(1) ? "TLinearResampler" : "TNearestResampler";
  for (auto _ : state) {
    bench::TMeasure m;
    TBitmap32 half = HalfSize(photo, resampler);
    m.Stop(state);
    benchmark::DoNotOptimize(half.Bits());
  }
}
// {megapixels, linear (1) or nearest (0)}
BENCHMARK(BM_HalfSize)
    ->Args({1, 1})
    ->Args({12, 1})
    ->Args({24, 1})
    ->Args({24, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Sweeps(benchmark::State& state) {
  LoadSolverLibraries();
  const TBitmap32 grey = Greyscale(Photo(int(state.range(0))));
  const TBitmap32 small = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
  const TBitmap32 marks =
      StretchBitmap(Strokes(small), grey.Width(), grey.Height(), TResampler::Nearest);
  const int W = grey.Width(), H = grey.Height();
  const std::size_t n = grey.PixelCount();
  std::vector<double> planes(3 * n), x(n);
  std::vector<float> weights(16 * n);
  bmps2yiq(grey.Bits(), marks.Bits(), planes.data(), W, H);
  buildmatrixs(grey.Bits(), marks.Bits(), planes.data(), weights.data(), W, H, kDefaultSlowWeights);
  TColorize job;
  for (auto _ : state) {
    std::fill(x.begin(), x.end(), 0.0);
    bench::TMeasure m;
    job.Refine(W, H, weights.data(), planes.data() + n, x.data());
    m.Stop(state);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_Sweeps)->Arg(12)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
