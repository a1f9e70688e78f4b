// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Linked only into the build tree's tests, benchmarks and fuzz targets, which lie away from
// the slow method's two libraries: it tells the loader the folder the build put them in.
// The programs themselves find them beside them, and their installed copies in lib/tintavo,
// so no installed file carries this path.
#include "engine/SolverLibraries.h"

namespace {

const bool gRegistered = [] {
  SetSolverLibraryFallbackFolder(TINTAVO_SOLVER_LIB_DIR);
  return true;
}();

}  // namespace
