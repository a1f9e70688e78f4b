// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/PreviewWorker.h"

#include <exception>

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
    fast_.Cancelled = true;
    CancelSlow();
  }
  wake_.notify_all();
  wakeSlow_.notify_all();
  thread_.join();
  slowThread_.join();
}

void TPreviewWorker::CancelSlow() {
  slowPending_.reset();
  if (slowRun_) slowRun_->Cancelled = true;
}

void TPreviewWorker::Submit(TPreviewRequest request, bool cancelRunning) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(request);
    if (cancelRunning && running_) fast_.Cancelled = true;
    CancelSlow();
  }
  wake_.notify_all();
}

void TPreviewWorker::CancelOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  if (pending_ && pending_->Owner == owner) pending_.reset();
  if (running_ && runningOwner_ == owner) fast_.Cancelled = true;
  if (slowPending_ && slowPending_->Owner == owner) slowPending_.reset();
  if (slowRun_ && slowOwner_ == owner) slowRun_->Cancelled = true;
}

bool TPreviewWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || pending_ || slowPending_ || slowRun_ || delivering_ > 0;
}

void TPreviewWorker::ReleaseMemory() {
  {
    std::lock_guard lock(mutex_);
    releaseMemory_ = true;
  }
  wake_.notify_all();
}

void TPreviewWorker::FastLoop() {
  for (;;) {
    TPreviewRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_.has_value() || releaseMemory_; });
      if (stop_) return;
      releaseMemory_ = false;
      if (!pending_) {
        // Only this thread touches the memory; a preview's is small enough to go under
        // the lock.
        memory_.Release();
        keptBytes_ = 0;
        continue;
      }
      request = std::move(*pending_);
      pending_.reset();
      running_ = true;
      runningOwner_ = request.Owner;
      fast_.Cancelled = false;
    }
    if (OnRunStart) OnRunStart(request);
    std::optional<TPreviewResult> result;
    try {
      if (request.Source && !request.Source->Empty()) {
        TColorizeRequest fast;
        fast.Source = request.Source.get();
        fast.Marks = &request.Marks;
        fast.Fast = request.Params;
        fast.FastMemory = &memory_;
        TColorizeOutcome outcome = RunColorizeRequest(fast, fast_);
        if (!outcome.Cancelled)
          result = TPreviewResult{request.Owner,
                                  request.Serial,
                                  TPreviewMethod::Fast,
                                  false,
                                  std::move(outcome.Picture),
                                  {},
                                  outcome.Milliseconds};
      }
    } catch (const std::exception&) {
      // No memory for a preview: the document itself is untouched, and the next change asks
      // again.
      if (!fast_.Cancelled) memory_.Release();
    }
    keptBytes_ = memory_.Bytes();
    bool slow = false;
    {
      std::lock_guard lock(mutex_);
      // A cancel that came after the last level still drops the result.
      if (fast_.Cancelled || stop_) result.reset();
      // A newer request waiting makes the slow run worthless.
      slow = result && request.Slow && !pending_;
      if (!slow) {
        running_ = false;
        if (result) ++delivering_;
      }
    }
    if (!slow) {
      if (result) Deliver(std::move(*result));
      continue;
    }
    // The fast result first, then its slow part is handed on, unless a request or cancel
    // came meanwhile: so a slow result never comes before its fast one.
    result->SlowFollows = true;
    deliver_(std::move(*result));
    {
      std::lock_guard lock(mutex_);
      if (!pending_ && !fast_.Cancelled && !stop_) slowPending_ = std::move(request);
      running_ = false;
    }
    wakeSlow_.notify_all();
  }
}

void TPreviewWorker::Deliver(TPreviewResult&& result) {
  try {
    deliver_(std::move(result));
  } catch (...) {
    std::lock_guard lock(mutex_);
    --delivering_;
    throw;
  }
  std::lock_guard lock(mutex_);
  --delivering_;
}

void TPreviewWorker::SlowLoop() {
  for (;;) {
    TPreviewRequest request;
    TColorizeState state;
    {
      std::unique_lock lock(mutex_);
      wakeSlow_.wait(lock, [this] { return stop_ || slowPending_.has_value(); });
      if (stop_) return;
      // Taken and registered at once: a cancel between the two would miss the run.
      request = std::move(*slowPending_);
      slowPending_.reset();
      slowRun_ = &state;
      slowOwner_ = request.Owner;
    }
    TColorizeRequest slow;
    slow.Method = TColorizeMethod::Slow;
    slow.Source = request.Source.get();
    slow.Marks = &request.Slow->Marks;
    slow.BlockSize = request.Slow->BlockSize;
    slow.Weights = request.Slow->Weights;
    if (OnSlowRunStart) OnSlowRunStart(request);
    TPreviewResult result{request.Owner, request.Serial, TPreviewMethod::Slow, false, {}, {}, 0};
    // The first slow run loads the solver's libraries: here, on this thread, never on the
    // thread that asked.
    try {
      TColorizeOutcome outcome = RunColorizeRequest(slow, state);
      result.Picture = std::move(outcome.Picture);
      result.Milliseconds = outcome.Milliseconds;
    } catch (const std::exception& ex) {
      result.Error = ex.what();
    }
    bool cancelled = false;
    {
      std::lock_guard lock(mutex_);
      slowRun_ = nullptr;
      // A cancelled run still makes a picture (its last sweeps cut short): it is not the
      // slow method's result.
      cancelled = state.Cancelled || stop_;
      if (!cancelled) ++delivering_;
    }
    if (!cancelled) Deliver(std::move(result));
  }
}
