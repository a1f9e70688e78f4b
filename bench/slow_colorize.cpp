// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The optimisation method on a real photo (coffee.png enlarged to 1, 12 and 24 megapixels,
// greyscale, with strokes in its own colours). The manual time is the whole Run; counters
// give its CPU time, busy cores, stages and the peak memory:
//   coarse_s  the solve of the quarter-size level (everything the blocks need first),
//   blocks_s  the block solves of the half-size level (half-size solve minus coarse_s),
//   setup_s   the full-size planes and the sweeps' weights,
//   sweeps_s  50 sweeps on I and Q together, as the run makes them (RefineTwo),
//   peak_MB   the process's peak resident memory during the Run (inputs included: 16 bytes
//             a pixel for the photo, its grey copy, the marks and the result),
//   cpu_s     the CPU time of all threads over the Run, busy_cores that divided by its wall,
//   kept_MB   resident memory after the Run (its result released) minus before it,
//   threads   the threads used (one per core unless the case says otherwise),
//   few_cores_s  seconds of the Run with fewer than two thirds of those threads' cores busy
//             (its serial stretches); the busy cores per 100 ms go to stderr.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/Measure.h"
#include "engine/Colorize.h"
#include "engine/TintavoApi.h"
#include "platform/Cores.h"
#include "tests/engine/ColorizeFixtures.h"

using namespace colorize_fixtures;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct TInputs {
  TBitmap32 photo, grey, marks;
};

TInputs MakeInputs(double megapixels) {
  const TBitmap32 small = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
  const double scale = std::sqrt(megapixels * 1e6 / double(small.PixelCount()));
  const int w = int(std::lround(small.Width() * scale)),
            h = int(std::lround(small.Height() * scale));
  TInputs in;
  in.photo = StretchBitmap(small, w, h, TResampler::Linear);
  in.grey = Greyscale(in.photo);
  // The strokes grow with the photo, as a user's brush would.
  in.marks = StretchBitmap(Strokes(small), w, h, TResampler::Nearest);
  return in;
}

void BM_SlowColorize(benchmark::State& state) {
  const TInputs in = MakeInputs(double(state.range(0)));
  double coarse = 0, blocks = 0, setup = 0, sweeps = 0, psnr = 0, kept = 0;
  for (auto _ : state) {
    const double before = bench::ResidentMegabytes("VmRSS:");
    {
      TColorize job;
      job.Source = &in.grey;
      job.Marks = &in.marks;
      job.Threads = unsigned(state.range(1));
      bench::TMeasure m;
      bench::TCoreTimeline timeline(job.Threads ? job.Threads : UsableCores());
      job.Run();
      m.Stop(state);
      timeline.Stop(state, "run");
      psnr = Psnr(*job.Result, in.photo);
    }
    kept = bench::ResidentMegabytes("VmRSS:") - before;
    // The stages again, one by one, with the run's settings.
    TColorize job;
    job.Threads = unsigned(state.range(1));

    const TBitmap32 hs = HalfSize(in.grey, "TLinearResampler");
    const TBitmap32 hm = HalfSize(in.marks, "TNearestResampler");
    const TBitmap32 qs = HalfSize(hs, "TLinearResampler");
    const TBitmap32 qm = HalfSize(hm, "TNearestResampler");
    const bool byBlocks = std::int64_t(hs.PixelCount()) > job.BlockSize;
    auto t = Clock::now();
    if (byBlocks) {
      TColorize q;
      q.Source = &qs;
      q.Marks = &qm;
      q.Threads = job.Threads;
      q.Solve();
      coarse = Seconds(t);
    }
    t = Clock::now();
    TColorize half;
    half.Source = &hs;
    half.Marks = &hm;
    half.Threads = job.Threads;
    half.Solve();
    const double halfSolve = Seconds(t);
    if (!byBlocks) coarse = halfSolve;
    blocks = byBlocks ? std::max(0.0, halfSolve - coarse) : 0;

    const int W = in.grey.Width(), H = in.grey.Height();
    const std::size_t n = in.grey.PixelCount();
    t = Clock::now();
    std::vector<double> planes(3 * n), x(2 * n, 0.0);
    std::vector<float> weights(8 * n);
    bmps2yiq(in.grey.Bits(), in.marks.Bits(), planes.data(), W, H);
    buildmatrixs(in.grey.Bits(), in.marks.Bits(), planes.data(), weights.data(), W, H, job.Weights);
    setup = Seconds(t);
    t = Clock::now();
    TColorize sweeper;
    sweeper.Threads = job.Threads;
    const double* b[2] = {planes.data() + n, planes.data() + 2 * n};
    double* xs[2] = {x.data(), x.data() + n};
    sweeper.RefineTwo(W, H, weights.data(), b, xs);
    sweeps = Seconds(t);
  }
  state.counters["coarse_s"] = coarse;
  state.counters["blocks_s"] = blocks;
  state.counters["setup_s"] = setup;
  state.counters["sweeps_s"] = sweeps;
  state.counters["kept_MB"] = kept;
  state.counters["psnr_dB"] = psnr;
  state.counters["Mpixels"] = double(in.grey.PixelCount()) / 1e6;
  state.counters["threads"] = state.range(1) ? double(state.range(1)) : double(UsableCores());
}

}  // namespace

// {megapixels, threads (0: one per core)}; the single-thread case shows what the cores buy.
BENCHMARK(BM_SlowColorize)
    ->Args({1, 0})
    ->Args({12, 0})
    ->Args({24, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
