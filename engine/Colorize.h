// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The job record of one run of the optimisation method, and the method itself (Run).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ColorizeRequest.h"
#include "engine/SlowWeights.h"
#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

class TFactors;

class TColorize {
  // The job's own state, when it is not given one.
  TColorizeState own_;

 public:
  TColorize() : TColorize(own_) {}
  // Reports its progress to state and stops on its cancel flag; state outlives the job.
  explicit TColorize(TColorizeState& state);
  TColorize(const TColorize&) = delete;
  TColorize& operator=(const TColorize&) = delete;

  // Inputs, owned by whoever made the job; Marks has Source's size.
  const TBitmap32* Source = nullptr;
  const TBitmap32* Marks = nullptr;
  // Made by the run; the job's creator takes it over.
  std::unique_ptr<TBitmap32> Result;
  std::int32_t BlockSize = settings::BlockSize.Default;
  // The formula of the neighbour weights, of every level and block.
  TSlowWeights Weights = kDefaultSlowWeights;
  // The state's counters and cancel flag (see TColorizeState).
  std::atomic<std::int32_t>& ProgressPos;
  std::atomic<std::int32_t>& ProgressMax;
  std::function<void(TColorize&)> OnProgress;
  std::atomic<bool>& Cancelled;
  // Threads for the block solves and the refinement sweeps; 0 means one per core. The
  // picture does not depend on it.
  unsigned Threads = 0;
  // Whether the block solves factorise their matrices ahead, while the coarse solutions their
  // right-hand sides need are still being made (a block's matrix depends only on its own
  // pixels and on which of them are marked). The picture does not depend on it.
  bool FactoriseAhead = true;
  // Blocks of this job (not of the jobs it makes) solved on factors made ahead.
  std::atomic<std::int32_t> BlocksOnFactorsAhead{0};

  void SetProgress(std::int32_t value);
  // 6 c² + 101 with c = ceil(sqrt(ceil(W / 2) × ceil(H / 2) / BlockSize)).
  std::int32_t ProgressMaximum() const;

  // The whole run on Source and Marks; leaves Result set. Throws EColorizeError on bad input
  // or when memory runs out (Result then stays empty).
  void Run();
  // One level: direct when Source has at most BlockSize pixels, otherwise by blocks. Checks
  // the inputs, as Run does, only in a job no other job made: the jobs of a run's levels and
  // blocks get theirs from the run, right by construction.
  void Solve();
  // Up to 50 over-relaxed Gauss–Seidel sweeps on the chroma plane X (width × height,
  // row-major) for the system whose diagonal is 1 and whose neighbour weights are the eight
  // floats per pixel of buildmatrixs; B is the right-hand side. Each sweep adds 1 to
  // ProgressPos; a sweep that ends with Cancelled set is the last (at least one runs).
  void Refine(int width, int height, const float* weights, const double* b, double* x);
  // Refine on two planes (the run's I and Q) with one set of weights, in one pass over them:
  // each plane gets exactly what Refine gives it alone. Each sweep adds 2 to ProgressPos; a
  // cancel stops both planes after the same sweep. Returns the sweeps made: 50 unless
  // cancelled.
  int RefineTwo(int width, int height, const float* weights, const double* const* b,
                double* const* x);
  // A child job's OnProgress: adds 6 to ProgressPos (this job's OnProgress is not called).
  void AddChildProgress(TColorize& child);

 private:
  // The job whose Run or Solve made this one; a cancel of any job above stops this one's
  // block loop too.
  const TColorize* Parent = nullptr;
  // Factors made ahead for exactly this job's matrix: SolveDirect then only solves.
  const TFactors* Factors = nullptr;
  // The block pyramid SolveBlocks describes and runs on a task graph.
  class TPyramid;
  void SolveDirect();
  void SolveBlocks();
  bool StopRequested() const;
  void RunLevels();
  void CheckInputs() const;
  unsigned ThreadCount() const;
  // Refine on several planes with one set of weights, each plane swept as Refine sweeps it;
  // returns the number of sweeps made (50 unless cancelled).
  template <int Planes>
  int RefinePlanes(int width, int height, const float* weights, const double* const* b,
                   double* const* x);
};

// A new picture of ceil(w / 2) × ceil(h / 2) holding the whole picture resampled with the
// named resampler ("TLinearResampler" for sources, "TNearestResampler" for marks).
TBitmap32 HalfSize(const TBitmap32& picture, const std::string& resamplerName);

// Bounds of a block columns (or rows) over size pixels: a + 1 values from 0 to size, each
// block size div a wide and the last one taking the remainder.
std::vector<int> BlockBounds(int size, int a);

// Seeds the marks of block (i, j) of an a × a tiling, [x0, x1) × [y0, y1) of the picture,
// from the coarse solution C (the half-size result) at every other pixel of each inner edge,
// only where the block has no mark of its own.
void SeedBlockMarks(const TBitmap32& coarse, TBitmap32& blockMarks, int i, int j, int a, int x0,
                    int y0, int x1, int y1);
// Per pixel of a block's marks, whether it is marked once SeedBlockMarks has seeded it from a
// coarse solution without transparent-black pixels (every solved block's): the pattern of
// the block's matrix, known before the coarse level is solved.
std::vector<std::uint8_t> MarkedAfterSeeding(const TBitmap32& blockMarks, int i, int j, int a,
                                             int x0, int y0, int x1, int y1);
// Whether exactly the pixels `marked` names are marked in marks.
bool SameMarked(const TBitmap32& marks, const std::vector<std::uint8_t>& marked);
// The pixels SeedBlockMarks may seed, as f(bx, by, cx, cy): block pixel (bx, by) from coarse
// pixel (cx, cy).
template <class F>
void ForEachSeed(int i, int j, int a, int x0, int y0, int x1, int y1, F&& f) {
  const int bw = x1 - x0, bh = y1 - y0;
  if (i > 0)
    for (int k = 0; k < bh / 2; ++k) f(0, 2 * k, x0 / 2, y0 / 2 + k);
  if (j > 0)
    for (int k = 0; k < bw / 2; ++k) f(2 * k, 0, x0 / 2 + k, y0 / 2);
  if (i < a - 1 && bw >= 2)
    for (int k = 0; k < bh / 2; ++k) f(bw - 2, 2 * k, x1 / 2 - 1, y0 / 2 + k);
  if (j < a - 1 && bh >= 2)
    for (int k = 0; k < bw / 2; ++k) f(2 * k, bh - 2, x0 / 2 + k, y1 / 2 - 1);
}

// to[r × tw + c] = from[floor(ry × r) × fw + floor(rx × c)], rx = fw / tw, ry = fh / th.
void UpsampleNearest(int fw, int fh, int tw, int th, const double* from, double* to);
