// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// NTSC YIQ conversion and the system of "Colorization using Optimization" (Levin,
// Lischinski and Weiss 2004): every unmarked pixel's chroma is the weighted mean of its 3 x 3
// neighbours', weighted by luminance similarity; marked pixels keep their mark's chroma.
#include "tintavoapi/tintavoapi.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

// RGB (0..1) to YIQ, the NTSC coefficients.
constexpr double kToYiq[3][3] = {
    {0.299, 0.587, 0.114}, {0.596, -0.274, -0.322}, {0.211, -0.523, 0.312}};

struct TMat3 {
  double m[3][3];
};

// The exact inverse of kToYiq, so that a colour survives the round trip.
constexpr TMat3 Inverse(const double (&a)[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  TMat3 r{};
  r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  return r;
}
constexpr TMat3 kFromYiq = Inverse(kToYiq);

// Keeps flat windows (variance 0) from dividing by zero; far below one grey level squared
// (1.5e-5), so it leaves every window with real texture alone.
constexpr double kMinVariance = 1e-6;
// The published formula's own floor of its denominator, on the same 0..1 luminance scale.
constexpr double kPublishedMinScale = 2e-6;

struct TYiq {
  double y, i, q;
};

TYiq ToYiq(uint32_t c) {
  const double r = double((c >> 16) & 0xFF) / 255.0;
  const double g = double((c >> 8) & 0xFF) / 255.0;
  const double b = double(c & 0xFF) / 255.0;
  return {kToYiq[0][0] * r + kToYiq[0][1] * g + kToYiq[0][2] * b,
          kToYiq[1][0] * r + kToYiq[1][1] * g + kToYiq[1][2] * b,
          kToYiq[2][0] * r + kToYiq[2][1] * g + kToYiq[2][2] * b};
}

uint32_t Channel(double v) {
  const double s = v * 255.0;
  if (!(s > 0.0)) return 0;  // also NaN
  if (s >= 255.0) return 255;
  return uint32_t(std::nearbyint(s));
}

thread_local int32_t tThreadCount = 0;

// The count the program gave, else the CPUs of the affinity mask, so that a run bound to one
// core does not crowd it.
unsigned UsableCores() {
  if (tThreadCount > 0) return unsigned(tThreadCount);
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Under an address-space limit, as many threads as fit with their stacks in a quarter of the
// space left, as the program sizes its own; this library links nothing of the program's.
unsigned ThreadsThatFit(unsigned wanted) {
  rlimit limit{};
  if (wanted <= 1 || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return wanted;
  double used = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) used = double(pages) * double(sysconf(_SC_PAGE_SIZE));
    std::fclose(f);
  }
  double stack = double(8 << 20);
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) stack = double(size);
    pthread_attr_destroy(&attr);
  }
  const double budget = (double(limit.rlim_cur) - used) / 4;
  if (!(budget > stack)) return 1;
  return unsigned(std::min(double(wanted), 1 + std::floor(budget / stack)));
}

// Runs body(y0, y1) over bands of rows on several threads for large pictures; each pixel's
// result depends only on the input, so the split does not change it.
template <class F>
void ForRows(int32_t width, int32_t height, F body) {
  const std::size_t n = std::size_t(width) * std::size_t(height);
  unsigned threads =
      unsigned(std::min<std::size_t>({UsableCores(), std::size_t(height), n / 65536 + 1}));
  threads = ThreadsThatFit(threads);
  if (threads <= 1) {
    body(0, height);
    return;
  }
  auto band = [&](unsigned t) {
    return std::pair<int32_t, int32_t>(int32_t(std::int64_t(height) * t / threads),
                                       int32_t(std::int64_t(height) * (t + 1) / threads));
  };
  std::vector<std::thread> pool;
  unsigned t = 1;
  try {
    for (; t < threads; ++t) pool.emplace_back(body, band(t).first, band(t).second);
  } catch (...) {
    // No thread to spare: the bands left run here.
    for (; t < threads; ++t) body(band(t).first, band(t).second);
  }
  body(band(0).first, band(0).second);
  for (auto& t : pool) t.join();
}

// Offsets of the eight neighbours in the order NW, N, NE, W, E, SW, S, SE.
constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The normalised weights w(r,s) of pixel (x, y) towards its neighbours (0 for those
// outside the picture), by the formula `formula` names. Returns false when the pixel has
// no neighbour at all.
bool NeighbourWeights(const double* lum, int32_t width, int32_t height, int32_t x, int32_t y,
                      int32_t formula, double (&w)[8]) {
  const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
  const double centre = lum[i];
  bool inside[8];
  double vals[8];
  double sum = centre;
  int count = 1;
  for (int k = 0; k < 8; ++k) {
    const int32_t nx = x + kDx[k], ny = y + kDy[k];
    inside[k] = nx >= 0 && ny >= 0 && nx < width && ny < height;
    vals[k] = inside[k] ? lum[std::size_t(ny) * std::size_t(width) + std::size_t(nx)] : 0.0;
    if (inside[k]) {
      sum += vals[k];
      ++count;
    }
  }
  if (count == 1) {
    for (double& v : w) v = 0.0;
    return false;
  }
  const double mean = sum / count;
  double var = (centre - mean) * (centre - mean);
  for (int k = 0; k < 8; ++k)
    if (inside[k]) var += (vals[k] - mean) * (vals[k] - mean);
  var /= count;
  // The denominator of the exponent: 2 sigma² for the paper's formula; for the published
  // one 0.6 sigma², raised until the most similar neighbour keeps a weight of 0.01, and
  // never below an absolute floor. Either way the exponent of the most similar neighbour
  // stays small, so the sum is positive.
  double scale;
  if (formula == TINTAVO_WEIGHTS_PUBLISHED) {
    double nearest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 8; ++k)
      if (inside[k]) nearest = std::min(nearest, (vals[k] - centre) * (vals[k] - centre));
    scale = std::max({0.6 * var, nearest / -std::log(0.01), kPublishedMinScale});
  } else {
    scale = 2.0 * std::max(var, kMinVariance);
  }
  double total = 0.0;
  for (int k = 0; k < 8; ++k) {
    const double d = vals[k] - centre;
    w[k] = inside[k] ? std::exp(-(d * d) / scale) : 0.0;
    total += w[k];
  }
  for (double& v : w) v /= total;
  return true;
}

bool ValidSize(int32_t width, int32_t height) {
  return width > 0 && height > 0;
}

}  // namespace

extern "C" {

void bmp2yiq(const uint32_t* pixels, double* yiq, int32_t width, int32_t height) {
  if (!ValidSize(width, height)) return;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  ForRows(width, height, [=](int32_t y0, int32_t y1) {
    for (std::size_t i = std::size_t(y0) * width, e = std::size_t(y1) * width; i < e; ++i) {
      const TYiq c = ToYiq(pixels[i]);
      yiq[i] = c.y;
      yiq[n + i] = c.i;
      yiq[2 * n + i] = c.q;
    }
  });
}

void bmps2yiq(const uint32_t* source, const uint32_t* marks, double* yiq, int32_t width,
              int32_t height) {
  if (!ValidSize(width, height)) return;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  ForRows(width, height, [=](int32_t y0, int32_t y1) {
    for (std::size_t i = std::size_t(y0) * width, e = std::size_t(y1) * width; i < e; ++i) {
      yiq[i] = ToYiq(source[i]).y;
      if (marks[i] != 0) {
        const TYiq m = ToYiq(marks[i]);
        yiq[n + i] = m.i;
        yiq[2 * n + i] = m.q;
      } else {
        yiq[n + i] = 0.0;
        yiq[2 * n + i] = 0.0;
      }
    }
  });
}

int32_t buildtriplets(const uint32_t* source, const uint32_t* marks, const double* yiq,
                      int32_t* rows, int32_t* cols, double* vals, int32_t width, int32_t height) {
  return buildtripletsw(source, marks, yiq, rows, cols, vals, width, height, TINTAVO_WEIGHTS_PAPER);
}

int32_t buildtripletsw(const uint32_t*, const uint32_t* marks, const double* yiq, int32_t* rows,
                       int32_t* cols, double* vals, int32_t width, int32_t height,
                       int32_t formula) {
  if (!ValidSize(width, height)) return 0;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  if (n * 9 > std::size_t(std::numeric_limits<int32_t>::max())) return 0;
  std::size_t count = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t i = y * width + x;
      double w[8];
      const bool coupled = marks[i] == 0 && NeighbourWeights(yiq, width, height, x, y, formula, w);
      // Entries in column order: the neighbours above, the diagonal, the neighbours below.
      for (int k = 0; k < 9; ++k) {
        if (k == 4) {
          rows[count] = i;
          cols[count] = i;
          vals[count] = 1.0;
          ++count;
        }
        if (k == 8 || !coupled) continue;
        const int32_t nx = x + kDx[k], ny = y + kDy[k];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        rows[count] = i;
        cols[count] = ny * width + nx;
        vals[count] = -w[k];
        ++count;
      }
    }
  }
  return int32_t(count);
}

void buildmatrixs(const uint32_t* source, const uint32_t* marks, const double* yiq, float* weights,
                  int32_t width, int32_t height) {
  buildmatrixsw(source, marks, yiq, weights, width, height, TINTAVO_WEIGHTS_PAPER);
}

void buildmatrixsw(const uint32_t*, const uint32_t* marks, const double* yiq, float* weights,
                   int32_t width, int32_t height, int32_t formula) {
  if (!ValidSize(width, height)) return;
  ForRows(width, height, [=](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        float* out = weights + 8 * i;
        double w[8];
        if (marks[i] == 0 && NeighbourWeights(yiq, width, height, x, y, formula, w)) {
          for (int k = 0; k < 8; ++k) out[k] = float(-w[k]);
        } else {
          for (int k = 0; k < 8; ++k) out[k] = 0.0f;
        }
      }
    }
  });
}

void setthreadcount(int32_t count) {
  tThreadCount = count;
}

void doublecopy(const double* from, double* to, int64_t length) {
  if (length < 8 || from == to) return;
  std::memmove(to, from, std::size_t(length / 8) * sizeof(double));
}

void yiq2bmp(uint32_t* pixels, const double* yiq, int32_t width, int32_t height) {
  if (!ValidSize(width, height)) return;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  ForRows(width, height, [=](int32_t y0, int32_t y1) {
    for (std::size_t p = std::size_t(y0) * width, e = std::size_t(y1) * width; p < e; ++p) {
      const double y = yiq[p];
      double i = yiq[n + p], q = yiq[2 * n + p];
      if (!std::isfinite(i)) i = 0.0;
      if (!std::isfinite(q)) q = 0.0;
      const auto& m = kFromYiq.m;
      const uint32_t r = Channel(m[0][0] * y + m[0][1] * i + m[0][2] * q);
      const uint32_t g = Channel(m[1][0] * y + m[1][1] * i + m[1][2] * q);
      const uint32_t b = Channel(m[2][0] * y + m[2][1] * i + m[2][2] * q);
      pixels[p] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  });
}

}  // extern "C"
