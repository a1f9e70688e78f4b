// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/Colorize.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/TintavoApi.h"
#include "platform/Cores.h"
#include "tests/engine/ColorizeFixtures.h"

using namespace colorize_fixtures;

namespace {

// A smooth synthetic photo (two gradients and a disc) with a few coloured strokes.
struct TScene {
  TBitmap32 source, marks;
  TScene(int w, int h) : source(w, h), marks(w, h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x - w / 2.0, dy = y - h / 2.0;
        int v = (x * 97 / std::max(w, 1) + y * 61 / std::max(h, 1)) + 40;
        if (dx * dx + dy * dy < w * h / 16.0) v += 110;
        source.SetPixel(x, y, Color32(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
      }
    for (int k = 0; k < w / 3; ++k) {
      marks.SetPixelS(k, h / 5, Color32(200, 60, 40));
      marks.SetPixelS(w / 2 + k / 3, h / 2, Color32(40, 90, 220));
      marks.SetPixelS(w - 1 - k, h - 1 - h / 6, Color32(60, 200, 80));
    }
  }
};

// A scene's system as the run builds it: the Y, I, Q planes (I and Q the right-hand sides)
// and the sweeps' weights.
struct TSweepSystem {
  std::vector<double> planes;
  std::vector<float> weights;
  TSweepSystem(int W, int H)
      : planes(3 * std::size_t(W) * std::size_t(H)), weights(16 * std::size_t(W) * std::size_t(H)) {
    const TScene scene(W, H);
    bmps2yiq(scene.source.Bits(), scene.marks.Bits(), planes.data(), W, H);
    buildmatrixs(scene.source.Bits(), scene.marks.Bits(), planes.data(), weights.data(), W, H);
  }
};

std::unique_ptr<TBitmap32> RunJob(const TBitmap32& s, const TBitmap32& m, int blockSize,
                                  unsigned threads = 0, TColorize* out = nullptr) {
  TColorize local;
  TColorize& job = out ? *out : local;
  job.Source = &s;
  job.Marks = &m;
  job.BlockSize = blockSize;
  job.Threads = threads;
  job.Run();
  return std::move(job.Result);
}

}  // namespace

TEST(ColorizeJob, NewJobAndSetProgress) {
  TColorize job;
  EXPECT_EQ(job.BlockSize, 85000);
  EXPECT_EQ(job.ProgressPos, 0);
  EXPECT_EQ(job.ProgressMax, 0);
  EXPECT_FALSE(job.OnProgress);
  EXPECT_FALSE(job.Cancelled);
  job.SetProgress(3);
  EXPECT_EQ(job.ProgressPos, 3);
  int seen = -1;
  job.OnProgress = [&](TColorize& j) { seen = j.ProgressPos; };
  job.SetProgress(7);
  EXPECT_EQ(seen, 7);

  // A child's progress adds 6 to its parent, without the parent's own callback.
  TColorize parent, child;
  bool parentCalled = false;
  parent.OnProgress = [&](TColorize&) { parentCalled = true; };
  child.OnProgress = [&](TColorize& c) { parent.AddChildProgress(c); };
  child.SetProgress(1);
  child.SetProgress(2);
  EXPECT_EQ(parent.ProgressPos, 12);
  EXPECT_FALSE(parentCalled);
}

// Maximum 6 c² + 101; the coarse child adds 6 per SetProgress (one after its coarse step
// and one per block), each sweep 1.
TEST(ColorizeRun, ProgressMaximumAndFinalPosition) {
  struct TCase {
    int w, h, blockSize, max, final;
  } cases[] = {
      {20, 20, 85000, 107, 100},  // half size is one block: a single direct solve
      {40, 30, 300, 107, 100},    // half size of exactly BlockSize pixels: still direct
      {40, 30, 299, 125, 130},    // one pixel less: 2 × 2 blocks, 5 steps past the maximum
      {61, 41, 100, 6 * 9 + 101, 6 * 9 + 6 + 100},  // c = ceil(sqrt(31 × 21 / 100)) = 3
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.w << "x" << t.h << " block " << t.blockSize);
    TScene scene(t.w, t.h);
    TColorize job;
    job.Source = &scene.source;
    job.Marks = &scene.marks;
    job.BlockSize = t.blockSize;
    EXPECT_EQ(job.ProgressMaximum(), t.max);
    // The bar never shows a child's maximum: the watcher sees 0 before the run, then t.max.
    std::atomic<int> other{-1};
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
      do {
        const int m = job.ProgressMax;
        if (m != 0 && m != t.max) other = m;
      } while (!stop);
    });
    job.Run();
    stop = true;
    watcher.join();
    EXPECT_EQ(job.ProgressMax, t.max);
    EXPECT_EQ(other, -1);
    EXPECT_EQ(job.ProgressPos, t.final);
    ASSERT_TRUE(job.Result);
    EXPECT_EQ(job.Result->Width(), t.w);
  }
}

TEST(ColorizeRun, ExactlyBlockSizeIsSolvedDirectly) {
  TScene scene(30, 20);
  TColorize job;
  job.Source = &scene.source;
  job.Marks = &scene.marks;
  job.BlockSize = 600;
  job.Solve();
  EXPECT_EQ(job.ProgressMax, 0);  // SolveBlocks would have set a² + 1
  EXPECT_EQ(job.ProgressPos, 0);
  TColorize blocks;
  blocks.Source = &scene.source;
  blocks.Marks = &scene.marks;
  blocks.BlockSize = 599;
  blocks.Solve();
  EXPECT_EQ(blocks.ProgressMax, 5);
  EXPECT_EQ(blocks.ProgressPos, 5);
}

// The picture of a run cancelled after `sweepsI` sweeps on I: Q then gets one sweep, each
// plane from the enlarged coarse chroma. Sweeps are stateless, so k one-sweep refinements
// are k sweeps.
static TBitmap32 CancelledPicture(const TBitmap32& source, const TBitmap32& marks, int sweepsI) {
  TColorize coarseJob;
  const TBitmap32 hs = HalfSize(source, "TLinearResampler");
  const TBitmap32 hm = HalfSize(marks, "TNearestResampler");
  coarseJob.Source = &hs;
  coarseJob.Marks = &hm;
  coarseJob.Solve();
  const int W = source.Width(), H = source.Height(), w = hs.Width(), h = hs.Height();
  std::vector<double> coarse(3 * w * h), planes(3 * W * H), x(W * H);
  std::vector<float> weights(16 * W * H);
  bmp2yiq(coarseJob.Result->Bits(), coarse.data(), w, h);
  bmps2yiq(source.Bits(), marks.Bits(), planes.data(), W, H);
  buildmatrixs(source.Bits(), marks.Bits(), planes.data(), weights.data(), W, H,
               kDefaultSlowWeights);
  for (int p = 1; p <= 2; ++p) {
    UpsampleNearest(w, h, W, H, coarse.data() + p * w * h, x.data());
    for (int k = 0; k < (p == 1 ? sweepsI : 1); ++k) {
      TColorize sweeper;
      sweeper.Cancelled = true;
      sweeper.Refine(W, H, weights.data(), planes.data() + p * W * H, x.data());
      EXPECT_EQ(sweeper.ProgressPos, 1);
    }
    std::copy(x.begin(), x.end(), planes.begin() + p * W * H);
  }
  TBitmap32 expected(W, H);
  yiq2bmp(expected.Bits(), planes.data(), W, H);
  return expected;
}

// A cancel seen during the I refinement: that sweep is the last for I, Q still gets one
// sweep, and a result is made; the position counts I's sweeps and Q's one.
TEST(ColorizeRun, CancelDuringRefinementStillMakesAResult) {
  TScene scene(24, 16);
  TColorize job;
  job.Cancelled = true;  // seen after the first sweep; the coarse solve is not stopped
  auto result = RunJob(scene.source, scene.marks, 85000, 0, &job);
  ASSERT_TRUE(job.Result == nullptr && result);
  EXPECT_EQ(job.ProgressPos, 2);  // one sweep on I, one on Q
  EXPECT_TRUE(result->SamePixels(CancelledPicture(scene.source, scene.marks, 1)));

  // A cancel in the middle of I's sweeps: Q still gets only one.
  TScene big(480, 360);  // a direct coarse solve: the position is the sweeps alone
  for (unsigned threads : {1u, 0u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::unique_ptr<TBitmap32> picture;
    int pos = 100;
    // On a busy machine the watcher can be late; a run it did not stop is made again.
    for (int attempt = 0; attempt < 5 && pos > 50; ++attempt) {
      TColorize mid;
      std::atomic<bool> stop{false};
      std::thread watcher([&] {
        while (!stop && mid.ProgressPos < 4) std::this_thread::yield();
        mid.Cancelled = true;
      });
      picture = RunJob(big.source, big.marks, 85000, threads, &mid);
      stop = true;
      watcher.join();
      pos = mid.ProgressPos;
    }
    ASSERT_TRUE(picture);
    ASSERT_GT(pos, 2);
    ASSERT_LE(pos, 50) << "the cancel always came too late to test";
    EXPECT_TRUE(picture->SamePixels(CancelledPicture(big.source, big.marks, pos - 1)));
  }
}

// The block loop looks at the flag after each block: a job cancelled before its blocks
// solves the first one and leaves the others transparent black.
TEST(ColorizeBlocks, CancelStopsAfterTheFirstBlock) {
  TScene scene(40, 30);
  TColorize job;
  job.Source = &scene.source;
  job.Marks = &scene.marks;
  job.BlockSize = 400;  // 2 × 2 blocks of 20 × 15
  job.Cancelled = true;
  job.Solve();
  ASSERT_TRUE(job.Result);
  EXPECT_EQ(job.ProgressMax, 5);
  EXPECT_EQ(job.ProgressPos, 2);  // the coarse step and one block
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(job.Result->Pixel(x, y) != 0, x < 20 && y < 15) << x << "," << y;
}

// A cancel also stops the block loops of the coarse solve (every job below the cancelled one
// looks at its flag): only its first block is solved, and the run still ends with a result.
TEST(ColorizeRun, CancelBeforeTheCoarseBlocksStopsThem) {
  TScene scene(40, 30);
  TColorize job;
  job.Cancelled = true;
  auto result = RunJob(scene.source, scene.marks, 100, 0, &job);  // half size in 2 × 2 blocks
  ASSERT_TRUE(result);
  EXPECT_EQ(job.ProgressPos, 6 + 6 + 2);  // the child's coarse step and first block, one
                                          // sweep each
}

// Threads of this process now.
static int ProcessThreads() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++count;
    closedir(d);
  }
  return count;
}

// A cancel at any stage (before the blocks, among the blocks of the coarse levels, during
// the sweeps) ends the run with every thread it started: none keeps solving after Run
// returns, and the run still makes its picture.
TEST(ColorizeRun, NoThreadOutlivesACancelledRun) {
  TScene scene(400, 300);  // half size 200 × 150 in 4 × 4 blocks, over three levels
  ASSERT_TRUE(RunJob(scene.source, scene.marks, 2000));  // the solver's libraries are loaded
  const int before = ProcessThreads();
  ASSERT_GT(before, 0);
  for (int stopAt : {0, 1, 13, 60, 130}) {
    SCOPED_TRACE(testing::Message() << "cancelled at " << stopAt);
    TColorize job;
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
      while (!stop && job.ProgressPos < stopAt) std::this_thread::yield();
      job.Cancelled = true;
    });
    auto result = RunJob(scene.source, scene.marks, 2000, 0, &job);
    stop = true;
    watcher.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ProcessThreads(), before);
  }
}

TEST(ColorizeBlocks, BoundsTileThePicture) {
  EXPECT_EQ(BlockBounds(10, 3), (std::vector<int>{0, 3, 6, 10}));
  EXPECT_EQ(BlockBounds(2, 5), (std::vector<int>{0, 0, 0, 0, 0, 2}));  // W div a = 0
}

// Seeds: every other pixel of each inner edge, from the coarse pixel under it; an odd
// origin x0 = 101 reads coarse column 50.
TEST(ColorizeBlocks, SeedsComeFromTheCoarseSolution) {
  TBitmap32 C(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) C.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 1));
  auto at = [](int x, int y) { return Color32(std::uint8_t(x), std::uint8_t(y), 1); };

  // Block (1, 1) of 3 × 3 at [101, 106) × [61, 67): all four edges are inner.
  TBitmap32 m(5, 6);
  const TColor32 own = Color32(9, 9, 9);
  m.SetPixel(0, 2, own);  // a mark on the left edge stays
  SeedBlockMarks(C, m, 1, 1, 3, 101, 61, 106, 67);
  EXPECT_EQ(m.Pixel(0, 0), at(50, 30));  // left edge, h = 0 (the top edge skips it)
  EXPECT_EQ(m.Pixel(0, 2), own);
  EXPECT_EQ(m.Pixel(0, 4), at(50, 32));
  EXPECT_EQ(m.Pixel(2, 0), at(51, 30));  // top edge
  EXPECT_EQ(m.Pixel(3, 2), at(52, 31));  // right edge at bw − 2, column x1 div 2 − 1
  EXPECT_EQ(m.Pixel(2, 4), at(51, 32));  // bottom edge at bh − 2, row y1 div 2 − 1
  EXPECT_EQ(m.Pixel(1, 1), 0u);          // only every other pixel
  EXPECT_EQ(m.Pixel(4, 5), 0u);

  // Outer edges are not seeded: block (0, 0) of 2 × 2 seeds only its right and bottom.
  TBitmap32 corner(4, 4);
  SeedBlockMarks(C, corner, 0, 0, 2, 0, 0, 4, 4);
  EXPECT_EQ(corner.Pixel(0, 0), 0u);
  EXPECT_EQ(corner.Pixel(2, 0), at(1, 0));
  EXPECT_EQ(corner.Pixel(0, 2), at(0, 1));

  // Width 1: the left edge only, no right-edge seeding (it would be at column −1); height 1
  // likewise the top edge only, no bottom-edge seeding.
  TBitmap32 thin(1, 6);
  SeedBlockMarks(C, thin, 1, 1, 3, 20, 10, 21, 16);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(thin.Pixel(0, y), y % 2 ? 0u : at(10, 5 + y / 2)) << y;
  TBitmap32 flat(6, 1);
  SeedBlockMarks(C, flat, 1, 1, 3, 20, 10, 26, 11);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(flat.Pixel(x, 0), x % 2 ? 0u : at(10 + x / 2, 5)) << x;
}

// The marks a block is factorised for ahead are those seeding from any solved coarse level
// gives it (no solved pixel is transparent black); a coarse pixel left transparent black by
// a cancel seeds nothing, and the block must not use those factors.
TEST(ColorizeBlocks, MarkedAfterSeedingPredictsTheSeeds) {
  struct TCase {
    const char* name;
    int i, j, a, x0, y0, x1, y1;
  };
  const TCase cases[] = {
      {"inner block", 1, 1, 3, 101, 61, 106, 67}, {"corner block", 0, 0, 2, 0, 0, 4, 4},
      {"last block", 2, 2, 3, 40, 24, 61, 37},    {"one column", 1, 1, 3, 20, 10, 21, 16},
      {"one row", 1, 1, 3, 20, 10, 26, 11},       {"one pixel", 1, 1, 3, 20, 10, 21, 11}};
  TBitmap32 C(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) C.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 1));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 own(c.x1 - c.x0, c.y1 - c.y0);
    own.SetPixel(0, 0, Color32(9, 9, 9));  // on a seeded edge or not, by the case
    own.SetPixel(own.Width() - 1, own.Height() - 1, Color32(0, 0, 0, 1));
    const std::vector<std::uint8_t> marked =
        MarkedAfterSeeding(own, c.i, c.j, c.a, c.x0, c.y0, c.x1, c.y1);
    TBitmap32 seeded = own;
    SeedBlockMarks(C, seeded, c.i, c.j, c.a, c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(SameMarked(seeded, marked));
    EXPECT_EQ(SameMarked(own, marked), seeded.SamePixels(own));  // the seeds count

    // A transparent-black coarse pixel under a seed the block has no mark of its own at.
    TBitmap32 holed = C;
    bool hole = false;
    ForEachSeed(c.i, c.j, c.a, c.x0, c.y0, c.x1, c.y1, [&](int bx, int by, int cx, int cy) {
      if (!hole && own.Pixel(bx, by) == 0) {
        holed.SetPixel(cx, cy, 0);
        hole = true;
      }
    });
    TBitmap32 partly = own;
    SeedBlockMarks(holed, partly, c.i, c.j, c.a, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(SameMarked(partly, marked), !hole);
  }
  EXPECT_FALSE(SameMarked(TBitmap32(2, 2), std::vector<std::uint8_t>(3)));
}

TEST(ColorizeHelpers, HalfSizeAndUpsample) {
  TBitmap32 marks(5, 3);
  marks.SetPixel(4, 2, Color32(1, 2, 3, 200));
  const TBitmap32 half = HalfSize(marks, "TNearestResampler");
  ASSERT_EQ(half.Width(), 3);
  ASSERT_EQ(half.Height(), 2);
  for (std::size_t i = 0; i < half.PixelCount(); ++i)
    EXPECT_TRUE(half.Bits()[i] == 0 || half.Bits()[i] == Color32(1, 2, 3, 200));

  // Pictures large enough to be halved in bands on several threads: every pixel as the
  // stretch in one piece gives it, odd sizes included.
  const TBitmap32 photo = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
  for (const auto& [w, h] : {std::pair{1201, 851}, std::pair{2400, 1600}, std::pair{9, 32001}}) {
    const TBitmap32 big = StretchBitmap(photo, w, h, TResampler::Linear);
    for (const char* name : {"TLinearResampler", "TNearestResampler"})
      EXPECT_TRUE(HalfSize(big, name).SamePixels(
          StretchBitmap(big, (w + 1) / 2, (h + 1) / 2, ResamplerByName(name))))
          << w << " x " << h << " " << name;
  }

  const double from[6] = {1, 2, 3, 4, 5, 6};  // 2 × 3
  double to[3 * 4];
  UpsampleNearest(2, 3, 3, 4, from, to);
  // rx = 2/3: columns 0, 0, 1; ry = 3/4: rows 0, 0, 1, 2.
  EXPECT_EQ(std::vector<double>(to, to + 12),
            (std::vector<double>{1, 1, 2, 1, 1, 2, 3, 3, 4, 5, 5, 6}));
}

// The sweeps against a plain Gauss–Seidel loop written from the formula, and the pipelined
// threads against one thread, bit for bit.
// Sizes large enough for the threaded pipeline: rows of one chunk, rows of several chunks
// (and a partial one), and a picture three pixels wide.
TEST(ColorizeRefine, MatchesPlainGaussSeidelOnAnyThreadCount) {
  const int sizes[][2] = {{320, 240}, {2500, 40}, {3, 30000}};
  for (const auto& size : sizes) {
    const int W = size[0], H = size[1], n = W * H;
    SCOPED_TRACE(testing::Message() << W << "x" << H);
    const TSweepSystem system(W, H);
    const std::vector<double>& planes = system.planes;
    const std::vector<float>& weights = system.weights;
    const double* b = planes.data() + n;
    std::vector<double> start(n);
    for (int i = 0; i < n; ++i) start[i] = 0.1 * std::sin(i * 0.01);

    std::vector<double> plain = start;
    const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    for (int sweep = 0; sweep < 50; ++sweep)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int i = y * W + x;
          double s = 0;
          for (int k = 0; k < 8; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx >= 0 && ny >= 0 && nx < W && ny < H)
              s += weights[8 * i + k] * plain[ny * W + nx];
          }
          plain[i] = 1.5 * (b[i] - s) - 0.5 * plain[i];
        }

    std::vector<double> one = start;
    TColorize single;
    single.Threads = 1;
    single.Refine(W, H, weights.data(), b, one.data());
    EXPECT_EQ(single.ProgressPos, 50);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(one[i], plain[i], 1e-9) << i;
    // Thread counts whose last round of sweeps is short (1, 2, 5 and 2 sweeps) among them.
    for (unsigned threads : {2u, 7u, 12u, 15u, 16u}) {
      std::vector<double> many = start;
      TColorize job;
      job.Threads = threads;
      job.Refine(W, H, weights.data(), b, many.data());
      EXPECT_EQ(job.ProgressPos, 50);
      EXPECT_EQ(many, one) << threads << " threads";
    }
  }
}

// Two planes refined together, as the run refines I and Q (both in one register, several
// sweeps a thread), against each refined alone on one thread, bit for bit.
TEST(ColorizeRefine, TwoPlanesTogetherMatchEachAloneOnAnyThreadCount) {
  const int sizes[][2] = {{320, 240}, {2500, 40}, {3, 30000}, {1500, 70}};
  for (const auto& size : sizes) {
    const int W = size[0], H = size[1], n = W * H;
    SCOPED_TRACE(testing::Message() << W << "x" << H);
    const TSweepSystem system(W, H);
    const std::vector<double>& planes = system.planes;
    const std::vector<float>& weights = system.weights;
    const double* b[2] = {planes.data() + n, planes.data() + 2 * n};
    std::vector<double> start[2] = {std::vector<double>(n), std::vector<double>(n)};
    for (int i = 0; i < n; ++i) {
      start[0][i] = 0.1 * std::sin(i * 0.01);
      start[1][i] = 0.07 * std::cos(i * 0.013);
    }
    std::vector<double> alone[2] = {start[0], start[1]};
    for (int p = 0; p < 2; ++p) {
      TColorize single;
      single.Threads = 1;
      single.Refine(W, H, weights.data(), b[p], alone[p].data());
    }
    for (unsigned threads : {1u, 2u, 7u, 12u, 15u, 16u, 30u}) {
      std::vector<double> together[2] = {start[0], start[1]};
      double* x[2] = {together[0].data(), together[1].data()};
      TColorize job;
      job.Threads = threads;
      EXPECT_EQ(job.RefineTwo(W, H, weights.data(), b, x), 50);
      EXPECT_EQ(job.ProgressPos, 100);
      EXPECT_EQ(together[0], alone[0]) << threads << " threads";
      EXPECT_EQ(together[1], alone[1]) << threads << " threads";
    }
  }
}

// The reference: one thread, each block factorised when its turn comes, as a loop over the

// The thread count a run is given (tintavo-cli --threads, TINTAVO_THREADS) bounds the
// threads of the process: each stage works on at most that many besides the one that waits
// for them, as /proc/self/task shows while it runs.
TEST(ColorizeRun, TheGivenThreadCountBoundsTheThreads) {
  TScene scene(600, 400);  // half size in 4 × 4 blocks of 3750 pixels, sweeps on 240000
  ASSERT_TRUE(RunJob(scene.source, scene.marks, 4000));  // the solver's libraries are loaded
  for (unsigned count : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << count << " threads");
    std::atomic<bool> stop{false};
    std::atomic<int> most{0}, before{0};
    std::thread watcher([&] {
      before = ProcessThreads();  // this one included
      while (!stop) most = std::max(most.load(), ProcessThreads());
    });
    while (before == 0) std::this_thread::yield();
    SetThreadCount(count);
    auto result = RunJob(scene.source, scene.marks, 4000);
    SetThreadCount(0);
    stop = true;
    watcher.join();
    ASSERT_TRUE(result);
    EXPECT_LE(most - before, int(count)) << "threads seen: " << most << ", before: " << before;
  }
}

// blocks would. Factors made ahead on any number of threads give its picture to the bit,
// after the sweeps and before them (the block pyramid alone: the sweeps smooth out much of
// what a wrong block would change).
TEST(ColorizeRun, ParallelBlocksGiveTheSequentialPicture) {
  // The middle 300 × 200 of the photo with blocks of 2000 pixels: the block pyramid of the
  // whole 600 × 400 photo with blocks of 8000, at a quarter of the pixels.
  const TBitmap32 full = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
  TBitmap32 photo(300, 200);
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x)
      photo.SetPixel(x, y,
                     full.Pixel(x + (full.Width() - photo.Width()) / 2,
                                y + (full.Height() - photo.Height()) / 2));
  const TBitmap32 grey = Greyscale(photo), marks = Strokes(photo, 200);
  auto run = [&](unsigned threads, bool ahead, bool levelOnly) {
    TColorize job;
    job.FactoriseAhead = ahead;
    if (!levelOnly) return RunJob(grey, marks, 2000, threads, &job);
    // 6 × 6 blocks, over levels of 3 × 3 and 2 × 2 blocks and a direct solve: every one of
    // the 49 blocks is solved on factors made ahead, or none.
    job.Source = &grey;
    job.Marks = &marks;
    job.BlockSize = 2000;
    job.Threads = threads;
    job.Solve();
    EXPECT_EQ(job.BlocksOnFactorsAhead, ahead ? 49 : 0) << threads << " threads";
    return std::move(job.Result);
  };
  for (bool levelOnly : {false, true}) {
    auto sequential = run(1, false, levelOnly);
    ASSERT_TRUE(sequential);
    for (unsigned threads : {1u, 2u, 4u, 0u})
      for (bool ahead : {true, false}) {
        auto parallel = run(threads, ahead, levelOnly);
        ASSERT_TRUE(parallel);
        EXPECT_TRUE(parallel->SamePixels(*sequential))
            << threads << " threads (0: all), factorised ahead " << ahead << ", level only "
            << levelOnly;
      }
  }
}

TEST(ColorizeRun, BadInputsFailAtTheStart) {
  TScene scene(8, 8);
  TBitmap32 other(4, 8);
  for (int bs : {0, -5}) {
    TColorize job;
    job.Source = &scene.source;
    job.Marks = &scene.marks;
    job.BlockSize = bs;
    EXPECT_THROW(job.Run(), EColorizeError);
    EXPECT_THROW(job.ProgressMaximum(), EColorizeError);
    EXPECT_FALSE(job.Result);
  }
  TColorize mismatch;
  mismatch.Source = &scene.source;
  mismatch.Marks = &other;
  EXPECT_THROW(mismatch.Run(), EColorizeError);
  TColorize none;
  EXPECT_THROW(none.Run(), EColorizeError);
}

// Tiny pictures and block sizes so small that blocks have no pixels: on a flat picture one
// mark must colour everything, whatever the tiling.
// A mark is any value but 0: a transparent colour marks too, through the half size and the
// blocks.
TEST(ColorizeRun, TinyPicturesAndBlocks) {
  const int sizes[][2] = {{1, 1}, {1, 5}, {6, 1}, {2, 2}, {2, 9}, {7, 3}};
  for (const TColor32 mark : {Color32(220, 120, 60), Color32(220, 120, 60) & 0x00FFFFFFu})
    for (const auto& s : sizes) {
      for (int bs : {1, 2, 3, 85000}) {
        SCOPED_TRACE(testing::Message()
                     << s[0] << "x" << s[1] << " block " << bs << " mark " << std::hex << mark);
        TBitmap32 source(s[0], s[1], Color32(150, 150, 150)), marks(s[0], s[1]);
        marks.SetPixel(0, 0, mark);
        auto result = RunJob(source, marks, bs);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->Width(), s[0]);
        ASSERT_EQ(result->Height(), s[1]);
        // The mark's chroma on the source's luminance, everywhere.
        double yiq[3];
        bmp2yiq(&mark, yiq, 1, 1);
        double y[3] = {0, 0, 0};
        bmp2yiq(&source.Bits()[0], y, 1, 1);
        yiq[0] = y[0];
        TColor32 expected;
        yiq2bmp(&expected, yiq, 1, 1);
        int worst = 0;
        for (std::size_t i = 0; i < result->PixelCount(); ++i)
          for (int sh = 0; sh < 24; sh += 8)
            worst = std::max(
                worst, std::abs(int(result->Bits()[i] >> sh & 0xFF) - int(expected >> sh & 0xFF)));
        EXPECT_LE(worst, 2);
      }
    }
  TBitmap32 empty;
  auto none = RunJob(empty, empty, 85000);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Empty());
}

TEST(ColorizeRun, NoMarksGiveTheGreyPicture) {
  TScene scene(40, 30);
  TBitmap32 noMarks(40, 30);
  auto result = RunJob(scene.source, noMarks, 200);  // blocks too
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->SamePixels(scene.source));
}

// A real photo made grey, with strokes in its own colours: the refined two-level result
// against the original and against the exact solve of the same system on the whole picture.
TEST(ColorizeQuality, CoffeeAgainstOriginalAndExactSolve) {
  const TBitmap32 photo = LoadPng(TINTAVO_TEST_DATA "/coffee.png");
  const TBitmap32 grey = Greyscale(photo), marks = Strokes(photo);
  TColorize exact;
  exact.Source = &grey;
  exact.Marks = &marks;
  exact.BlockSize = grey.Width() * grey.Height();
  exact.Solve();
  ASSERT_TRUE(exact.Result);

  struct TLevel {
    int blockSize;
    const char* name;
  } levels[] = {{85000, "direct coarse"}, {20000, "coarse by blocks"}};
  for (const TLevel& l : levels) {
    auto result = RunJob(grey, marks, l.blockSize);
    const double vsPhoto = Psnr(*result, photo), vsExact = Psnr(*result, *exact.Result);
    std::printf(
        "[ quality  ] %s: PSNR %.2f dB vs the photo (exact solve %.2f dB), %.2f dB vs "
        "the exact solve\n",
        l.name, vsPhoto, Psnr(*exact.Result, photo), vsExact);
    EXPECT_GT(vsExact, 40.0) << l.name;
    EXPECT_GT(vsPhoto, Psnr(*exact.Result, photo) - 0.5) << l.name;
  }
  // With a single sweep per plane the result stays clearly further from the exact solve.
  TColorize unrefined;
  unrefined.Source = &grey;
  unrefined.Marks = &marks;
  unrefined.Cancelled = true;  // one sweep per plane only
  unrefined.Run();
  EXPECT_LT(Psnr(*unrefined.Result, *exact.Result),
            Psnr(*RunJob(grey, marks, 85000), *exact.Result) - 3.0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs one job on a grey picture with a single mark in a child process whose address space is
// limited (the sanitizers need theirs unlimited), so that a run without its memory checks
// fails harmlessly. Gives the child's exit code: 0 when the run raised EColorizeError with
// the expected text and left no result, 1 when it succeeded, 2 or 3 for other errors.
static int RunWithLimitedMemory(int side, std::size_t limitBytes, bool solveOnly,
                                const char* expected) {
  const TBitmap32 source(side == 0 ? 4000 : side, side == 0 ? 3000 : side, Color32(90, 90, 90));
  TBitmap32 marks(source.Width(), source.Height());
  marks.SetPixel(10, 10, Color32(200, 0, 0));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_AS, &limit);
    TColorize job;
    job.Source = &source;
    job.Marks = &marks;
    job.BlockSize = 1 << 30;  // the half size in one piece: far too large here
    int code = 3;
    try {
      solveOnly ? job.Solve() : job.Run();
      code = 1;
    } catch (const EColorizeError& e) {
      code = std::string(e.what()).find(expected) != std::string::npos && !job.Result ? 0 : 2;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Out of memory: a clear error and no result.
TEST(ColorizeRun, OutOfMemoryIsAnErrorWithoutResult) {
  EXPECT_EQ(RunWithLimitedMemory(0, std::size_t(400) << 20, false, "Not enough memory"), 0);
}

// A block size so large that the direct solve would need more than the machine's memory is
// refused before anything large is allocated.
TEST(ColorizeRun, DirectSolveLargerThanTheMachineIsRefused) {
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  int side = 512;
  while (double(side) * side * (176 + 80 * std::log2(double(side) * side)) < 1.5 * memory)
    side += 256;
  if (side > 8192) GTEST_SKIP() << "too much memory here for a picture of test size";
  EXPECT_EQ(RunWithLimitedMemory(side, std::size_t(1) << 30, true, "pixels in one piece"), 0);
}
#endif
