#include "engine/PreviewWorker.h"

#include <chrono>
#include <exception>
#include <new>

#include "engine/Colorize.h"
#include "engine/uColorization.h"

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

TPreviewWorker::TPreviewWorker(TDeliver deliver)
    : deliver_(std::move(deliver)), thread_([this] { FastLoop(); }) {
  try {
    slowThread_ = std::thread([this] { SlowLoop(); });
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    throw;
  }
}

TPreviewWorker::~TPreviewWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.reset();
    cancel_ = true;
    CancelSlow();
  }
  wake_.notify_all();
  wakeSlow_.notify_all();
  thread_.join();
  slowThread_.join();
}

void TPreviewWorker::CancelSlow() {
  slowPending_.reset();
  if (slowJob_) slowJob_->Cancelled = true;
}

void TPreviewWorker::Submit(TPreviewRequest request, bool cancelRunning) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(request);
    if (cancelRunning && running_) cancel_ = true;
    CancelSlow();
  }
  wake_.notify_all();
}

void TPreviewWorker::CancelOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  if (pending_ && pending_->Owner == owner) pending_.reset();
  if (running_ && runningOwner_ == owner) cancel_ = true;
  if (slowPending_ && slowPending_->Owner == owner) slowPending_.reset();
  if (slowJob_ && slowOwner_ == owner) slowJob_->Cancelled = true;
}

bool TPreviewWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || pending_ || slowPending_ || slowJob_;
}

void TPreviewWorker::FastLoop() {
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
      cancel_ = false;
    }
    if (OnRunStart) OnRunStart(request);
    std::optional<TPreviewResult> result;
    try {
      const auto start = std::chrono::steady_clock::now();
      if (request.Source && !request.Source->Empty()) {
        TBitmap32 picture =
            ColorizeFast(*request.Source, request.Marks, request.Params, &cancel_, &memory_);
        result = TPreviewResult{request.Owner,           request.Serial,
                                TPreviewMethod::Fast,    false,
                                std::move(picture),      {},
                                MillisecondsSince(start)};
      }
    } catch (const std::exception&) {
      // Cancelled, or no memory for a preview: the document itself is untouched, and the
      // next change asks again.
      if (!cancel_) memory_.Release();
    }
    bool slow = false;
    {
      std::lock_guard lock(mutex_);
      // A cancel that came after the last level still drops the result.
      if (cancel_ || stop_) result.reset();
      // A newer request waiting makes the slow run worthless.
      slow = result && request.Slow && !pending_;
      if (!slow) running_ = false;
    }
    if (!slow) {
      if (result) deliver_(std::move(*result));
      continue;
    }
    // The fast result first, then its slow part is handed on, unless a request or cancel
    // came meanwhile: so a slow result never comes before its fast one.
    result->SlowFollows = true;
    deliver_(std::move(*result));
    {
      std::lock_guard lock(mutex_);
      if (!pending_ && !cancel_ && !stop_) slowPending_ = std::move(request);
      running_ = false;
    }
    wakeSlow_.notify_all();
  }
}

void TPreviewWorker::SlowLoop() {
  for (;;) {
    TPreviewRequest request;
    TColorize job;
    {
      std::unique_lock lock(mutex_);
      wakeSlow_.wait(lock, [this] { return stop_ || slowPending_.has_value(); });
      if (stop_) return;
      // Taken and registered at once: a cancel between the two would miss the job.
      request = std::move(*slowPending_);
      slowPending_.reset();
      slowJob_ = &job;
      slowOwner_ = request.Owner;
    }
    job.Source = request.Source.get();
    job.Marks = &request.Slow->Marks;
    job.BlockSize = request.Slow->BlockSize;
    if (OnSlowRunStart) OnSlowRunStart(request);
    TPreviewResult result{request.Owner, request.Serial, TPreviewMethod::Slow, false, {}, {}, 0};
    const auto start = std::chrono::steady_clock::now();
    // The first slow run loads the solver's libraries: here, on this thread, never on the
    // thread that asked.
    if (!job.Cancelled) {
      try {
        job.Run();
        if (job.Result) result.Picture = std::move(*job.Result);
        if (result.Picture.Empty()) result.Error = "The colorization produced no picture";
      } catch (const std::bad_alloc&) {
        result.Error = "Not enough memory to colorize the preview with the slow method";
      } catch (const std::exception& ex) {
        result.Error = ex.what();
      }
    }
    result.Milliseconds = MillisecondsSince(start);
    bool cancelled = false;
    {
      std::lock_guard lock(mutex_);
      slowJob_ = nullptr;
      // A cancelled run still makes a picture (its last sweeps cut short): it is not the
      // slow method's result.
      cancelled = job.Cancelled || stop_;
    }
    if (!cancelled) deliver_(std::move(result));
  }
}
