/*
 * Runs preview requests on one thread through a single waiting slot. Submit fills the slot and
 * wakes Loop, which moves the request out, colorizes it without holding the mutex and hands over
 * the result. The mutex guards the slot and the running state; cancel_ is atomic because the
 * colorizer reads it during a run.
 */
#include "engine/PreviewWorker.h"

#include <chrono>
#include <exception>

#include "engine/uColorization.h"

// thread_ is the last member declared, so the mutex, slot and flags that Loop uses exist before
// the thread starts.
TPreviewWorker::TPreviewWorker(TDeliver deliver)
    : deliver_(std::move(deliver)), thread_([this] { Loop(); }) {}

TPreviewWorker::~TPreviewWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.reset();
    cancel_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TPreviewWorker::Submit(TPreviewRequest request, bool cancelRunning) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(request);
    if (cancelRunning && running_) cancel_ = true;
  }
  wake_.notify_all();
}

void TPreviewWorker::CancelOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  if (pending_ && pending_->Owner == owner) pending_.reset();
  if (running_ && runningOwner_ == owner) cancel_ = true;
}

bool TPreviewWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || pending_.has_value();
}

void TPreviewWorker::Loop() {
  for (;;) {
    TPreviewRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
      if (stop_) return;
      request = std::move(*pending_);
      pending_.reset();
      running_ = true;
      runningOwner_ = request.Owner;
      // Cleared under the lock that takes the request, so a cancel meant for the previous run
      // cannot stop this one.
      cancel_ = false;
    }
    if (OnRunStart) OnRunStart(request);
    std::optional<TPreviewResult> result;
    try {
      const auto start = std::chrono::steady_clock::now();
      if (request.Source && !request.Source->Empty()) {
        TBitmap32 picture =
            ColorizeFast(*request.Source, request.Marks, request.Params, &cancel_, &memory_);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        result = TPreviewResult{request.Owner, request.Serial, std::move(picture), took.count()};
      }
    } catch (const std::exception&) {
      // Cancelled, or no memory for a preview: the document itself is untouched, and the
      // next change asks again.
      if (!cancel_) memory_.Release();
    }
    {
      std::lock_guard lock(mutex_);
      // A cancel that came after the last level still drops the result.
      if (cancel_ || stop_) result.reset();
      running_ = false;
    }
    // Called with the mutex released, so the receiver can call Submit or Busy from here without
    // deadlock.
    if (result) deliver_(std::move(*result));
  }
}
