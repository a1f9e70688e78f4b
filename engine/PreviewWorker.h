// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview's threads: one colorizes reduced copies by the fast method, one at a
// time, the newest request first; the other then runs the slow method on a request that
// asks for it. A newer request replaces one still waiting and may cancel the fast run
// under way; it always cancels the slow run, whose result would show marks that are gone.
// So the preview never falls more than one fast run behind.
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

#include "engine/ColorizeRequest.h"
#include "engine/FastColorize.h"
#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

// The slow method's part of a request: once the fast result is delivered, the slow method
// runs on the same reduced source with marks reduced by its own rule (TMarkRule::SlowMethod)
// and the block size and weights Process would use.
struct TSlowPreview {
  TBitmap32 Marks;
  std::int32_t BlockSize = settings::BlockSize.Default;
  TSlowWeights Weights = kDefaultSlowWeights;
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
  // Called on the worker's threads with each finished run and each failed slow run; never
  // for a cancelled run or a failed fast one, never after the worker's destructor has
  // returned. The fast and the slow thread may call it at once; a slow result always comes
  // after its request's fast one.
  using TDeliver = std::function<void(TPreviewResult&&)>;
  explicit TPreviewWorker(TDeliver deliver);
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;
  // Cancels the runs under way and waits for the threads to end.
  ~TPreviewWorker();

  // Queues a request in place of any still waiting; with cancelRunning, a fast run under
  // way stops at its next distance level and leaves no result. The slow run under way or
  // waiting is dropped whatever cancelRunning says; it winds down on its own thread, so
  // the new request's fast run does not wait for it.
  void Submit(TPreviewRequest request, bool cancelRunning = true);
  // Drops what waits and cancels what runs, for one owner.
  void CancelOwner(std::uint64_t owner);
  // True while a request waits or runs.
  bool Busy() const;
  // The fast runs' kept memory: given back by the fast thread once it is idle (at once when
  // it is; a run under way or waiting keeps it, since it needs it anyway), and its size as
  // of the last run or release.
  void ReleaseMemory();
  std::size_t KeptBytes() const { return keptBytes_; }

  // For tests: called on the fast thread as each run starts, and on the slow thread as
  // each slow run starts (a request or cancel from then on reaches its job).
  std::function<void(const TPreviewRequest&)> OnRunStart;
  std::function<void(const TPreviewRequest&)> OnSlowRunStart;

 private:
  void FastLoop();
  void SlowLoop();
  // Hands a result to the deliverer, counted in delivering_ (the caller counted it in).
  void Deliver(TPreviewResult&& result);
  // Under mutex_: drops the slow request waiting, stops the slow run under way.
  void CancelSlow();

  TDeliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, wakeSlow_;
  bool stop_ = false;
  // The fast thread's: the request waiting, the run under way (from taking a request to
  // handing its slow part on).
  std::optional<TPreviewRequest> pending_;
  bool running_ = false;
  std::uint64_t runningOwner_ = 0;
  // The fast runs' state: only its cancel flag is used.
  TColorizeState fast_;
  // The slow thread's: the request waiting, and the state of the run under way (null when
  // none) with its owner; set and cleared under mutex_, so that a cancel always reaches the
  // run's flag.
  std::optional<TPreviewRequest> slowPending_;
  TColorizeState* slowRun_ = nullptr;
  // Results handed to the deliverer and not yet back from it: the worker is busy until they
  // are, so that whoever waits for it to be idle finds them delivered.
  int delivering_ = 0;
  std::uint64_t slowOwner_ = 0;
  // The fast runs' planes and records, used only on the fast thread: previews of one
  // document come again and again at one size.
  TFastMemory memory_;
  bool releaseMemory_ = false;  // under mutex_
  std::atomic<std::size_t> keptBytes_{0};
  std::thread thread_, slowThread_;
};
