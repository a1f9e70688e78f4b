// A colorization on the command line: the request runs on a thread of its own while this one
// draws the slow method's progress bar (on a terminal only); Ctrl+C cancels the slow method,
// a second one ends the tool.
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

bool ColorizeCli(const TColorizeRequest& request, TBitmap32& result) {
  const bool slow = request.Method == TColorizeMethod::Slow;
  TColorizeState state;
  if (slow) SetCancelFlag(&state.Cancelled);

  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  TColorizeOutcome outcome;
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

  // The fast method counts no progress: it has no bar.
  const bool bar = slow && isatty(STDERR_FILENO) == 1;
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
  if (outcome.Cancelled) return false;
  result = std::move(outcome.Picture);
  std::fprintf(stderr, "%s\n", RenderedText(outcome.Milliseconds).c_str());
  return true;
}
