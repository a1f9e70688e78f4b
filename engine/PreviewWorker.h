// The live preview's thread: colorizes reduced copies by the fast method, one at a time,
// the newest request first, and then by the slow method when the request asks for it. A
// newer request replaces one still waiting and may cancel the fast run under way; it always
// cancels a slow run, which would only delay the newer fast result. So the preview never
// falls more than one fast run behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/FastColorize.h"
#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

class TColorize;

// The slow method's part of a request: once the fast result is delivered, the slow method
// runs on the same reduced source with marks reduced by its own rule (TMarkRule::SlowMethod)
// and the block size Process would use.
struct TSlowPreview {
  TBitmap32 Marks;
  std::int32_t BlockSize = settings::BlockSize.Default;
};

struct TPreviewRequest {
  // Who asked and which of its requests this is; handed back with the result, so that the
  // receiver can drop a result of a document that has gone or changed since.
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  // Shared: a document keeps its reduced source until the picture changes.
  std::shared_ptr<const TBitmap32> Source;
  TBitmap32 Marks;
  TFastParams Params;
  // Without it, the fast result is the last.
  std::optional<TSlowPreview> Slow;
};

enum class TPreviewMethod { Fast, Slow };

struct TPreviewResult {
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  // Which method made Picture.
  TPreviewMethod Method = TPreviewMethod::Fast;
  // A fast result whose request's slow run starts now.
  bool SlowFollows = false;
  // Empty when the slow run failed; Error then says why (the engine's English message).
  TBitmap32 Picture;
  std::string Error;
  // Time of the colorization itself.
  double Milliseconds = 0;
};

class TPreviewWorker {
 public:
  // Called on the worker's thread with each finished run and each failed slow run; never
  // for a cancelled run or a failed fast one, never after the worker's destructor has
  // returned.
  using TDeliver = std::function<void(TPreviewResult&&)>;
  explicit TPreviewWorker(TDeliver deliver);
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;
  // Cancels the run under way and waits for the thread to end.
  ~TPreviewWorker();

  // Queues a request in place of any still waiting; with cancelRunning, a fast run under
  // way stops at its next distance level and leaves no result. A slow run under way stops
  // at its next block or sweep whatever cancelRunning says, and its request's turn is over.
  void Submit(TPreviewRequest request, bool cancelRunning = true);
  // Drops what waits and cancels what runs, for one owner.
  void CancelOwner(std::uint64_t owner);
  // True while a request waits or runs.
  bool Busy() const;

  // For tests: called on the worker's thread as each run starts, and as each slow run
  // starts (a request or cancel from then on reaches its job).
  std::function<void(const TPreviewRequest&)> OnRunStart;
  std::function<void(const TPreviewRequest&)> OnSlowRunStart;

 private:
  void Loop();
  // The slow part of request; a result to deliver, or none when cancelled.
  std::optional<TPreviewResult> RunSlow(const TPreviewRequest& request);
  // Under mutex_: stops the run under way.
  void CancelRunning();

  TDeliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TPreviewRequest> pending_;
  bool running_ = false;
  std::uint64_t runningOwner_ = 0;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  // The slow job under way, or null; set and cleared under mutex_, so that a cancel reaches
  // its own flag.
  TColorize* slowJob_ = nullptr;
  // The runs' planes and records, used only on the worker's thread: previews of one
  // document come again and again at one size.
  TFastMemory memory_;
  std::thread thread_;
};
