// The live preview on photo-like projects (strokes over about 1% of the pixels): from the end
// of one more stroke to the preview being ready (the stroke's rectangle reduced, the reduced
// copy colorized, on one core), the reduction of the marks alone, and the source's reduction
// made once per document. The preview is as large as it may be (half a megapixel).
#include <benchmark/benchmark.h>

#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "tests/engine/FastTestPictures.h"

namespace {

// A stroke three pixels thick across a tenth of the picture, as the brush leaves it; its
// rectangle.
TRect Stroke(TBitmap32& marks, int k) {
  const int w = marks.Width(), h = marks.Height();
  const auto n = std::uint64_t(k);
  const int y = int(n * 7919 % std::uint64_t(h - 4)) + 1;
  const int x0 = int(n * 104729 % std::uint64_t(w - w / 10 - 2)) + 1;
  const TColor32 c = k % 2 ? 0xFFC08040u : 0xFF4080C0u;
  for (int x = x0; x < x0 + w / 10; ++x)
    for (int dy = -1; dy <= 1; ++dy) marks.SetPixel(x, y + dy, c);
  return {x0 - 1, y - 2, x0 + w / 10 + 1, y + 3};
}

// A copy of the project's marks and their reduction, which every AddStroke brings up to date
// as the live preview does.
struct TStrokedMarks {
  TStrokedMarks(const TBitmap32& projectMarks, TPreviewSize size)
      : Marks(projectMarks), Reduced(Marks.Width(), Marks.Height(), size) {
    Reduced.MarkAllDirty();
    Reduced.Update(Marks);
  }
  void AddStroke() {
    Reduced.MarkDirty(Stroke(Marks, ++strokes_));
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

BENCHMARK_MAIN();
