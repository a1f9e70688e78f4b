// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

/* Colour conversion and matrix building for the optimisation method.
 *
 * Pixels are 32-bit 0xAARRGGBB values, row-major from the top row. YIQ planes are 3n
 * doubles: Y at 0, I at n, Q at 2n (n = width * height), with RGB scaled to 0..1. Every
 * buffer is allocated and released by the caller. A marks pixel is a mark when it is not 0. */
#ifndef TINTAVOAPI_H
#define TINTAVOAPI_H

#include <stdint.h>

#if defined(_WIN32)
#define TINTAVOAPI_EXPORT __declspec(dllexport)
#else
#define TINTAVOAPI_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The NTSC YIQ planes of a colour picture. */
TINTAVOAPI_EXPORT void bmp2yiq(const uint32_t* pixels, double* yiq, int32_t width, int32_t height);

/* Y: the source's luminance. I and Q: the marks' chroma at marked pixels, 0 elsewhere (the
 * right-hand sides of the two chroma systems). */
TINTAVOAPI_EXPORT void bmps2yiq(const uint32_t* source, const uint32_t* marks, double* yiq,
                                int32_t width, int32_t height);

/* The n x n system matrix in coordinate form (pixel index = row * width + column): a marked
 * pixel's row is the identity row; an unmarked pixel r has 1 on the diagonal and -w(r,s) for
 * each neighbour s of its 3 x 3 window inside the picture, the weights falling with the
 * luminance difference and summing to 1. Writes at most 9n entries; returns their count
 * (0 when 9n does not fit in 32 bits). */
TINTAVOAPI_EXPORT int32_t buildtriplets(const uint32_t* source, const uint32_t* marks,
                                        const double* yiq, int32_t* rows, int32_t* cols,
                                        double* vals, int32_t width, int32_t height);

/* The same system's off-diagonal entries -w as eight floats per pixel (32 bytes, record i at
 * float offset 8i), in the order NW, N, NE, W, E, SW, S, SE; zero for marked pixels and for
 * neighbours outside the picture. The diagonal is 1. */
TINTAVOAPI_EXPORT void buildmatrixs(const uint32_t* source, const uint32_t* marks,
                                    const double* yiq, float* weights, int32_t width,
                                    int32_t height);

/* From now on the functions here, called on this thread, use at most count threads each; 0
 * or less: one per CPU of the process's affinity mask (the default). */
TINTAVOAPI_EXPORT void setthreadcount(int32_t count);

/* The formulas of the weights w(r,s), for the functions below that take one. PAPER (what
 * buildtriplets and buildmatrixs use): exp(-d^2 / (2 var)), var the variance of the 3 x 3
 * window's luminance (0..1), at least 1e-6. PUBLISHED: exp(-d^2 / v), v = 0.6 var raised to
 * d_min^2 / ln 100 (the most similar neighbour's weight at least 0.01) and to 2e-6. Both are
 * normalised to sum 1. Any other value means PAPER. */
#define TINTAVO_WEIGHTS_PAPER 0
#define TINTAVO_WEIGHTS_PUBLISHED 1

/* buildtriplets and buildmatrixs with the weights of the named formula. */
TINTAVOAPI_EXPORT int32_t buildtripletsw(const uint32_t* source, const uint32_t* marks,
                                         const double* yiq, int32_t* rows, int32_t* cols,
                                         double* vals, int32_t width, int32_t height,
                                         int32_t formula);
TINTAVOAPI_EXPORT void buildmatrixsw(const uint32_t* source, const uint32_t* marks,
                                     const double* yiq, float* weights, int32_t width,
                                     int32_t height, int32_t formula);

/* Copies length / 8 doubles. */
TINTAVOAPI_EXPORT void doublecopy(const double* from, double* to, int64_t length);

/* The colour picture of Y, I, Q planes: each channel clamped to 0..255, alpha 255. */
TINTAVOAPI_EXPORT void yiq2bmp(uint32_t* pixels, const double* yiq, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif
