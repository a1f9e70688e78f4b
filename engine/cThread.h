// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The worker of a colorization: runs the work off the user-interface thread and hands its
// end, and any error the run raised, back to that thread.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <thread>

#include "engine/ColorizeRequest.h"
#include "engine/Progress.h"

class TColorizeThread : public QObject {
  Q_OBJECT
 public:
  // Not suspended: starts at once (with no work it ends at once).
  explicit TColorizeThread(bool CreateSuspended, TfrmProgress* progress = nullptr);
  // Waits for the thread when it still runs.
  ~TColorizeThread() override;

  // What the thread runs; empty means nothing.
  std::function<void()> Work;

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

// The whole run around work: worker started, progress dialog watching state shown modally
// until the worker ends, worker released. With showAfterMs the dialog shows only once the run
// has taken that long (see TfrmProgress::WaitBeforeShowing). Returns false when state was
// cancelled. An error raised by the work is rethrown here, on the user-interface thread.
bool RunOnWorker(TColorizeState& state, TfrmProgress* progress,
                 std::function<void(TColorizeState&)> work, int showAfterMs = 0);

// A colorization request run so (RunColorizeRequest on the worker): its outcome, or its
// error rethrown here.
TColorizeOutcome RunColorizeJob(const TColorizeRequest& request, TfrmProgress* progress = nullptr,
                                int showAfterMs = 0);
