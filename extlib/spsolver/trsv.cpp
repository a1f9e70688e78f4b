// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// dtrsv, the BLAS triangular solve with one right-hand side, defined here so that UMFPACK's
// calls resolve to it before the system BLAS (this library is loaded first). UMFPACK calls
// it once per pivot on tiny triangles; OpenBLAS's pthread flavour takes a process-wide
// mutex for a work buffer on every such call, which serialised the block solves running on
// all cores. This one needs no buffer and follows the reference BLAS's loops.
#include <cstddef>

namespace {

inline bool Is(const char* flag, char c) {
  return (*flag | 0x20) == c;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void dtrsv_(const char* uplo, const char* trans,
                                                              const char* diag, const int* pn,
                                                              const double* a, const int* plda,
                                                              double* x, const int* pincx) {
  const int n = *pn, lda = *plda, incx = *pincx;
  if (n <= 0 || incx == 0 || lda < n) return;
  const bool lower = Is(uplo, 'l'), notrans = Is(trans, 'n'), unit = Is(diag, 'u');
  const std::ptrdiff_t kx = incx > 0 ? 0 : -std::ptrdiff_t(n - 1) * incx;
  auto A = [&](int i, int j) -> double { return a[std::size_t(i) + std::size_t(j) * lda]; };
  auto X = [&](int i) -> double& { return x[kx + std::ptrdiff_t(i) * incx]; };
  if (notrans) {
    if (lower) {
      for (int j = 0; j < n; ++j) {
        if (X(j) == 0.0) continue;
        if (!unit) X(j) /= A(j, j);
        const double t = X(j);
        for (int i = j + 1; i < n; ++i) X(i) -= t * A(i, j);
      }
    } else {
      for (int j = n - 1; j >= 0; --j) {
        if (X(j) == 0.0) continue;
        if (!unit) X(j) /= A(j, j);
        const double t = X(j);
        for (int i = j - 1; i >= 0; --i) X(i) -= t * A(i, j);
      }
    }
  } else if (lower) {
    for (int j = n - 1; j >= 0; --j) {
      double t = X(j);
      for (int i = n - 1; i > j; --i) t -= A(i, j) * X(i);
      if (!unit) t /= A(j, j);
      X(j) = t;
    }
  } else {
    for (int j = 0; j < n; ++j) {
      double t = X(j);
      for (int i = 0; i < j; ++i) t -= A(i, j) * X(i);
      if (!unit) t /= A(j, j);
      X(j) = t;
    }
  }
}
