// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The result in the view on photo-like projects (strokes over about 1% of the pixels), at
// 1, 12 and 24 megapixels: from one more stroke to the reduced stage in the view (the
// stroke's rectangle reduced, the reduced copy colorized by the fast method, its chroma put
// under the picture's luminance plane at full size on all cores, off the user-interface
// thread), the composition alone, and from
// the last stroke to the exact stage (the copies the run owns, then the fast method at full
// size with its memory kept from the run before). The view adds its quiet spell
// (TColourViewer::QuietMs) before the exact run starts.
#include <benchmark/benchmark.h>

#include "engine/ColorizeRequest.h"
#include "engine/ColourView.h"
#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "tests/engine/FastTestPictures.h"

namespace {

TPreviewSize ReducedSize(int w, int h) {
  return PreviewSizeFor(w, h, w, h, ColourViewReducedPixels);
}

void BM_StrokeToReducedView(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  const TPreviewSize size = ReducedSize(w, h);
  const TBitmap32 source = ReduceSource(p.Source, size);
  TBitmap32 marks = p.Marks;
  TReducedMarks reduced(w, h, size);
  reduced.MarkAllDirty();
  reduced.Update(marks);
  TFastMemory memory;
  const TLumaPlane luma = PictureLuma(p.Source);
  int k = 0;
  for (auto _ : state) {
    reduced.MarkDirty(fasttest::Stroke(marks, ++k));
    reduced.Update(marks);
    const TBitmap32 result = ColorizeFast(source, reduced.Bitmap(), {}, nullptr, &memory);
    // A new picture each time, as the view's worker hands one over.
    TBitmap32 shown;
    ComposeReducedColour(luma, result, shown);
    benchmark::DoNotOptimize(shown.Bits());
  }
}

void BM_ComposeReducedColour(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  const TPreviewSize size = ReducedSize(w, h);
  TReducedMarks reduced(w, h, size);
  reduced.MarkAllDirty();
  reduced.Update(p.Marks);
  const TBitmap32 result = ColorizeFast(ReduceSource(p.Source, size), reduced.Bitmap(), {});
  const TLumaPlane luma = PictureLuma(p.Source);
  TBitmap32 shown;
  for (auto _ : state) {
    ComposeReducedColour(luma, result, shown);
    benchmark::DoNotOptimize(shown.Bits());
  }
}

void BM_LastStrokeToExactView(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const fasttest::TProject& p = fasttest::CachedPhotoProject(w, h);
  TBitmap32 marks = p.Marks;
  TFastMemory memory;
  int k = 0;
  for (auto _ : state) {
    fasttest::Stroke(marks, ++k);
    TColorizeRequest request;
    const TBitmap32 source = p.Source, owned = marks;
    request.Source = &source;
    request.Marks = &owned;
    request.FastMemory = &memory;
    TColorizeState run;
    const TColorizeOutcome outcome = RunColorizeRequest(request, run);
    benchmark::DoNotOptimize(outcome.Picture.Bits());
  }
}

}  // namespace

#define SIZES ->Args({1155, 866})->Args({4000, 3000})->Args({6000, 4000})
BENCHMARK(BM_StrokeToReducedView)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeReducedColour)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LastStrokeToExactView)
    ->ArgNames({"w", "h"}) SIZES->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
