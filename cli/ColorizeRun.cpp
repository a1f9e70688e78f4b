// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A colorization on the command line: the request runs on a thread of its own while this one
// draws the slow method's progress bar (on a terminal only); Ctrl+C cancels the slow method,
// a second one ends the tool. A file of a batch runs on the batch's thread.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "cli/Colorize.h"
#include "cli/Signals.h"

namespace {

void DrawBar(int pos, int max) {
  constexpr int kWidth = 40;
  if (max <= 0) max = 1;
  pos = std::min(std::max(pos, 0), max);  // a run may count a few steps past its maximum
  const int filled = int(std::int64_t(pos) * kWidth / max);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = 0;
  std::fprintf(stderr, "\r[%s] %3d%%", bar, int(std::int64_t(pos) * 100 / max));
  std::fflush(stderr);
}

}  // namespace

bool ColorizeCli(const TColorizeRequest& request, TBitmap32& result, TCliRun& run) {
  const bool slow = request.Method == TColorizeMethod::Slow;
  TColorizeState state;
  // The fast method counts no progress: it has no bar.
  const bool bar = run.OwnBar && !run.Quiet && slow && isatty(STDERR_FILENO) == 1;
  TColorizeOutcome outcome;
  if (!run.OwnBar) {
    // A file of a batch: no bar to draw and no cancel to watch, so no thread of its own.
    outcome = RunColorizeRequest(request, state);
    run.Ms = outcome.Milliseconds;
    if (outcome.Cancelled) return false;
    result = std::move(outcome.Picture);
    return true;
  }
  if (slow) SetCancelFlag(&state.Cancelled);

  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      outcome = RunColorizeRequest(request, state);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(m);
    finished = true;
    cv.notify_all();
  });

  {
    std::unique_lock<std::mutex> lock(m);
    while (!finished) {
      if (bar)
        DrawBar(state.ProgressPos.load(std::memory_order_relaxed),
                state.ProgressMax.load(std::memory_order_relaxed));
      cv.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  worker.join();
  if (slow) SetCancelFlag(nullptr);
  if (bar) {
    if (!error && !state.Cancelled) DrawBar(1, 1);
    std::fputc('\n', stderr);
  }

  if (error) std::rethrow_exception(error);
  run.Ms = outcome.Milliseconds;
  if (outcome.Cancelled) return false;
  result = std::move(outcome.Picture);
  return true;
}
