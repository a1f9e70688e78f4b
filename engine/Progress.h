// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The progress dialog of a colorization: polls the run's counters, offers Cancel, and closes
// when the worker's end notice reaches it.
#pragma once

#include <QDialog>

class QEventLoop;
class QProgressBar;
class QPushButton;
class QTimer;
struct TColorizeState;

class TfrmProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);
  ~TfrmProgress() override;

  // The run being watched, not owned.
  TColorizeState* Job = nullptr;

  // Bar at 0, polling on; readies the dialog for a new run.
  void Start();
  // One poll: the bar's maximum follows the job's, its position only while not above it.
  void TimerTimer();
  // Polling off and the job's cancel flag raised; the dialog stays until the worker ends.
  void btnCancelClick();
  // The worker has ended: polling off and the dialog closes with OK. Arriving before the
  // modal loop runs, it makes the next exec() return at once.
  void Finish();

  // Waits up to ms for the worker's end before the dialog shows, the window repainting and
  // every other window's input held back meanwhile (nothing may change what the run reads).
  // True when the worker ended within the wait; otherwise the bar is brought up to date
  // for showing.
  bool WaitBeforeShowing(int ms);

  int exec() override;
  // Escape and a close from the window frame act as Cancel while a job runs: nothing may read
  // the job's result before its worker has ended.
  void reject() override;

  QProgressBar* ProgressBar = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* Timer = nullptr;

 private:
  bool finished_ = false;
  QEventLoop* waiting_ = nullptr;
};

// The application's progress dialog (made at start-up), or null.
extern TfrmProgress* frmProgress;
