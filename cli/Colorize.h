// The two colorization methods as tintavo-cli runs them.
#pragma once

#include "engine/FastColorize.h"
#include "platform/gr32/GR32.h"

// How one run is shown and what it took.
struct TCliRun {
  // Slow method: a progress bar on a terminal, and Ctrl+C cancels the run (a batch of files
  // draws its own bar, and Ctrl+C ends it).
  bool OwnBar = true;
  // No bar at all: only errors are printed.
  bool Quiet = false;
  // Slow method: the job's threads (TColorize::Threads), 0 for one per core.
  unsigned Threads = 0;
  // Set by the run: milliseconds building the colorizer and colorizing.
  long long Ms = 0;
};

// Fast method (building the colorizer and colorizing).
TBitmap32 ColorizeFastCli(const TBitmap32& source, const TBitmap32& marks, const TFastParams& o,
                          TCliRun& run);
// Slow method; with OwnBar a progress bar on a terminal, Ctrl+C cancels it (returns false), a
// second Ctrl+C ends the tool at once.
bool ColorizeSlowCli(const TBitmap32& source, const TBitmap32& marks, int blockSize,
                     TBitmap32& result, TCliRun& run);
