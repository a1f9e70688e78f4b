// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The Process command: result windows and the shared counter, the moment the status text is
// set for each method, a cancelled or failed slow run, option texts read at the command, and
// marks layers of another size than the picture; the fast method's memory kept for the next run
// within a quiet spell and given back after it or when memory runs low.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "shell/LivePreview.h"

class TProcessTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  std::unique_ptr<TfrmOptions> options;
  std::unique_ptr<TfrmProgress> progress;

  QString Status() const { return f.main->StatusPanels[0]->text(); }
  void Method(bool fast) {
    (fast ? options->rbFast : options->rbSlow)->setChecked(true);
    QCOMPARE(options->FastMethod(), fast);
  }
  // A document with a red stroke on the left and a blue one on the right.
  TMDIChild* Marked(int w = 120, int h = 80) {
    TMDIChild* c = f.Open(QStringLiteral("photo.png"), w, h);
    for (int y = h / 4; y < h / 4 + 3; ++y)
      for (int x = 4; x < w / 3; ++x) c->Marks().SetPixel(x, y, 0xFFFF0000u);
    for (int y = 3 * h / 4; y < 3 * h / 4 + 3; ++y)
      for (int x = 2 * w / 3; x < w - 4; ++x) c->Marks().SetPixel(x, y, 0xFF0000FFu);
    return c;
  }

 private slots:
  void init() {
    f.Start();
    options = std::make_unique<TfrmOptions>(nullptr, f.dir->filePath("Tintavo.ini"));
    QCOMPARE(frmOptions, options.get());
    progress = std::make_unique<TfrmProgress>();
    QCOMPARE(frmProgress, progress.get());
  }
  void cleanup() {
    f.Stop();
    progress.reset();
    options.reset();
  }

  void resultsAndPastesShareTheCounter() {
    Method(true);
    TMDIChild* src = Marked();
    f.main->Process->trigger();
    TMDIChild* r1 = f.main->ActiveChild();
    QVERIFY(r1 != src);
    QCOMPARE(r1->FileName, QStringLiteral("Result1"));
    QCOMPARE(r1->windowTitle(), QStringLiteral("Result1* (100%)"));
    QVERIFY(r1->Modified);
    QCOMPARE(r1->Picture().Width(), 120);
    QCOMPARE(r1->Picture().Height(), 80);
    // The result starts with no marks of its own.
    QVERIFY(r1->Marks().SamePixels(TBitmap32(120, 80, NoMarkColor)));
    QVERIFY(QRegularExpression(QStringLiteral("^Rendered in \\d+ ms$")).match(Status()).hasMatch());

    // A pasted picture takes the next number in between.
    f.Open(QStringLiteral("Image") + QString::number(NextDocumentNumber()));
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Image2"));
    f.main->MDIArea->setActiveSubWindow(src);
    Method(false);
    f.main->Process->trigger();
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Result3"));
    QCOMPARE(DocumentCounter, 4);
  }

  void statusTextIsSetBeforeTheFastWindowAndAfterTheSlowOne() {
    for (bool fast : {true, false}) {
      Method(fast);
      TMDIChild* src = Marked();
      f.main->StatusPanels[0]->setText(QStringLiteral("before"));
      QString atWindow;
      auto conn =
          connect(f.main->MDIArea, &QMdiArea::subWindowActivated, this, [&](QMdiSubWindow* w) {
            if (w && w != src && atWindow.isEmpty()) atWindow = Status();
          });
      f.main->ProcessExecute();
      disconnect(conn);
      QCOMPARE(atWindow.startsWith(QStringLiteral("Rendered in ")), fast);
      QVERIFY(Status().startsWith(QStringLiteral("Rendered in ")));
    }
  }

  void fastMemoryIsKeptWhileADocumentIsOpen() {
    Method(true);
    TMDIChild* src = Marked(300, 200);
    QCOMPARE(f.main->KeptFastMemory(), std::size_t(0));
    f.main->ProcessExecute();
    const TBitmap32 first = f.main->ActiveChild()->Picture();
    QVERIFY(f.main->KeptFastMemory() > std::size_t(300 * 200 * 16));
    // The next run on the kept memory gives the same picture.
    f.main->MDIArea->setActiveSubWindow(src);
    f.main->ProcessExecute();
    QVERIFY(f.main->ActiveChild()->Picture().SamePixels(first));
    for (TMDIChild* c : f.main->Children()) {
      c->SetModified(false);
      c->close();
    }
    QTRY_COMPARE(f.main->KeptFastMemory(), std::size_t(0));
  }

  void fastMemoryIsReusedWithinTheQuietSpellAndGivenBackAfterIt() {
    Method(true);
    // No spell ends while the reuse is looked at, nor does memory run low.
    f.main->FastMemoryQuietMs = 3600 * 1000;
    f.main->FastMemoryRunsLow = [](std::size_t) { return false; };
    TMDIChild* src = Marked(300, 200);
    f.main->ProcessExecute();
    const std::size_t kept = f.main->KeptFastMemory();
    QVERIFY(kept > std::size_t(300 * 200 * 16));
    QCOMPARE(f.main->FastMemoryReuses(), std::size_t(0));
    // Within the spell the next run takes the kept memory over: no allocation of its own.
    f.main->MDIArea->setActiveSubWindow(src);
    f.main->ProcessExecute();
    QCOMPARE(f.main->KeptFastMemory(), kept);
    QCOMPARE(f.main->FastMemoryReuses(), std::size_t(1));
    // A short spell, counted from this run (which reuses too): then the memory goes.
    f.main->FastMemoryQuietMs = 50;
    f.main->MDIArea->setActiveSubWindow(src);
    f.main->ProcessExecute();
    QCOMPARE(f.main->FastMemoryReuses(), std::size_t(2));
    QVERIFY(QTest::qWaitFor([this] { return f.main->KeptFastMemory() == 0; }, 10000));
    // The run after the spell allocates afresh and keeps as much again.
    f.main->FastMemoryQuietMs = 3600 * 1000;
    f.main->MDIArea->setActiveSubWindow(src);
    f.main->ProcessExecute();
    QCOMPARE(f.main->KeptFastMemory(), kept);
    QCOMPARE(f.main->FastMemoryReuses(), std::size_t(2));
  }

  void fastMemoryIsGivenBackWhenMemoryRunsLow() {
    Method(true);
    // Only Process's memory here: a hidden preview runs nothing.
    f.main->ttbPreview->hide();
    f.main->FastMemoryQuietMs = 3600 * 1000;
    f.main->FastMemoryWatchMs = 10;
    // Plenty of memory first: the watch looks at what is kept and leaves it.
    std::size_t asked = 0;
    bool low = false;
    f.main->FastMemoryRunsLow = [&](std::size_t kept) {
      asked = kept;
      return low;
    };
    Marked(300, 200);
    f.main->ProcessExecute();
    const std::size_t kept = f.main->KeptFastMemory();
    QVERIFY(QTest::qWaitFor([&] { return asked != 0; }, 10000));
    QVERIFY(asked >= kept);
    QCOMPARE(f.main->KeptFastMemory(), kept);
    low = true;
    QVERIFY(QTest::qWaitFor([this] { return f.main->KeptFastMemory() == 0; }, 10000));
    QCOMPARE(f.main->ttbPreview->KeptMemory(), std::size_t(0));
    // Nothing kept: the watch stops asking.
    asked = 0;
    QTest::qWait(50);
    QCOMPARE(asked, std::size_t(0));
  }

  void cancelledSlowRunOpensNothingAndTakesNoNumber() {
    Method(false);
    Marked(600, 400);
    f.main->StatusPanels[0]->setText(QStringLiteral("before"));
    const int windows = f.Windows();
    // The first event the modal progress loop handles presses Cancel.
    QTimer::singleShot(0, progress.get(), [this] { progress->btnCancel->click(); });
    f.main->ProcessExecute();
    QCOMPARE(f.Windows(), windows);
    QCOMPARE(DocumentCounter, 1);
    QCOMPARE(Status(), QStringLiteral("before"));
    // The next run still gets the first number.
    f.main->ProcessExecute();
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Result1"));
  }

  void failedSlowRunIsReportedWithoutAResult() {
    Method(false);
    Marked();
    options->edtBlockSize->setText(QStringLiteral("0"));
    const int windows = f.Windows();
    QString text;
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    f.main->ProcessExecute();
    QVERIFY(text.contains(QStringLiteral("block size")));
    QCOMPARE(f.Windows(), windows);
    QCOMPARE(DocumentCounter, 1);
  }

  void optionTextsAreReadAtTheCommand() {
    Marked();
    Method(true);
    options->edtBlendFactor->setText(QStringLiteral("x1"));
    const int windows = f.Windows();
    QVERIFY_THROWS_EXCEPTION(EOptionConvertError, f.main->ProcessExecute());
    QCOMPARE(f.Windows(), windows);
    // Changing the text without closing the dialog counts at once.
    options->edtBlendFactor->setText(QStringLiteral("2"));
    f.main->ProcessExecute();
    QCOMPARE(f.Windows(), windows + 1);
    QCOMPARE(DocumentCounter, 2);
  }

  void marksOfAnotherSizeStayInsideTheLayer() {
    for (bool fast : {true, false}) {
      Method(fast);
      TMDIChild* c = f.Open(QStringLiteral("p.tnv"), 90, 60);
      TBitmap32 small(30, 20, NoMarkColor);
      for (int x = 0; x < 30; ++x) small.SetPixel(x, 10, 0xFFFF0000u);
      const TBitmap32 pic(c->Picture());
      c->LoadPicture(&pic, &small);
      QCOMPARE(c->Marks().Width(), 30);
      f.main->ProcessExecute();
      TMDIChild* r = f.main->ActiveChild();
      QVERIFY(r != c);
      QCOMPARE(r->Picture().Width(), 90);
      QCOMPARE(r->Picture().Height(), 60);
      // The mark's hue where it was painted.
      const TColor32 at = r->Picture().Pixel(15, 10);
      QVERIFY(RedComponent(at) > BlueComponent(at));
      QCOMPARE(c->Marks().Width(), 30);
    }
  }

  void documentWithoutMarksStillGivesAResult() {
    for (bool fast : {true, false}) {
      Method(fast);
      TMDIChild* c = f.Open(QStringLiteral("plain.png"), 50, 30);
      f.main->ProcessExecute();
      TMDIChild* r = f.main->ActiveChild();
      QVERIFY(r != c);
      QCOMPARE(r->Picture().Width(), 50);
      QCOMPARE(r->Picture().Height(), 30);
    }
    QCOMPARE(DocumentCounter, 3);
  }

  void fastRunKeepsTheWindowAliveAndHoldsInputBack() {
    Method(true);
    TMDIChild* src = Marked(3000, 2000);
    const TBitmap32 marks(src->Marks());
    const int windows = f.Windows();
    // A run of some hundred milliseconds: the timer fires inside it, before any dialog.
    int windowsDuringRun = -1;
    QWidget* modalDuringRun = nullptr;
    QTimer::singleShot(20, this, [&] {
      windowsDuringRun = f.Windows();
      modalDuringRun = QApplication::activeModalWidget();
      // A click on the picture while the run reads it paints nothing.
      QTest::mouseClick(src->ImgView->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
      QTest::keyClick(f.main.get(), Qt::Key_E);  // nor does a tool key change the tool
    });
    f.main->ProcessExecute();
    QCOMPARE(windowsDuringRun, windows);
    QCOMPARE(modalDuringRun, nullptr);
    QCOMPARE(f.Windows(), windows + 1);
    QVERIFY(src->Marks().SamePixels(marks));
    QVERIFY(f.main->Freehand->isChecked());
    QVERIFY(QRegularExpression(QStringLiteral("^Rendered in \\d+ ms$")).match(Status()).hasMatch());
  }

  void cancelledFastRunOpensNothingAndTakesNoNumber() {
    Method(true);
    Marked(3000, 2000);
    f.main->FastProgressDelayMs = 0;  // the dialog at once
    f.main->StatusPanels[0]->setText(QStringLiteral("before"));
    const int windows = f.Windows();
    bool shown = false;
    TModalAnswerer answer([&](QWidget* w) {
      shown = w == progress.get();
      if (shown) progress->btnCancel->click();
    });
    f.main->ProcessExecute();
    QVERIFY(shown);
    QCOMPARE(f.Windows(), windows);
    QCOMPARE(DocumentCounter, 1);
    QCOMPARE(Status(), QStringLiteral("before"));
    QVERIFY(!progress->isVisible());
  }

  void noDocumentDoesNothing() {
    f.main->ProcessExecute();
    QCOMPARE(f.Windows(), 0);
    QCOMPARE(DocumentCounter, 1);
  }
};

QTEST_MAIN(TProcessTest)
#include "Process_test.moc"
