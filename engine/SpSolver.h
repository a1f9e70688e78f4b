// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Binding of the sparse solver library (extlib/spsolver), called through its loaded table.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/SolverLibraries.h"

// The solver's failures as exceptions: running out of memory is std::bad_alloc,
// so that the run ends with an error the caller can report instead of a picture built from
// an unsolved system. A singular matrix is not a failure here: its right-hand side is 0 (no
// mark at all), which the solver answers with x = 0.
inline void ThrowOnSolverFailure(std::int32_t status) {
  if (status == -1) throw std::bad_alloc();
  if (status < 0)
    throw std::runtime_error("The sparse solver failed (status " + std::to_string(status) + ")");
}

// umfSolveTriplet, with its failures as exceptions.
inline void SolveTriplet(std::int32_t n, std::int32_t count, const std::int32_t* rows,
                         const std::int32_t* cols, const double* vals, const double* b, double* x,
                         std::int32_t mode) {
  ThrowOnSolverFailure(SpSolverTable().umfSolveTriplet(n, n, count, rows, cols, vals, b, x, mode));
}

// A factorisation made ahead of its right-hand sides (umfFactoriseTriplet); empty when it
// could not be made, in which case the caller solves the usual way.
class TFactors {
 public:
  TFactors() = default;
  TFactors(std::int32_t n, std::int32_t count, const std::int32_t* rows, const std::int32_t* cols,
           const double* vals)
      : p_(SpSolverTable().umfFactoriseTriplet(n, count, rows, cols, vals, nullptr)) {}
  TFactors(TFactors&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  TFactors& operator=(TFactors&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  TFactors(const TFactors&) = delete;
  TFactors& operator=(const TFactors&) = delete;
  ~TFactors() { reset(); }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) SpSolverTable().umfFreeFactorisation(p_);
    p_ = nullptr;
  }
  // x = A⁻¹ b, with the failures of SolveTriplet.
  void Solve(const double* b, double* x) const {
    ThrowOnSolverFailure(SpSolverTable().umfSolveFactorised(p_, b, x));
  }

 private:
  void* p_ = nullptr;
};
