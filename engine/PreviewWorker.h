// The live preview's thread: colorizes reduced copies by the fast method, one at a time,
// the newest request first. A newer request replaces one still waiting and may cancel the
// one running, so the preview never falls more than one run behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/FastColorize.h"
#include "platform/gr32/GR32.h"

struct TPreviewRequest {
  // Who asked and which of its requests this is; handed back with the result, so that the
  // receiver can drop a result of a document that has gone or changed since.
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  // Shared: a document keeps its reduced source until the picture changes.
  std::shared_ptr<const TBitmap32> Source;
  TBitmap32 Marks;
  TFastParams Params;
};

struct TPreviewResult {
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  TBitmap32 Picture;
  // Time of the colorization itself.
  double Milliseconds = 0;
};

class TPreviewWorker {
 public:
  // Called on the worker's thread with each finished run; never for a cancelled or
  // failed one, never after the worker's destructor has returned.
  using TDeliver = std::function<void(TPreviewResult&&)>;
  explicit TPreviewWorker(TDeliver deliver);
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;
  // Cancels the run under way and waits for the thread to end.
  ~TPreviewWorker();

  // Queues a request in place of any still waiting; with cancelRunning, the run under way
  // stops at its next distance level and leaves no result.
  void Submit(TPreviewRequest request, bool cancelRunning = true);
  // Drops what waits and cancels what runs, for one owner.
  void CancelOwner(std::uint64_t owner);
  // True while a request waits or runs.
  bool Busy() const;

  // For tests: called on the worker's thread as each run starts.
  std::function<void(const TPreviewRequest&)> OnRunStart;

 private:
  void Loop();

  TDeliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TPreviewRequest> pending_;
  bool running_ = false;
  std::uint64_t runningOwner_ = 0;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  // The runs' planes and records, used only on the worker's thread: previews of one
  // document come again and again at one size.
  TFastMemory memory_;
  std::thread thread_;
};
