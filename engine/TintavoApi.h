// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Binding of the colour-conversion and matrix library (extlib/tintavoapi): each function is
// a C++ function of the same name that calls through the loaded library's table, so that
// callers read as calls into the library; see tintavoapi.h for their contracts.
#pragma once

#include <cstdint>

#include "engine/SlowWeights.h"
#include "engine/SolverLibraries.h"

// The library's number of a formula of the weights (TINTAVO_WEIGHTS_PAPER, _PUBLISHED).
inline std::int32_t WeightsFormula(TSlowWeights weights) {
  return weights == TSlowWeights::Published ? 1 : 0;
}

inline void bmp2yiq(const std::uint32_t* pixels, double* yiq, std::int32_t width,
                    std::int32_t height) {
  TintavoApiTable().bmp2yiq(pixels, yiq, width, height);
}
inline void bmps2yiq(const std::uint32_t* source, const std::uint32_t* marks, double* yiq,
                     std::int32_t width, std::int32_t height) {
  TintavoApiTable().bmps2yiq(source, marks, yiq, width, height);
}
inline std::int32_t buildtriplets(const std::uint32_t* source, const std::uint32_t* marks,
                                  const double* yiq, std::int32_t* rows, std::int32_t* cols,
                                  double* vals, std::int32_t width, std::int32_t height) {
  return TintavoApiTable().buildtriplets(source, marks, yiq, rows, cols, vals, width, height);
}
inline void buildmatrixs(const std::uint32_t* source, const std::uint32_t* marks, const double* yiq,
                         float* weights, std::int32_t width, std::int32_t height) {
  TintavoApiTable().buildmatrixs(source, marks, yiq, weights, width, height);
}
inline void setthreadcount(std::int32_t count) {
  TintavoApiTable().setthreadcount(count);
}
inline std::int32_t buildtriplets(const std::uint32_t* source, const std::uint32_t* marks,
                                  const double* yiq, std::int32_t* rows, std::int32_t* cols,
                                  double* vals, std::int32_t width, std::int32_t height,
                                  TSlowWeights weights) {
  return TintavoApiTable().buildtripletsw(source, marks, yiq, rows, cols, vals, width, height,
                                          WeightsFormula(weights));
}
inline void buildmatrixs(const std::uint32_t* source, const std::uint32_t* marks, const double* yiq,
                         float* weights, std::int32_t width, std::int32_t height,
                         TSlowWeights formula) {
  TintavoApiTable().buildmatrixsw(source, marks, yiq, weights, width, height,
                                  WeightsFormula(formula));
}
inline void doublecopy(const double* from, double* to, std::int64_t length) {
  TintavoApiTable().doublecopy(from, to, length);
}
inline void yiq2bmp(std::uint32_t* pixels, const double* yiq, std::int32_t width,
                    std::int32_t height) {
  TintavoApiTable().yiq2bmp(pixels, yiq, width, height);
}
