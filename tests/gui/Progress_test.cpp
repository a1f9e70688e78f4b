// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/ColorizeRequest.h"
#include "engine/cThread.h"

namespace {

// Spins until the flag is up (or a generous bound passes, so a fault cannot hang the suite).
void WaitUntil(const std::atomic<bool>& flag) {
  for (int i = 0; i < 20000 && !flag.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

class ProgressTest : public QObject {
  Q_OBJECT
 private slots:
  void layoutAndTimer() {
    TfrmProgress d;
    QCOMPARE(frmProgress, &d);
    QCOMPARE(d.windowTitle(), QString("Окрашивание..."));
    QCOMPARE(d.btnCancel->text(), QString("Отмена"));
    QCOMPARE(d.ProgressBar->minimum(), 0);
    QCOMPARE(d.Timer->interval(), 600);
    QVERIFY(!d.Timer->isActive());
    d.ProgressBar->setValue(40);
    d.Start();
    QCOMPARE(d.ProgressBar->value(), 0);
    QVERIFY(d.Timer->isActive());
    d.Finish();
    QVERIFY(!d.Timer->isActive());
  }

  void barNeverAboveItsMaximum() {
    TfrmProgress d;
    TColorizeState job;
    d.Start();
    d.Job = &job;
    struct Poll {
      int max, pos, shownMax, shownPos;
    } polls[] = {{10, 5, 10, 5}, {10, 15, 10, 5}, {10, 10, 10, 10}, {606, 611, 606, 10}};
    for (const Poll& p : polls) {
      job.ProgressMax = p.max;
      job.ProgressPos = p.pos;
      d.TimerTimer();
      QCOMPARE(d.ProgressBar->maximum(), p.shownMax);
      QCOMPARE(d.ProgressBar->value(), p.shownPos);
    }
  }

  void timerPollsTheRunningJob() {
    TfrmProgress d;
    TColorizeState job;
    // The worker's two steps; the second waits until the bar has been read after the first.
    std::atomic<int> step{0};
    std::atomic<bool> past{false};
    auto work = [&](TColorizeState& j) {
      j.ProgressMax = 10;
      j.ProgressPos = 4;
      step = 1;
      WaitUntil(past);
      j.ProgressPos = 15;  // a full run can count past its maximum
      step = 2;
      while (!j.Cancelled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The bar is read after the dialog's own poll (connected first), at the first poll that
    // surely came after a step: the poll at which the step is seen may have read before it.
    int first = -1, second = -1, seen = 0;
    QObject::connect(d.Timer, &QTimer::timeout, &d, [&] {
      if (seen == 1 && first < 0) {
        first = d.ProgressBar->value();
        past = true;
      } else if (seen == 2 && second < 0) {
        second = d.ProgressBar->value();
        d.btnCancel->click();
      }
      seen = step;
    });
    QVERIFY(!RunOnWorker(job, &d, work));
    QCOMPARE(first, 4);
    QCOMPARE(second, 4);
    QCOMPARE(d.ProgressBar->maximum(), 10);
    QVERIFY(!d.isVisible());
  }

  void jobEndingBeforeTheFirstPoll() {
    TfrmProgress d;
    TColorizeState job;
    auto work = [](TColorizeState& j) {
      j.ProgressMax = 7;
      j.ProgressPos = 7;
    };
    QVERIFY(RunOnWorker(job, &d, work));
    QCOMPARE(d.ProgressBar->maximum(), 100);  // never polled
    QCOMPARE(d.ProgressBar->value(), 0);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.Timer->isActive());
    // An end that arrives before the modal loop still ends it.
    d.Start();
    d.Finish();
    QCOMPARE(d.exec(), int(QDialog::Accepted));
  }

  void cancelTwiceAndFrameCloseKeepTheDialogUntilTheWorkerEnds() {
    TfrmProgress d;
    for (int way = 0; way < 3; ++way) {
      TColorizeState job;
      std::atomic<bool> release{false};
      auto work = [&](TColorizeState& j) {
        j.ProgressMax = 10;
        WaitUntil(release);
      };
      bool openAfterCancel = false, flagged = false, timerOff = false;
      QTimer::singleShot(50, &d, [&] {
        if (way == 0) {
          d.btnCancel->click();
          d.btnCancel->click();
        } else if (way == 1) {
          d.close();  // the window frame's close box
        } else {
          QTest::keyClick(&d, Qt::Key_Escape);
        }
        QTimer::singleShot(50, &d, [&] {
          openAfterCancel = d.isVisible();
          flagged = job.Cancelled.load();
          timerOff = !d.Timer->isActive();
          release = true;
        });
      });
      QVERIFY(!RunOnWorker(job, &d, work));
      QVERIFY2(openAfterCancel, "the dialog stays open until the worker ends");
      QVERIFY(flagged);
      QVERIFY(timerOff);
      QVERIFY(!d.isVisible());
    }
  }

  void errorOfTheRunReachesTheInterfaceThread() {
    TfrmProgress d;
    TColorizeState job;
    auto work = [](TColorizeState&) { throw std::runtime_error("solver failed"); };
    try {
      RunOnWorker(job, &d, work);
      QFAIL("the error must not be lost");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), QString("solver failed"));
    }
    QVERIFY(!d.isVisible());
  }

  void realRunOnATinyPictureAndABadJob() {
    TfrmProgress d;
    TBitmap32 source(32, 24), marks(32, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const std::uint32_t v = std::uint32_t(x * 8);
        source.ScanLine(y)[x] = 0xFF000000u | v << 16 | v << 8 | v;
        marks.ScanLine(y)[x] = 0;
      }
    marks.ScanLine(4)[4] = 0xFFC04020u;
    marks.ScanLine(20)[28] = 0xFF2040C0u;
    TColorizeRequest request;
    request.Method = TColorizeMethod::Slow;
    request.Source = &source;
    request.Marks = &marks;
    const TColorizeOutcome outcome = RunColorizeJob(request, &d);
    QVERIFY(!outcome.Cancelled);
    QVERIFY(!outcome.Picture.Empty());
    QCOMPARE(outcome.Picture.Width(), 32);
    QCOMPARE(outcome.Picture.Height(), 24);
    QVERIFY(!d.isVisible());

    TColorizeRequest bad;  // no pictures: the run's own error arrives here
    bad.Method = TColorizeMethod::Slow;
    TColorizeOutcome none;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, none = RunColorizeJob(bad, &d));
    QVERIFY(none.Picture.Empty());
  }

  void releasedWorkerWaitsAndItsLateNoticeIsDropped() {
    TfrmProgress d;
    std::atomic<bool> done{false};
    {
      TColorizeThread worker(true, &d);
      worker.Work = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        done = true;
      };
      worker.Start();
    }
    QVERIFY(done.load());
    d.Start();
    QCoreApplication::processEvents();  // the gone worker's notice must not finish this run
    QVERIFY(d.Timer->isActive());
    // Not suspended and without a job: ends at once, and its notice closes the dialog.
    TColorizeThread idle(false, &d);
    idle.WaitFor();
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(idle.Terminated());
    QVERIFY(!idle.Error());
  }
};

QTEST_MAIN(ProgressTest)
#include "Progress_test.moc"
