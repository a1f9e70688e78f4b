// The slow method on the command line: the job runs on a thread of its own while this one
// draws the progress bar (on a terminal only); Ctrl+C cancels, a second one ends the tool.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "cli/Colorize.h"
#include "cli/Signals.h"
#include "engine/Colorize.h"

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

bool ColorizeSlowCli(const TBitmap32& source, const TBitmap32& marks, int blockSize,
                     TBitmap32& result, TCliRun& run) {
  TColorize job;
  job.Source = &source;
  job.Marks = &marks;
  job.BlockSize = blockSize;
  job.Threads = run.Threads;

  if (run.OwnBar) SetCancelFlag(&job.Cancelled);

  const auto start = std::chrono::steady_clock::now();
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      job.Run();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(m);
    finished = true;
    cv.notify_all();
  });

  const bool terminal = run.OwnBar && !run.Quiet && isatty(STDERR_FILENO) == 1;
  {
    std::unique_lock<std::mutex> lock(m);
    while (!finished) {
      if (terminal)
        DrawBar(job.ProgressPos.load(std::memory_order_relaxed),
                job.ProgressMax.load(std::memory_order_relaxed));
      cv.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  worker.join();
  if (run.OwnBar) SetCancelFlag(nullptr);
  if (terminal) {
    if (!error && !job.Cancelled) DrawBar(1, 1);
    std::fputc('\n', stderr);
  }

  if (error) std::rethrow_exception(error);
  if (job.Cancelled.load() || !job.Result) return false;
  result = std::move(*job.Result);
  run.Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
               .count();
  return true;
}
