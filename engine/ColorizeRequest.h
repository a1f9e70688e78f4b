// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// One colorization as the editor's Process command, tintavo-cli and the live preview ask for
// it: the request (method, its options, the pictures), the state a run reports to (progress
// and cancel flag), and the one runner, with the input checks, the timing and the messages
// all three show.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/FastColorize.h"
#include "engine/SlowWeights.h"
#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

// A run that cannot go (no pictures, pictures of different sizes, a bad block size), that
// ran out of memory, or that made no picture.
class EColorizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TColorizeMethod { Fast, Slow };

// Written by the run, read by whoever watches it (the progress dialog's timer, the command
// line's bar), and Cancelled the other way round: single values, relaxed order, a stale read
// only delays the bar or the stop. The fast method counts no progress; it looks at the flag
// between distance levels.
struct TColorizeState {
  std::atomic<std::int32_t> ProgressPos{0};
  std::atomic<std::int32_t> ProgressMax{0};
  std::atomic<bool> Cancelled{false};
};

struct TColorizeRequest {
  TColorizeMethod Method = TColorizeMethod::Fast;
  // Owned by the caller and left alone until the run ends; Marks has Source's size.
  const TBitmap32* Source = nullptr;
  const TBitmap32* Marks = nullptr;
  // The fast method's options, and the memory it keeps from run to run (not owned; null: a
  // run allocates its own).
  TFastParams Fast;
  TFastMemory* FastMemory = nullptr;
  // The slow method's block size, and its threads (0: one per core; the picture does not
  // depend on it).
  std::int32_t BlockSize = settings::BlockSize.Default;
  unsigned Threads = 0;
  // The slow method's formula of the neighbour weights.
  TSlowWeights Weights = kDefaultSlowWeights;
};

struct TColorizeOutcome {
  // Empty when cancelled.
  TBitmap32 Picture;
  bool Cancelled = false;
  // The colorization itself: building the colorizer or the job, colorizing, releasing it.
  double Milliseconds = 0;
};

// Runs the request on the calling thread, reporting to state. A cancel (before the run or
// during it) gives Cancelled and no picture, whatever the run had made. Throws EColorizeError
// for bad input, for a run out of memory (OutOfMemoryText) and for a slow run without a
// picture; the fast method's own EColorizationError (a picture over 32767 pixels) passes.
TColorizeOutcome RunColorizeRequest(const TColorizeRequest& request, TColorizeState& state);

// The checks of the pictures, for either method: both there, of one size.
void CheckColorizeInputs(const TBitmap32* source, const TBitmap32* marks);

// "Not enough memory to colorize a picture of W x H pixels with the fast method", or "… with
// a block size of B" for the slow one.
std::string OutOfMemoryText(int width, int height, TColorizeMethod method, std::int32_t blockSize);

// "Rendered in N ms", N the whole milliseconds: the editor's status text after Process and
// tintavo-cli's report.
std::string RenderedText(double milliseconds);
