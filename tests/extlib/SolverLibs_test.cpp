// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The two libraries of the optimisation method on systems small enough to know the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "spsolver/spsolver.h"
#include "tintavoapi/tintavoapi.h"

namespace {

std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

TEST(TintavoApi, YiqRoundTripAndClamping) {
  const std::vector<std::uint32_t> colours = {
      Rgb(0, 0, 0),   Rgb(255, 255, 255), Rgb(255, 0, 0),    Rgb(0, 255, 0),
      Rgb(0, 0, 255), Rgb(12, 200, 99),   Rgb(128, 128, 128)};
  const int n = int(colours.size());
  std::vector<double> yiq(3 * n);
  bmp2yiq(colours.data(), yiq.data(), n, 1);
  EXPECT_NEAR(yiq[1], 1.0, 1e-12);      // white: Y 1
  EXPECT_NEAR(yiq[n + 1], 0.0, 1e-12);  // and no chroma
  EXPECT_NEAR(yiq[2], 0.299, 1e-12);    // red's luminance
  EXPECT_NEAR(yiq[n + 2], 0.596, 1e-12);
  std::vector<std::uint32_t> back(n);
  yiq2bmp(back.data(), yiq.data(), n, 1);
  EXPECT_EQ(back, colours);
  // Out of range values clamp to 0..255; a chroma that is not a number counts as none.
  const double wild[6] = {2.0, -1.0, 0.0, std::nan(""), 0.0, 0.0};
  std::uint32_t px[2];
  yiq2bmp(px, wild, 2, 1);
  EXPECT_EQ(px[0], Rgb(255, 255, 255));
  EXPECT_EQ(px[1], Rgb(0, 0, 0));
}

TEST(TintavoApi, MarksGiveTheRightHandSides) {
  const std::uint32_t source[2] = {Rgb(100, 100, 100), Rgb(30, 30, 30)};
  const std::uint32_t marks[2] = {Rgb(255, 0, 0), 0};
  double yiq[6], ref[6];
  bmps2yiq(source, marks, yiq, 2, 1);
  bmp2yiq(source, ref, 2, 1);
  EXPECT_DOUBLE_EQ(yiq[0], ref[0]);
  EXPECT_DOUBLE_EQ(yiq[1], ref[1]);
  EXPECT_NEAR(yiq[2], 0.596, 1e-12);  // I of the red mark
  EXPECT_NEAR(yiq[4], 0.211, 1e-12);  // Q of the red mark
  EXPECT_EQ(yiq[3], 0.0);             // no mark: 0
  EXPECT_EQ(yiq[5], 0.0);

  // Any value but 0 is a mark, alpha alone too: its row of the matrix is the diagonal.
  const std::uint32_t alphaOnly[2] = {0x01000000u, 0};
  bmps2yiq(source, alphaOnly, yiq, 2, 1);
  std::int32_t rows[18], cols[18];
  double vals[18];
  EXPECT_EQ(buildtriplets(source, alphaOnly, yiq, rows, cols, vals, 2, 1), 1 + 2);
  float weights[32] = {};
  buildmatrixs(source, alphaOnly, yiq, weights, 2, 1);
  EXPECT_EQ(weights[4], 0.0f);    // the marked pixel: no east weight
  EXPECT_EQ(weights[11], -1.0f);  // the other: all its weight on the west
}

// 3 × 2 picture, flat but for one brighter pixel, one mark at (0, 0).
TEST(TintavoApi, TripletsAndNeighbourWeightsDescribeOneSystem) {
  const int W = 3, H = 2, n = W * H;
  std::vector<std::uint32_t> source(n, Rgb(80, 80, 80)), marks(n, 0);
  source[4] = Rgb(200, 200, 200);
  marks[0] = Rgb(0, 0, 255);
  std::vector<double> yiq(3 * n);
  bmps2yiq(source.data(), marks.data(), yiq.data(), W, H);
  std::vector<std::int32_t> rows(9 * n), cols(9 * n);
  std::vector<double> vals(9 * n);
  const int count = buildtriplets(source.data(), marks.data(), yiq.data(), rows.data(), cols.data(),
                                  vals.data(), W, H);
  // Marked pixel: the diagonal alone; corners 3 neighbours, edge middles 5.
  EXPECT_EQ(count, 1 + (1 + 5) + (1 + 3) + (1 + 3) + (1 + 5) + (1 + 3));
  std::vector<double> dense(n * n, 0.0);
  for (int k = 0; k < count; ++k) dense[rows[k] * n + cols[k]] += vals[k];
  for (int r = 0; r < n; ++r) {
    EXPECT_EQ(dense[r * n + r], 1.0);
    double sum = 0;
    for (int c = 0; c < n; ++c) sum += dense[r * n + c];
    EXPECT_NEAR(sum, r == 0 ? 1.0 : 0.0, 1e-12) << r;  // weights of an unmarked pixel sum to 1
  }
  // Pixel (0, 1) is more like its flat neighbours than like the bright one.
  EXPECT_LT(-dense[3 * n + 4], -dense[3 * n + 0]);

  std::vector<float> weights(16 * n, 0.0f);
  buildmatrixs(source.data(), marks.data(), yiq.data(), weights.data(), W, H);
  const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < 8; ++k) {
        const int nx = x + dx[k], ny = y + dy[k], i = y * W + x;
        const bool inside = nx >= 0 && ny >= 0 && nx < W && ny < H;
        const float expected = inside ? float(dense[i * n + ny * W + nx]) : 0.0f;
        EXPECT_EQ(weights[8 * i + k], expected) << x << "," << y << " k " << k;
      }
  for (int i = 8 * n; i < 16 * n; ++i) ASSERT_EQ(weights[i], 0.0f);  // only 32 bytes a pixel

  double a[3] = {1, 2, 3}, b[3] = {0, 0, 0};
  doublecopy(a, b, 16);
  EXPECT_EQ(b[1], 2.0);
  EXPECT_EQ(b[2], 0.0);
}

// A = [[4, 1, 0], [1, 3, 1], [0, 1, 2]] (one entry given as two halves), x = (1, -2, 3).
TEST(SpSolver, SolvesAndReusesTheFactorisation) {
  const std::int32_t rows[] = {0, 0, 1, 1, 1, 2, 2, 1};
  const std::int32_t cols[] = {0, 1, 0, 1, 2, 1, 2, 1};
  const double vals[] = {4, 1, 1, 1.5, 1, 1, 2, 1.5};
  const double b1[] = {2, -2, 4}, b2[] = {4, 5, 3};
  double x[3];
  EXPECT_EQ(umfSolveTriplet(3, 3, 8, rows, cols, vals, b1, x, 0), 0);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], -2, 1e-12);
  EXPECT_NEAR(x[2], 3, 1e-12);
  EXPECT_EQ(umfSolveTriplet(3, 3, 8, rows, cols, vals, b2, x, 1), 0);
  // A (x) = b2
  EXPECT_NEAR(4 * x[0] + x[1], 4, 1e-12);
  EXPECT_NEAR(x[0] + 3 * x[1] + x[2], 5, 1e-12);
  EXPECT_NEAR(x[1] + 2 * x[2], 3, 1e-12);
  // Mode 1 without a mode-0 call before it factorises afresh.
  EXPECT_EQ(umfSolveTriplet(3, 3, 8, rows, cols, vals, b1, x, 1), 0);
  EXPECT_NEAR(x[2], 3, 1e-12);

  // b = 0 gives 0, even for a singular matrix; a bad index is refused.
  const std::int32_t r2[] = {0, 0, 1, 1}, c2[] = {0, 1, 0, 1};
  const double v2[] = {1, -1, -1, 1}, zero[] = {0, 0};
  double y[2] = {5, 5};
  EXPECT_EQ(umfSolveTriplet(2, 2, 4, r2, c2, v2, zero, y, 0), 0);
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[1], 0.0);
  const std::int32_t bad[] = {0, 0, 1, 7};
  EXPECT_EQ(umfSolveTriplet(2, 2, 4, bad, c2, v2, b1, y, 0), -2);
}

// Factors made ahead, on another thread, give umfSolveTriplet's solutions to the bit; b = 0
// gives 0, a singular matrix is reported and still solved, bad arguments make no factors.
TEST(SpSolver, FactorsMadeAheadSolveAsTheTripletCall) {
  const int n = 300;
  std::vector<std::int32_t> rows, cols;
  std::vector<double> vals;
  for (int i = 0; i < n; ++i)  // a 20 × 15 grid, 5-point stencil, unsymmetric weights
    for (int j : {i - 15, i - 1, i, i + 1, i + 15}) {
      if (j < 0 || j >= n || (std::abs(j - i) == 1 && j / 15 != i / 15)) continue;
      rows.push_back(i);
      cols.push_back(j);
      vals.push_back(i == j ? 1.0 : -0.2 - 0.01 * ((i * 7 + j) % 5));
    }
  const int count = int(vals.size());
  std::vector<double> b1(n), b2(n), want1(n), want2(n), got(n);
  for (int i = 0; i < n; ++i) {
    b1[i] = std::sin(0.1 * i);
    b2[i] = i % 7 == 0 ? 1.0 : 0.0;
  }
  ASSERT_EQ(umfSolveTriplet(n, n, count, rows.data(), cols.data(), vals.data(), b1.data(),
                            want1.data(), 0),
            0);
  ASSERT_EQ(umfSolveTriplet(n, n, count, rows.data(), cols.data(), vals.data(), b2.data(),
                            want2.data(), 1),
            0);
  void* factors = nullptr;
  std::int32_t status = 99;
  std::thread([&] {
    factors = umfFactoriseTriplet(n, count, rows.data(), cols.data(), vals.data(), &status);
  }).join();
  ASSERT_NE(factors, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(umfSolveFactorised(factors, b1.data(), got.data()), 0);
  EXPECT_EQ(std::memcmp(got.data(), want1.data(), n * sizeof(double)), 0);
  EXPECT_EQ(umfSolveFactorised(factors, b2.data(), got.data()), 0);
  EXPECT_EQ(std::memcmp(got.data(), want2.data(), n * sizeof(double)), 0);
  const std::vector<double> zero(n, 0.0);
  EXPECT_EQ(umfSolveFactorised(factors, zero.data(), got.data()), 0);
  EXPECT_EQ(*std::max_element(got.begin(), got.end()), 0.0);
  umfFreeFactorisation(factors);
  umfFreeFactorisation(nullptr);

  const std::int32_t r2[] = {0, 0, 1, 1}, c2[] = {0, 1, 0, 1};
  const double v2[] = {1, -1, -1, 1}, b[] = {1, 2};
  double y[2];
  void* singular = umfFactoriseTriplet(2, 2 * 2, r2, c2, v2, &status);
  ASSERT_NE(singular, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(umfSolveFactorised(singular, b, y), 1);
  umfFreeFactorisation(singular);
  const std::int32_t bad[] = {0, 0, 1, 7};
  EXPECT_EQ(umfFactoriseTriplet(2, 4, bad, c2, v2, &status), nullptr);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(umfFactoriseTriplet(-1, 0, r2, c2, v2, nullptr), nullptr);
  EXPECT_EQ(umfSolveFactorised(nullptr, b, y), -2);
}

// Each thread keeps its own factorisation between its two calls.
TEST(SpSolver, ThreadsSolveTheirOwnSystemsAtOnce) {
  auto solve = [](double scale, bool* ok) {
    const int n = 200;
    std::vector<std::int32_t> rows, cols;
    std::vector<double> vals;
    for (int i = 0; i < n; ++i) {  // tridiagonal, diagonally dominant
      for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); ++j) {
        rows.push_back(i);
        cols.push_back(j);
        vals.push_back(i == j ? 4 * scale : -scale);
      }
    }
    std::vector<double> x(n), b(n), want(n);
    for (int i = 0; i < n; ++i) want[i] = std::sin(i + scale);
    *ok = true;
    for (int round = 0; round < 20; ++round) {
      for (int mode = 0; mode < 2; ++mode) {
        const double f = mode ? 2.0 : 1.0;
        for (int i = 0; i < n; ++i)
          b[i] =
              f * scale * (4 * want[i] - (i > 0 ? want[i - 1] : 0) - (i < n - 1 ? want[i + 1] : 0));
        umfSolveTriplet(n, n, int(vals.size()), rows.data(), cols.data(), vals.data(), b.data(),
                        x.data(), mode);
        for (int i = 0; i < n; ++i)
          if (std::abs(x[i] - f * want[i]) > 1e-9) *ok = false;
      }
    }
  };
  bool ok[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(solve, 1.0 + t, &ok[t]);
  for (auto& t : threads) t.join();
  for (bool o : ok) EXPECT_TRUE(o);
}

// The solver's own dtrsv (it stands in for the BLAS one) on every form of triangle.
extern "C" void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                       const double* a, const int* lda, double* x, const int* incx);

TEST(SpSolver, TriangularSolveOfEveryForm) {
  const int n = 4, lda = 5;
  std::vector<double> a(lda * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < lda; ++i) a[i + j * lda] = i == j ? 2.0 + i : 0.1 * (i + 1) - 0.05 * j;
  const double want[n] = {1, -2, 0.5, 3};
  for (const char* uplo : {"L", "U"})
    for (const char* trans : {"N", "T"})
      for (const char* diag : {"N", "U"})
        for (int incx : {1, -2}) {
          SCOPED_TRACE(testing::Message() << uplo << trans << diag << " incx " << incx);
          auto A = [&](int i, int j) {
            const bool inside = *uplo == 'L' ? i >= j : i <= j;
            if (!inside) return 0.0;
            return i == j && *diag == 'U' ? 1.0 : a[i + j * lda];
          };
          // b = op(A) want, stored with the stride incx.
          const int step = std::abs(incx);
          std::vector<double> x(n * step, 99.0);
          for (int i = 0; i < n; ++i) {
            double b = 0;
            for (int k = 0; k < n; ++k) b += (*trans == 'N' ? A(i, k) : A(k, i)) * want[k];
            x[(incx > 0 ? i : n - 1 - i) * step] = b;
          }
          dtrsv_(uplo, trans, diag, &n, a.data(), &lda, x.data(), &incx);
          for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[(incx > 0 ? i : n - 1 - i) * step], want[i], 1e-12) << i;
        }
}

// The solver's own BLAS work buffers (they stand in for OpenBLAS's table): each thread has
// its own, a freed one is handed out again, nested ones differ, and more than the thread
// keeps still come from somewhere.
extern "C" void* blas_memory_alloc(int);
extern "C" void blas_memory_free(void*);

TEST(SpSolver, BlasBuffersAreTheThreadsOwn) {
  void* a = blas_memory_alloc(0);
  void* b = blas_memory_alloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  static_cast<char*>(a)[(std::size_t(128) << 20) - 1] = 1;  // the whole buffer is there
  blas_memory_free(a);
  EXPECT_EQ(blas_memory_alloc(0), a);
  void* other = nullptr;
  std::thread([&] {
    other = blas_memory_alloc(0);
    blas_memory_free(other);
  }).join();
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  std::vector<void*> many;
  for (int k = 0; k < 6; ++k) many.push_back(blas_memory_alloc(0));
  for (void* p : many) {
    EXPECT_NE(p, nullptr);
    blas_memory_free(p);
  }
  blas_memory_free(a);
  blas_memory_free(b);
}

namespace {

// The weights one pixel of a small picture gets from buildtripletsw, by neighbour pixel
// index (the luminance plane is given directly; every other pixel is marked, so that only
// the tested pixel's row has weights).
std::vector<double> RowWeights(const std::vector<double>& lum, int width, int pixel,
                               std::int32_t formula) {
  const int n = int(lum.size()), height = n / width;
  std::vector<std::uint32_t> source(n, 0), marks(n, Rgb(1, 1, 1));
  marks[pixel] = 0;
  std::vector<double> yiq(3 * n, 0.0);
  std::copy(lum.begin(), lum.end(), yiq.begin());
  std::vector<std::int32_t> rows(9 * n), cols(9 * n);
  std::vector<double> vals(9 * n);
  const int count = buildtripletsw(source.data(), marks.data(), yiq.data(), rows.data(),
                                   cols.data(), vals.data(), width, height, formula);
  std::vector<double> w(n, 0.0);
  for (int k = 0; k < count; ++k)
    if (rows[k] == pixel && cols[k] != pixel) w[cols[k]] = -vals[k];
  return w;
}

}  // namespace

// The published formula on crafted 3 × 3 windows, against weights worked out by hand: the
// denominator v is 0.6 × the window's variance, raised to d_min² / ln 100 and to 2e-6.
TEST(TintavoApi, PublishedWeightsOnCraftedWindows) {
  const double e25 = std::exp(-2.5);
  // 0.01 raised to 16/9: the far neighbour's weight when the nearest one's is 0.01.
  const double far = std::pow(0.01, 16.0 / 9.0);
  const double cornerS = std::exp(-0.01 / 0.004125), cornerSE = std::exp(-0.04 / 0.004125);
  const double cornerSum = 1 + cornerS + cornerSE;
  const struct {
    const char* what;
    int pixel;
    std::vector<double> lum, expected;
  } cases[] = {
      // Columns 0.4 / 0.5 / 0.6: variance 0.06 / 9, v = 0.004 (the floor is 0: two
      // neighbours equal the centre), weight exp(-0.01 / 0.004) for a difference of 0.1.
      {"variance",
       4,
       {0.4, 0.5, 0.6, 0.4, 0.5, 0.6, 0.4, 0.5, 0.6},
       {e25, 1, e25, e25, 0, e25, e25, 1, e25}},
      // Centre 0, seven neighbours at 0.3 and one at 0.4: 0.6 var = 0.0064 is below
      // 0.09 / ln 100 = 0.0195, which decides: 0.01 for the near ones, 0.01^(16/9) the far.
      {"0.01 floor",
       4,
       {0.3, 0.3, 0.3, 0.3, 0.0, 0.3, 0.3, 0.3, 0.4},
       {0.01, 0.01, 0.01, 0.01, 0, 0.01, 0.01, 0.01, far}},
      // One neighbour 0.001 brighter: 0.6 var = 6e-8, the absolute floor 2e-6 decides,
      // exp(-1e-6 / 2e-6) for it and 1 for the others.
      {"absolute floor",
       4,
       {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.501},
       {1, 1, 1, 1, 0, 1, 1, 1, std::exp(-0.5)}},
      // A flat window: every weight equal.
      {"flat", 4, std::vector<double>(9, 0.25), {1, 1, 1, 1, 0, 1, 1, 1, 1}},
      // The top-left corner has three neighbours: 0.2 (E), 0.3 (S), 0.4 (SE) around 0.2;
      // window variance 0.006875, v = 0.004125; normalised over the three alone.
      {"corner",
       0,
       {0.2, 0.2, 0.9, 0.3, 0.4, 0.9, 0.9, 0.9, 0.9},
       {0, 1 / cornerSum, 0, cornerS / cornerSum, cornerSE / cornerSum, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<double> w = RowWeights(c.lum, 3, c.pixel, TINTAVO_WEIGHTS_PUBLISHED);
    double raw = 0, sum = 0;
    for (double v : c.expected) raw += v;
    for (std::size_t k = 0; k < w.size(); ++k) {
      EXPECT_NEAR(w[k], c.expected[k] / raw, 1e-12) << c.what << ", neighbour " << k;
      sum += w[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-15) << c.what;
  }
  // The paper's formula on the first window: exp(-d² / 2 var) = exp(-0.75) for 0.1.
  const std::vector<double> paper = RowWeights(cases[0].lum, 3, 4, TINTAVO_WEIGHTS_PAPER);
  const double e075 = std::exp(-0.75);
  EXPECT_NEAR(paper[0], e075 / (2 + 6 * e075), 1e-12);
  EXPECT_NEAR(paper[1], 1 / (2 + 6 * e075), 1e-12);
}

// The entry points without a formula are the paper's, to the bit, and so is any number the
// library does not know; the published weights differ.
TEST(TintavoApi, PaperWeightsAreTheOldEntryPoints) {
  const int W = 23, H = 17, n = W * H;
  std::vector<std::uint32_t> source(n), marks(n, 0);
  std::uint32_t state = 7;
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    const int v = int(state >> 24);
    source[i] = Rgb(v, (v * 3) & 0xFF, 255 - v);
    if (i % 37 == 0) marks[i] = Rgb(v, 0, 255 - v);
  }
  std::vector<double> yiq(3 * n);
  bmps2yiq(source.data(), marks.data(), yiq.data(), W, H);
  auto triplets = [&](int formula) {
    std::vector<std::int32_t> rows(9 * n), cols(9 * n);
    std::vector<double> vals(9 * n);
    const int count = formula < 0
                          ? buildtriplets(source.data(), marks.data(), yiq.data(), rows.data(),
                                          cols.data(), vals.data(), W, H)
                          : buildtripletsw(source.data(), marks.data(), yiq.data(), rows.data(),
                                           cols.data(), vals.data(), W, H, formula);
    vals.resize(std::size_t(count));
    return vals;
  };
  auto weights = [&](int formula) {
    std::vector<float> w(8 * n);
    if (formula < 0)
      buildmatrixs(source.data(), marks.data(), yiq.data(), w.data(), W, H);
    else
      buildmatrixsw(source.data(), marks.data(), yiq.data(), w.data(), W, H, formula);
    return w;
  };
  const std::vector<double> oldVals = triplets(-1);
  const std::vector<float> oldWeights = weights(-1);
  for (int formula : {TINTAVO_WEIGHTS_PAPER, 7}) {
    const std::vector<double> vals = triplets(formula);
    ASSERT_EQ(vals.size(), oldVals.size());
    EXPECT_EQ(std::memcmp(vals.data(), oldVals.data(), vals.size() * sizeof(double)), 0);
    const std::vector<float> w = weights(formula);
    EXPECT_EQ(std::memcmp(w.data(), oldWeights.data(), w.size() * sizeof(float)), 0);
  }
  EXPECT_NE(triplets(TINTAVO_WEIGHTS_PUBLISHED), oldVals);
  EXPECT_NE(weights(TINTAVO_WEIGHTS_PUBLISHED), oldWeights);
}
