// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/cThread.h"

#include <QMetaObject>

TColorizeThread::TColorizeThread(bool CreateSuspended, TfrmProgress* progress)
    : progress_(progress) {
  if (!CreateSuspended) Start();
}

TColorizeThread::~TColorizeThread() {
  // Execute uses this object's members, so they must outlive the thread.
  WaitFor();
}

void TColorizeThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Execute(); });
}

void TColorizeThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TColorizeThread::Execute() {
  try {
    if (Work) Work();
  } catch (...) {
    error_ = std::current_exception();
  }
  // Queued to this object, which lives on the user-interface thread: the modal loop of the
  // progress dialog runs it. Were this object gone by then, Qt drops the call.
  QMetaObject::invokeMethod(
      this, [this] { OnTerminate(); }, Qt::QueuedConnection);
}

void TColorizeThread::OnTerminate() {
  terminated_ = true;
  TfrmProgress* dialog = progress_ ? progress_ : frmProgress;
  if (dialog) dialog->Finish();
}

bool RunOnWorker(TColorizeState& state, TfrmProgress* progress,
                 std::function<void(TColorizeState&)> work, int showAfterMs) {
  TfrmProgress* dialog = progress ? progress : frmProgress;
  TColorizeThread worker(true, dialog);
  if (work) worker.Work = [&state, &work] { work(state); };
  worker.Start();
  if (dialog) {
    dialog->Start();
    dialog->Job = &state;
    if (!dialog->WaitBeforeShowing(showAfterMs)) dialog->exec();
    dialog->Job = nullptr;
  }
  worker.WaitFor();
  if (worker.Error()) std::rethrow_exception(worker.Error());
  return !state.Cancelled.load(std::memory_order_relaxed);
}

TColorizeOutcome RunColorizeJob(const TColorizeRequest& request, TfrmProgress* progress,
                                int showAfterMs) {
  TColorizeState state;
  TColorizeOutcome outcome;
  RunOnWorker(
      state, progress, [&](TColorizeState& s) { outcome = RunColorizeRequest(request, s); },
      showAfterMs);
  // A cancel pressed after the run's own last look at the flag still drops its result.
  if (state.Cancelled.load(std::memory_order_relaxed)) {
    outcome.Cancelled = true;
    outcome.Picture = TBitmap32();
  }
  return outcome;
}
