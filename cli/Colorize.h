// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A colorization request as tintavo-cli runs it.
#pragma once

#include "engine/ColorizeRequest.h"
#include "platform/gr32/GR32.h"

// How one run is shown and what it took.
struct TCliRun {
  // Slow method: a progress bar on a terminal, and Ctrl+C cancels the run (a batch of files
  // draws its own bar, and Ctrl+C ends it).
  bool OwnBar = true;
  // No bar at all: only errors are printed.
  bool Quiet = false;
  // Set by the run: the colorization's milliseconds (TColorizeOutcome::Milliseconds).
  double Ms = 0;
};

// Runs the request, with OwnBar on a thread of its own while this one draws the slow
// method's progress bar (on a terminal only, and not when quiet); prints nothing else, the
// caller tells the time (RenderedText) once the result is written. With OwnBar, Ctrl+C
// cancels the slow method (returns false), a second Ctrl+C ends the tool at once; the fast
// method is not cancelled, the first Ctrl+C ends the tool. Errors of the run are thrown here.
bool ColorizeCli(const TColorizeRequest& request, TBitmap32& result, TCliRun& run);
