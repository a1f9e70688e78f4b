// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// umfSolveTriplet: coordinate entries to compressed columns, then UMFPACK's LU with 64-bit
// indices (the 32-bit routines fail once a factorisation passes 2 GB).
#include "spsolver/spsolver.h"

#include "blockcache/BlockCache.h"

#include <dlfcn.h>
#include <umfpack.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace {

template <class T>
using TVector = std::vector<T, blockcache::TAllocator<T>>;

// The factorisation kept from a mode-0 call for the mode-1 call with the same matrix.
struct TFactorisation {
  SuiteSparse_long n = 0;
  TVector<SuiteSparse_long> Ap, Ai;
  TVector<double> Ax;
  void* Numeric = nullptr;
  int32_t Status = 0;  // of the factorisation: 0, or 1 for a singular matrix

  ~TFactorisation() { Release(); }
  void Release() {
    if (Numeric) umfpack_dl_free_numeric(&Numeric);
    Numeric = nullptr;
    n = 0;
    TVector<SuiteSparse_long>().swap(Ap);
    TVector<SuiteSparse_long>().swap(Ai);
    TVector<double>().swap(Ax);
  }
};

thread_local TFactorisation tlsFactor;

// Set once, before the first solve on any thread. The engine solves one block per core; a
// BLAS that spawned threads of its own inside every solve would only oversubscribe the
// machine (and OpenBLAS's threads make the run slower, not faster, at these frontal-matrix
// sizes). UMFPACK's memory comes from the pages each thread keeps across its blocks.
void SetUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    using TSetThreads = void (*)(int);
    if (auto f = reinterpret_cast<TSetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
      f(1);
    SuiteSparse_config.malloc_func = [](std::size_t n) { return blockcache::Allocate(n); };
    SuiteSparse_config.calloc_func = [](std::size_t n, std::size_t size) {
      return blockcache::AllocateZeroed(n, size);
    };
    SuiteSparse_config.realloc_func = [](void* p, std::size_t n) {
      return blockcache::Reallocate(p, n);
    };
    SuiteSparse_config.free_func = [](void* p) { blockcache::Free(p); };
  });
}

// Compressed columns with the rows of each column ascending and duplicates summed.
// Returns false on an index outside the matrix.
bool ToColumns(SuiteSparse_long n, int32_t count, const int32_t* rows, const int32_t* cols,
               const double* vals, TFactorisation& f) {
  f.Ap.assign(std::size_t(n) + 1, 0);
  for (int32_t k = 0; k < count; ++k) {
    if (rows[k] < 0 || rows[k] >= n || cols[k] < 0 || cols[k] >= n) return false;
    ++f.Ap[std::size_t(cols[k]) + 1];
  }
  for (SuiteSparse_long j = 0; j < n; ++j) f.Ap[j + 1] += f.Ap[j];
  TVector<SuiteSparse_long> next(f.Ap.begin(), f.Ap.end() - 1);
  f.Ai.resize(std::size_t(count));
  f.Ax.resize(std::size_t(count));
  for (int32_t k = 0; k < count; ++k) {
    const SuiteSparse_long at = next[std::size_t(cols[k])]++;
    f.Ai[std::size_t(at)] = rows[k];
    f.Ax[std::size_t(at)] = vals[k];
  }
  // Sort each (short) column by row and merge duplicates in place.
  SuiteSparse_long out = 0;
  for (SuiteSparse_long j = 0; j < n; ++j) {
    const SuiteSparse_long begin = f.Ap[j], end = f.Ap[j + 1];
    for (SuiteSparse_long a = begin + 1; a < end; ++a) {
      const SuiteSparse_long r = f.Ai[a];
      const double v = f.Ax[a];
      SuiteSparse_long b = a;
      for (; b > begin && f.Ai[b - 1] > r; --b) {
        f.Ai[b] = f.Ai[b - 1];
        f.Ax[b] = f.Ax[b - 1];
      }
      f.Ai[b] = r;
      f.Ax[b] = v;
    }
    f.Ap[j] = out;
    for (SuiteSparse_long a = begin; a < end; ++a) {
      if (out > f.Ap[j] && f.Ai[out - 1] == f.Ai[a]) {
        f.Ax[out - 1] += f.Ax[a];
      } else {
        f.Ai[out] = f.Ai[a];
        f.Ax[out] = f.Ax[a];
        ++out;
      }
    }
  }
  f.Ap[n] = out;
  f.Ai.resize(std::size_t(out));
  f.Ax.resize(std::size_t(out));
  return true;
}

int32_t Status(int status) {
  if (status == UMFPACK_OK) return 0;
  if (status == UMFPACK_ERROR_out_of_memory) return -1;
  return status;
}

int32_t Factorise(SuiteSparse_long n, int32_t count, const int32_t* rows, const int32_t* cols,
                  const double* vals, TFactorisation& f) {
  f.Release();
  if (!ToColumns(n, count, rows, cols, vals, f)) {
    f.Release();
    return -2;
  }
  f.n = n;
  double control[UMFPACK_CONTROL];
  umfpack_dl_defaults(control);
  void* symbolic = nullptr;
  int status =
      umfpack_dl_symbolic(n, n, f.Ap.data(), f.Ai.data(), f.Ax.data(), &symbolic, control, nullptr);
  if (status < 0) {
    f.Release();
    return Status(status);
  }
  status = umfpack_dl_numeric(f.Ap.data(), f.Ai.data(), f.Ax.data(), symbolic, &f.Numeric, control,
                              nullptr);
  umfpack_dl_free_symbolic(&symbolic);
  if (status < 0) {
    f.Release();
    return Status(status);
  }
  return Status(status);  // 0, or 1 for a singular matrix (the factors are still usable)
}

// UMFPACK's solve without iterative refinement: the matrices are diagonally dominant, so the
// LU solution is accurate far beyond what 8-bit colour needs, and refinement would only add
// 10 to 15 % to every block.
int SolveWith(const TFactorisation& f, const double* b, double* x) {
  double control[UMFPACK_CONTROL];
  umfpack_dl_defaults(control);
  control[UMFPACK_IRSTEP] = 0;
  return umfpack_dl_solve(UMFPACK_A, f.Ap.data(), f.Ai.data(), f.Ax.data(), x, b, f.Numeric,
                          control, nullptr);
}

bool IsZero(const double* b, SuiteSparse_long n) {
  return std::all_of(b, b + n, [](double v) { return v == 0.0; });
}

}  // namespace

extern "C" int32_t umfSolveTriplet(int32_t nrow, int32_t ncol, int32_t count, const int32_t* rows,
                                   const int32_t* cols, const double* vals, const double* b,
                                   double* x, int32_t mode) {
  SetUp();
  TFactorisation& f = tlsFactor;
  try {
    if (nrow != ncol || nrow < 0 || count < 0 || (mode != 0 && mode != 1)) {
      f.Release();
      return -2;
    }
    const SuiteSparse_long n = nrow;
    // A x = 0 has the solution 0, also where the matrix is singular (a picture without a
    // single mark): no factorisation is needed for it.
    if (IsZero(b, n)) {
      std::fill(x, x + n, 0.0);
      f.Release();  // mode 1 factorises afresh when its own right-hand side is not 0
      return 0;
    }
    int32_t result = 0;
    if (mode == 0 || !f.Numeric || f.n != n) {
      result = Factorise(n, count, rows, cols, vals, f);
      if (result < 0) return result;
    }
    const int status = SolveWith(f, b, x);
    if (mode == 1) f.Release();
    if (status < 0) {
      f.Release();
      return Status(status);
    }
    return result != 0 ? result : Status(status);
  } catch (const std::bad_alloc&) {
    f.Release();
    return -1;
  }
}

extern "C" void* umfFactoriseTriplet(int32_t n, int32_t count, const int32_t* rows,
                                     const int32_t* cols, const double* vals, int32_t* status) {
  SetUp();
  int32_t result = -2;
  TFactorisation* f = nullptr;
  try {
    if (n >= 0 && count >= 0) {
      f = new TFactorisation;
      result = Factorise(n, count, rows, cols, vals, *f);
      f->Status = result;
    }
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  if (result < 0) {
    delete f;
    f = nullptr;
  }
  if (status) *status = result;
  return f;
}

extern "C" int32_t umfSolveFactorised(const void* factors, const double* b, double* x) {
  if (!factors) return -2;
  const TFactorisation& f = *static_cast<const TFactorisation*>(factors);
  if (IsZero(b, f.n)) {
    std::fill(x, x + f.n, 0.0);
    return 0;
  }
  const int status = SolveWith(f, b, x);
  if (status < 0) return Status(status);
  return f.Status != 0 ? f.Status : Status(status);
}

extern "C" void umfFreeFactorisation(void* factors) {
  delete static_cast<TFactorisation*>(factors);
}
