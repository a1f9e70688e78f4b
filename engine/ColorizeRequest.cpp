// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/ColorizeRequest.h"

#include <chrono>
#include <new>

#include "engine/Colorize.h"
#include "engine/uColorization.h"

void CheckColorizeInputs(const TBitmap32* source, const TBitmap32* marks) {
  if (!source || !marks) throw EColorizeError("The colorization job has no source or marks");
  if (source->Width() != marks->Width() || source->Height() != marks->Height())
    throw EColorizeError("The marks picture does not have the size of the source picture");
}

std::string OutOfMemoryText(int width, int height, TColorizeMethod method, std::int32_t blockSize) {
  return "Not enough memory to colorize a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels " +
         (method == TColorizeMethod::Fast ? std::string("with the fast method")
                                          : "with a block size of " + std::to_string(blockSize));
}

std::string RenderedText(double milliseconds) {
  return "Rendered in " + std::to_string(static_cast<long long>(milliseconds)) + " ms";
}

namespace {

TBitmap32 RunFast(const TColorizeRequest& request, TColorizeState& state) {
  CheckColorizeInputs(request.Source, request.Marks);
  try {
    return ColorizeFast(*request.Source, *request.Marks, request.Fast, &state.Cancelled,
                        request.FastMemory);
  } catch (const std::bad_alloc&) {
    throw EColorizeError(OutOfMemoryText(request.Source->Width(), request.Source->Height(),
                                         TColorizeMethod::Fast, 0));
  }
}

// The job checks its own inputs (its Run is also called on its own) and words its own
// running out of memory with OutOfMemoryText.
TBitmap32 RunSlow(const TColorizeRequest& request, TColorizeState& state) {
  TColorize job(state);
  job.Source = request.Source;
  job.Marks = request.Marks;
  job.BlockSize = request.BlockSize;
  job.Threads = request.Threads;
  job.Weights = request.Weights;
  job.Run();
  if (state.Cancelled.load(std::memory_order_relaxed)) return TBitmap32();
  if (!job.Result || job.Result->Empty())
    throw EColorizeError("The colorization produced no picture");
  return std::move(*job.Result);
}

}  // namespace

TColorizeOutcome RunColorizeRequest(const TColorizeRequest& request, TColorizeState& state) {
  TColorizeOutcome outcome;
  if (state.Cancelled.load(std::memory_order_relaxed)) {
    outcome.Cancelled = true;
    return outcome;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    outcome.Picture =
        request.Method == TColorizeMethod::Fast ? RunFast(request, state) : RunSlow(request, state);
  } catch (const EColorizationCancelled&) {
    // The fast method stops by throwing; the slow one ends its sweeps early.
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  outcome.Milliseconds = took.count();
  // A cancel that came after the fast method's last level still drops its result.
  if (state.Cancelled.load(std::memory_order_relaxed)) {
    outcome.Cancelled = true;
    outcome.Picture = TBitmap32();
  }
  return outcome;
}
