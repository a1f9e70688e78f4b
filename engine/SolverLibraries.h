// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The optimisation method's two libraries, loaded when that method first runs: the sparse
// solver pulls in a BLAS whose thread pool starts as it loads, which no other command
// should pay for (nor fail under a memory limit for).
#pragma once

#include <cstdint>
#include <string>

// The functions of tintavoapi (see tintavoapi/tintavoapi.h for their contracts).
struct TTintavoApiTable {
  void (*bmp2yiq)(const std::uint32_t* pixels, double* yiq, std::int32_t width,
                  std::int32_t height);
  void (*bmps2yiq)(const std::uint32_t* source, const std::uint32_t* marks, double* yiq,
                   std::int32_t width, std::int32_t height);
  std::int32_t (*buildtriplets)(const std::uint32_t* source, const std::uint32_t* marks,
                                const double* yiq, std::int32_t* rows, std::int32_t* cols,
                                double* vals, std::int32_t width, std::int32_t height);
  void (*buildmatrixs)(const std::uint32_t* source, const std::uint32_t* marks, const double* yiq,
                       float* weights, std::int32_t width, std::int32_t height);
  std::int32_t (*buildtripletsw)(const std::uint32_t* source, const std::uint32_t* marks,
                                 const double* yiq, std::int32_t* rows, std::int32_t* cols,
                                 double* vals, std::int32_t width, std::int32_t height,
                                 std::int32_t formula);
  void (*buildmatrixsw)(const std::uint32_t* source, const std::uint32_t* marks, const double* yiq,
                        float* weights, std::int32_t width, std::int32_t height,
                        std::int32_t formula);
  void (*doublecopy)(const double* from, double* to, std::int64_t length);
  void (*setthreadcount)(std::int32_t count);
  void (*yiq2bmp)(std::uint32_t* pixels, const double* yiq, std::int32_t width,
                  std::int32_t height);
};

// The functions of spsolver (see spsolver/spsolver.h).
struct TSpSolverTable {
  std::int32_t (*umfSolveTriplet)(std::int32_t nrow, std::int32_t ncol, std::int32_t count,
                                  const std::int32_t* rows, const std::int32_t* cols,
                                  const double* vals, const double* b, double* x,
                                  std::int32_t mode);
  void* (*umfFactoriseTriplet)(std::int32_t n, std::int32_t count, const std::int32_t* rows,
                               const std::int32_t* cols, const double* vals, std::int32_t* status);
  std::int32_t (*umfSolveFactorised)(const void* factors, const double* b, double* x);
  void (*umfFreeFactorisation)(void* factors);
};

// Loads both libraries once per process (a failed load is tried again on the next call),
// from the folder of the running program, else from the installed layout's lib/tintavo
// (InstalledLibraryFolder), else from the fallback folder when one was set. The
// BLAS is held to one thread while it loads: the engine already solves one block per core.
// Throws EColorizeError naming the library; std::bad_alloc when memory ran out.
void LoadSolverLibraries();
// A last folder to look in. Only programs that run inside the build tree away from the
// libraries (tests, benchmarks) set it, before the first load: an installed program never
// looks in a build folder, which another user may be able to write to.
void SetSolverLibraryFallbackFolder(const std::string& folder);
// The loaded tables; each loads the libraries first when they are not loaded yet.
const TTintavoApiTable& TintavoApiTable();
const TSpSolverTable& SpSolverTable();
