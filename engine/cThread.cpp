/*
 * Runs a job on a std::thread and reports its end through a queued call, which an event loop on
 * the user-interface thread turns into the dialog's Finish. RunColorizeJob ties both together and
 * joins before it reads the outcome.
 */
#include "engine/cThread.h"

#include <QMetaObject>

#include "engine/Colorize.h"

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
    if (Job) {
      if (Work)
        Work(*Job);
      else
        Job->Run();
    }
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

bool RunColorizeJob(TColorize& job, TfrmProgress* progress, std::function<void(TColorize&)> work,
                    int showAfterMs) {
  TfrmProgress* dialog = progress ? progress : frmProgress;
  TColorizeThread worker(true, dialog);
  worker.Job = &job;
  worker.Work = std::move(work);
  worker.Start();
  if (dialog) {
    // A worker that has already ended loses nothing here: its queued notice waits for an event
    // loop, which runs only after Start.
    dialog->Start();
    dialog->Job = &job;
    if (!dialog->WaitBeforeShowing(showAfterMs)) dialog->exec();
    dialog->Job = nullptr;
  }
  // The join makes error_ readable, and is the only wait when there is no dialog.
  worker.WaitFor();
  if (worker.Error()) std::rethrow_exception(worker.Error());
  return !job.Cancelled.load(std::memory_order_relaxed);
}
