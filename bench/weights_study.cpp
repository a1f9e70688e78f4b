// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Which formula of the neighbour weights gives the better colours: colour photos turned
// grey, strokes in their own colours at three densities, the slow method's result with each
// formula and the exact solve of the whole system (one direct solve at full size) with each,
// as PSNR against the true colours. Photos: the project's two test photos, and every .jpg
// and .png of the folder TINTAVO_STUDY_PHOTOS (scripts/weights-study.sh fills one), each
// reduced to at most 640 pixels a side so that the exact solve stays small. Besides the
// counters, prints the table (photo × formula, dB) at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Colorize.h"
#include "engine/SolverLibraries.h"
#include "tests/engine/ColorizeFixtures.h"

using namespace colorize_fixtures;
namespace fs = std::filesystem;

namespace {

constexpr int kMaxSide = 640;
// Pixels per stroke: dense, medium, sparse.
constexpr int kAreas[] = {300, 1000, 3000};

struct TPhoto {
  std::string name;
  TBitmap32 colour;
};

TBitmap32 Reduced(TBitmap32 picture) {
  while (std::max(picture.Width(), picture.Height()) > 2 * kMaxSide)
    picture = HalfSize(picture, "TLinearResampler");
  const int side = std::max(picture.Width(), picture.Height());
  if (side <= kMaxSide) return picture;
  return StretchBitmap(picture, picture.Width() * kMaxSide / side,
                       picture.Height() * kMaxSide / side, TResampler::Linear);
}

std::vector<TPhoto> Photos() {
  std::vector<TPhoto> photos;
  for (const char* name : {"chelsea.png", "coffee.png"})
    photos.push_back({name, LoadPng(std::string(TINTAVO_TEST_DATA) + "/" + name)});
  if (const char* folder = std::getenv("TINTAVO_STUDY_PHOTOS")) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".jpg" || ext == ".png") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) photos.push_back({f.filename().string(), LoadPng(f.string())});
  }
  for (TPhoto& p : photos) {
    p.colour = Reduced(std::move(p.colour));
    for (std::size_t i = 0; i < p.colour.PixelCount(); ++i) p.colour.Bits()[i] |= 0xFF000000u;
  }
  return photos;
}

struct TRow {
  std::string photo;
  int area = 0;
  double paper = 0, published = 0, exactPaper = 0, exactPublished = 0;
};
std::vector<TRow> gRows;

double SlowPsnr(const TBitmap32& grey, const TBitmap32& marks, const TBitmap32& truth,
                TSlowWeights weights) {
  TColorize job;
  job.Source = &grey;
  job.Marks = &marks;
  job.Weights = weights;
  job.Run();
  return Psnr(*job.Result, truth);
}

double ExactPsnr(const TBitmap32& grey, const TBitmap32& marks, const TBitmap32& truth,
                 TSlowWeights weights) {
  TColorize job;
  job.Source = &grey;
  job.Marks = &marks;
  job.Weights = weights;
  job.BlockSize = std::int32_t(grey.PixelCount());
  job.Solve();
  return Psnr(*job.Result, truth);
}

void BM_Weights(benchmark::State& state, const TPhoto* photo, int area) {
  const TBitmap32 grey = Greyscale(photo->colour);
  const TBitmap32 marks = Strokes(photo->colour, area);
  TRow row{photo->name, area};
  for (auto _ : state) {
    row.paper = SlowPsnr(grey, marks, photo->colour, TSlowWeights::Paper);
    row.published = SlowPsnr(grey, marks, photo->colour, TSlowWeights::Published);
    row.exactPaper = ExactPsnr(grey, marks, photo->colour, TSlowWeights::Paper);
    row.exactPublished = ExactPsnr(grey, marks, photo->colour, TSlowWeights::Published);
  }
  state.counters["paper_dB"] = row.paper;
  state.counters["published_dB"] = row.published;
  state.counters["exact_paper_dB"] = row.exactPaper;
  state.counters["exact_published_dB"] = row.exactPublished;
  gRows.push_back(row);
}

void PrintTable() {
  std::printf(
      "\n| photo | px per stroke | slow, paper | slow, published | exact, paper | exact, "
      "published | published - paper | published - exact published |\n"
      "|---|---|---|---|---|---|---|---|\n");
  double sum[4] = {}, wins = 0;
  for (const TRow& r : gRows) {
    std::printf("| %s | %d | %.2f | %.2f | %.2f | %.2f | %+.2f | %+.2f |\n", r.photo.c_str(),
                r.area, r.paper, r.published, r.exactPaper, r.exactPublished, r.published - r.paper,
                r.published - r.exactPublished);
    sum[0] += r.paper;
    sum[1] += r.published;
    sum[2] += r.exactPaper;
    sum[3] += r.exactPublished;
    wins += r.published > r.paper;
  }
  if (gRows.empty()) return;
  const double n = double(gRows.size());
  std::printf("| mean of %zu | | %.2f | %.2f | %.2f | %.2f | %+.2f | %+.2f |\n", gRows.size(),
              sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n, (sum[1] - sum[0]) / n,
              (sum[1] - sum[3]) / n);
  std::printf("\npublished better than paper in %.0f of %zu cases\n", wins, gRows.size());
}

}  // namespace

int main(int argc, char** argv) {
  LoadSolverLibraries();
  static const std::vector<TPhoto> photos = Photos();
  for (const TPhoto& p : photos)
    for (int area : kAreas)
      benchmark::RegisterBenchmark(("Weights/" + p.name + "/" + std::to_string(area)).c_str(),
                                   BM_Weights, &p, area)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
