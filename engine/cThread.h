// The worker of the slow colorization: runs one job off the user-interface thread and hands
// its end, and any error the run raised, back to that thread.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <thread>

#include "engine/Progress.h"

class TColorize;

class TColorizeThread : public QObject {
  Q_OBJECT
 public:
  // Not suspended: starts at once (with no job it ends at once).
  explicit TColorizeThread(bool CreateSuspended, TfrmProgress* progress = nullptr);
  // Waits for the thread when it still runs.
  ~TColorizeThread() override;

  // The job to run, not owned.
  TColorize* Job = nullptr;
  // What the thread does with the job; empty means Job->Run().
  std::function<void(TColorize&)> Work;

  void Start();
  void WaitFor();
  // The end notice has been handled on the user-interface thread.
  bool Terminated() const { return terminated_; }
  // What the run threw, once the thread has ended (null when it returned normally).
  std::exception_ptr Error() const { return error_; }

 private:
  void Execute();
  // Runs on the user-interface thread after Execute has returned: closes the progress dialog.
  void OnTerminate();

  TfrmProgress* progress_;
  std::thread thread_;
  std::exception_ptr error_;
  bool started_ = false;
  bool terminated_ = false;
};

// The whole request around the job: worker started, progress dialog shown modally until
// the worker ends, worker released. With showAfterMs the dialog shows only once the run has
// taken that long (see TfrmProgress::WaitBeforeShowing). Returns false when the job was
// cancelled. An error raised by the run is rethrown here, on the user-interface thread.
bool RunColorizeJob(TColorize& job, TfrmProgress* progress = nullptr,
                    std::function<void(TColorize&)> work = nullptr, int showAfterMs = 0);
