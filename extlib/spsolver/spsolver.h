// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

/* Sparse direct solver for the optimisation method, backed by UMFPACK. */
#ifndef SPSOLVER_H
#define SPSOLVER_H

#include <stdint.h>

#if defined(_WIN32)
#define SPSOLVER_EXPORT __declspec(dllexport)
#else
#define SPSOLVER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Solves A x = b for the nrow x ncol matrix given by count coordinate entries (duplicates are
 * summed). mode 0 factorises A and keeps the factorisation for a second right-hand side;
 * mode 1 reuses it (factorising first when there is none) and releases it afterwards. The
 * kept factorisation belongs to the calling thread, so threads may solve their own systems
 * at once. b = 0 gives x = 0 without a solve (also when A is singular).
 * Returns 0 on success, or: -1 out of memory, -2 bad arguments, 1 singular matrix (x then
 * holds what the factorisation gives), other values are UMFPACK's status codes. */
SPSOLVER_EXPORT int32_t umfSolveTriplet(int32_t nrow, int32_t ncol, int32_t count,
                                        const int32_t* rows, const int32_t* cols,
                                        const double* vals, const double* b, double* x,
                                        int32_t mode);

/* The LU factorisation umfSolveTriplet would make for this n x n matrix, made ahead of the
 * right-hand sides (on any thread) and handed to umfSolveFactorised: the same factors, hence
 * the same solutions. *status (when given) gets 0, 1 for a singular matrix (the factors are
 * still usable), -1 out of memory, -2 bad arguments or UMFPACK's code; null on a failure. */
SPSOLVER_EXPORT void* umfFactoriseTriplet(int32_t n, int32_t count, const int32_t* rows,
                                          const int32_t* cols, const double* vals, int32_t* status);
/* Solves A x = b with factors from umfFactoriseTriplet (which it only reads);
 * the codes of umfSolveTriplet. b = 0 gives x = 0. */
SPSOLVER_EXPORT int32_t umfSolveFactorised(const void* factors, const double* b, double* x);
/* Frees factors from umfFactoriseTriplet (null is allowed). */
SPSOLVER_EXPORT void umfFreeFactorisation(void* factors);

#ifdef __cplusplus
}
#endif

#endif
