// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/Progress.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "engine/ColorizeRequest.h"

// Shows how far a running colorization has got by polling its counters on a timer, and passes the
// user's Cancel on as a flag in the job's state. A run begins with Start, may spend a short time
// in WaitBeforeShowing, and then blocks in exec. Finish ends whichever of these two loops is under
// way. The finished_ flag carries an end that falls between them, so exec still learns of it.
TfrmProgress* frmProgress = nullptr;

namespace {

// Swallows what the user does while it is installed on the application: presses, moves,
// keys, the wheel and requests to close a window. Releases pass, so that no button or key
// stays down for the widgets that follow them.
class TInputHold : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TabletPress:
      case QEvent::TouchBegin:
      case QEvent::DragEnter:
      case QEvent::Drop:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("frmProgress");
  setWindowTitle(tr("Окрашивание..."));
  // The first dialog made takes the global pointer; the destructor clears it only for that one.
  if (!frmProgress) frmProgress = this;

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setMinimum(0);
  ProgressBar->setMaximum(100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(16);
  ProgressBar->setMinimumWidth(377);
  ProgressBar->setAccessibleName(tr("Ход окрашивания"));
  btnCancel = new QPushButton(tr("Отмена"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setMinimumSize(75, 25);
  btnCancel->setAutoDefault(false);
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(600);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 14);
  layout->setSpacing(16);
  layout->addWidget(ProgressBar);
  layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  btnCancel->setFocus();

  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

TfrmProgress::~TfrmProgress() {
  if (frmProgress == this) frmProgress = nullptr;
}

void TfrmProgress::Start() {
  finished_ = false;
  ProgressBar->setValue(0);
  Timer->start();
}

void TfrmProgress::TimerTimer() {
  if (!Job) return;
  // The maximum goes first, since the position is checked against it: with a maximum of 200, a
  // position of 201 leaves the bar where it was.
  ProgressBar->setMaximum(Job->ProgressMax.load(std::memory_order_relaxed));
  const int pos = Job->ProgressPos.load(std::memory_order_relaxed);
  if (ProgressBar->maximum() >= pos) ProgressBar->setValue(pos);
}

void TfrmProgress::btnCancelClick() {
  Timer->stop();
  if (Job) Job->Cancelled.store(true, std::memory_order_relaxed);
}

void TfrmProgress::Finish() {
  Timer->stop();
  // Set before the waiting loop quits, because WaitBeforeShowing returns this flag once its loop
  // ends.
  finished_ = true;
  if (waiting_) waiting_->quit();
  QDialog::done(QDialog::Accepted);
}

bool TfrmProgress::WaitBeforeShowing(int ms) {
  if (!finished_ && ms > 0) {
    TInputHold hold;
    qApp->installEventFilter(&hold);
    QEventLoop loop;
    waiting_ = &loop;
    // The loop is the timer's context object, so when Finish ends the wait early, the pending shot
    // dies with the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Cleared while the loop still exists, so that a later Finish does not call quit on a
    // destroyed object.
    waiting_ = nullptr;
    qApp->removeEventFilter(&hold);
    if (!finished_) TimerTimer();
  }
  return finished_;
}

int TfrmProgress::exec() {
  // The flag stays set until the next Start; without that call, a second run's exec would return
  // here.
  if (finished_) return QDialog::Accepted;  // the worker ended before the dialog showed
  btnCancel->setFocus();
  return QDialog::exec();
}

void TfrmProgress::reject() {
  if (Job && !finished_)
    btnCancelClick();
  else
    QDialog::reject();
}
