// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The result in the view and before and after: the view mode shows Process's result byte
// for byte once its exact stage lands (at the picture's own size and on a reduced one),
// its reduced stage keeps the picture's luminance, a newer stroke never lets an older
// result show, the compare divider splits exactly at its column and can be dragged, the
// original flashes while O is held, and a result window's view follows its original's.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "GuiTestUtil.h"
#include "document/CompareLayer.h"
#include "engine/ColorizeRequest.h"
#include "engine/ColourView.h"
#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "shell/ColourView.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Process's picture for the document as it stands.
TBitmap32 ProcessResult(TMDIChild* c) {
  TColorizeRequest request = TMainForm::OptColorizeRequest();
  request.Source = &c->Picture();
  request.Marks = &c->Marks();
  TColorizeState state;
  return RunColorizeRequest(request, state).Picture;
}

// The view's pixel over picture pixel (x, y) at zoom 1.
QRgb ViewPixel(const QImage& shot, TMDIChild* c, int x, int y) {
  const QPointF o = c->ImgView->PictureOrigin();
  return shot.pixel(int(o.x()) + x, int(o.y()) + y);
}

QRgb Rgb(TColor32 c) {
  return QRgb(c | 0xFF000000u);
}

}  // namespace

class TColourViewTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  TColourViewer* Viewer() const { return f.main->ColourViewer; }
  bool Settle(TMDIChild* c) {
    return QTest::qWaitFor([&] { return Viewer()->Settled(*c); }, 20000);
  }
  QImage Shot(TMDIChild* c) { return c->ImgView->viewport()->grab().toImage(); }

 private slots:
  void init() {
    f.Start();
    f.main->SetForegroundColor(kRed);
    f.main->SetBackgroundColor(kBlue);
    f.main->edtBrushSize->setText(QStringLiteral("5"));
    f.main->Freehand->trigger();
  }
  void cleanup() { f.Stop(); }

  // Small pictures: every stage at the picture's own size, and the view's pixels are
  // Process's result once the quiet spell has passed.
  void ownSizeEqualsProcessByteForByte() {
    Viewer()->QuietMs = 50;
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 80, 60);
    QVERIFY(!c->ColourShown());
    f.main->ShowColour->trigger();
    QVERIFY(f.main->ShowColour->isChecked());
    QVERIFY(c->ColourShown());
    Drag(c, {10, 10}, {60, 12});
    f.main->SetForegroundColor(kBlue);
    Drag(c, {10, 45}, {60, 50});
    QVERIFY(Settle(c));
    QCOMPARE(Viewer()->Stage(*c), TColourViewer::TStage::Exact);
    QVERIFY(f.main->StatusPanels[0]->text().startsWith(
        QString::fromUtf8("Цвет в окне: точный результат, ")));
    const TBitmap32 want = ProcessResult(c);
    QVERIFY(c->ColourPicture().SamePixels(want));
    // What the screen shows, with the marks hidden: the result, pixel for pixel.
    f.main->ShowMarks->trigger();
    QVERIFY(!c->MarksShown() && !c->MarksLayer->Visible());
    const QImage shot = Shot(c);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) QCOMPARE(ViewPixel(shot, c, x, y), Rgb(want.Pixel(x, y)));
    // Process itself gives the same picture in its window.
    f.main->Process->trigger();
    TMDIChild* result = f.main->ActiveChild();
    QVERIFY(result != c);
    QVERIFY(result->Picture().SamePixels(want));
    // Off: the grey picture again, and no colours kept.
    f.main->MDIArea->setActiveSubWindow(c);
    QTRY_COMPARE(f.main->ActiveChild(), c);
    QVERIFY(f.main->ShowColour->isChecked());
    f.main->ShowColour->trigger();
    QVERIFY(!c->ColourShown());
    QVERIFY(c->ColourPicture().Empty());
    const QImage grey = Shot(c);
    QCOMPARE(ViewPixel(grey, c, 5, 5), Rgb(c->Picture().Pixel(5, 5)));
  }

  // A picture over the reduced size: the reduced stage is the fast method's colours on the
  // reduced copy under the picture's own luminance, then the exact stage is Process's.
  void largePictureReducedThenExact() {
    Viewer()->QuietMs = 1000000;  // no exact stage until asked for below
    TMDIChild* c = f.Open(QStringLiteral("big.png"), 1000, 700);
    f.main->ShowColour->trigger();
    Drag(c, {100, 100}, {400, 120});
    QVERIFY(QTest::qWaitFor([&] { return Viewer()->UpToDate(*c); }, 20000));
    QCOMPARE(Viewer()->Stage(*c), TColourViewer::TStage::Reduced);
    QCOMPARE(f.main->StatusPanels[0]->text(),
             QString::fromUtf8("Цвет в окне: по уменьшенной копии"));
    const TPreviewSize size = PreviewSizeFor(1000, 700, 1000, 700, ColourViewReducedPixels);
    QVERIFY(size.Width < 1000);
    TReducedMarks marks(1000, 700, size);
    marks.MarkAllDirty();
    marks.Update(c->Marks());
    const TBitmap32 reduced =
        ColorizeFast(ReduceSource(c->Picture(), size), marks.Bitmap(), TMainForm::OptFastParams());
    TBitmap32 want;
    ComposeReducedColour(c->Picture(), reduced, want);
    QVERIFY(c->ColourPicture().SamePixels(want));
    // The exact stage after a quiet spell.
    Viewer()->QuietMs = 10;
    Drag(c, {100, 500}, {400, 520});
    QVERIFY(Settle(c));
    QCOMPARE(Viewer()->Stage(*c), TColourViewer::TStage::Exact);
    QVERIFY(c->ColourPicture().SamePixels(ProcessResult(c)));
  }

  // An exact run held at its start while a new stroke comes: its result, if it ends, is
  // never shown; the view ends on the newest marks' result.
  void newStrokeCancelsTheExactRun() {
    Viewer()->QuietMs = 10;
    TMDIChild* c = f.Open(QStringLiteral("c.png"), 120, 90);
    f.main->ShowColour->trigger();
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> runs{0};
    Viewer()->Exact().OnRunStart = [&](const TExactJob&) {
      if (runs++ > 0) return;
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return open; });
    };
    Drag(c, {10, 10}, {100, 12});
    const TBitmap32 stale = ProcessResult(c);
    QVERIFY(QTest::qWaitFor([&] { return runs.load() == 1; }, 10000));
    bool staleShown = false;
    connect(Viewer(), &TColourViewer::Shown, this, [&](TMDIChild* doc) {
      if (doc == c && c->ColourPicture().SamePixels(stale)) staleShown = true;
    });
    f.main->SetForegroundColor(kBlue);
    Drag(c, {10, 60}, {100, 80});
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
    QVERIFY(Settle(c));
    QVERIFY(!staleShown);
    QVERIFY(c->ColourPicture().SamePixels(ProcessResult(c)));
    QVERIFY(!c->ColourPicture().SamePixels(stale));
    Viewer()->Exact().OnRunStart = nullptr;
  }

  // The divider: the grey picture before its column, the colours from the next one on,
  // itself one screen column; dragged with the mouse, which paints no mark.
  void dividerSplitsExactlyAndDrags() {
    Viewer()->QuietMs = 10;
    TMDIChild* c = f.Open(QStringLiteral("d.png"), 80, 60);
    QVERIFY(!f.main->CompareView->isEnabled());
    f.main->ShowColour->trigger();
    Drag(c, {10, 10}, {70, 50});
    QVERIFY(Settle(c));
    f.main->ShowMarks->trigger();
    QVERIFY(f.main->CompareView->isEnabled());
    f.main->CompareView->trigger();
    QVERIFY(c->Comparing());
    QCOMPARE(c->CompareSplit(), 40);
    for (int split : {30, 0, 79}) {
      c->SetCompareSplit(split);
      const QImage shot = Shot(c);
      for (int y = 0; y < 60; ++y) {
        // The divider's handle covers the middle rows near it.
        if (y >= 30 - 13 && y <= 30 + 13) continue;
        for (int x = 0; x < 80; ++x) {
          const QRgb want = x < split   ? Rgb(c->Picture().Pixel(x, y))
                            : x > split ? Rgb(c->ColourPicture().Pixel(x, y))
                                        : qRgb(255, 255, 255);
          QCOMPARE(ViewPixel(shot, c, x, y), want);
        }
      }
    }
    c->SetCompareSplit(30);
    const TBitmap32 marks = c->Marks();
    Drag(c, {30, 5}, {55, 5});
    QCOMPARE(c->CompareSplit(), 55);
    QVERIFY(c->Marks().SamePixels(marks));
    // O held: the original whole; released: the divider again.
    QTest::keyPress(c->ImgView, Qt::Key_O);
    QVERIFY(c->Flashing());
    QVERIFY(!c->CompareLayer()->Visible());
    QCOMPARE(ViewPixel(Shot(c), c, 70, 5), Rgb(c->Picture().Pixel(70, 5)));
    QTest::keyRelease(c->ImgView, Qt::Key_O);
    QVERIFY(!c->Flashing());
    QCOMPARE(ViewPixel(Shot(c), c, 70, 5), Rgb(c->ColourPicture().Pixel(70, 5)));
  }

  // A result window: the compare mode shows its original's grey before the divider, the
  // key flashes it, and the linked view follows the original's zoom and scroll both ways.
  void resultWindowComparesAndLinks() {
    TMDIChild* c = f.Open(QStringLiteral("e.png"), 600, 500);
    Drag(c, {10, 10}, {500, 400});
    f.main->Process->trigger();
    TMDIChild* r = f.main->ActiveChild();
    QVERIFY(r != c);
    QCOMPARE(r->Original(), c);
    QVERIFY(f.main->CompareView->isEnabled() && f.main->LinkView->isEnabled());
    f.main->CompareView->trigger();
    QVERIFY(r->Comparing());
    r->SetZoom(1.0f);
    r->ImgView->horizontalScrollBar()->setValue(0);
    r->ImgView->verticalScrollBar()->setValue(0);
    r->SetCompareSplit(20);
    QImage shot = Shot(r);
    QCOMPARE(ViewPixel(shot, r, 10, 5), Rgb(c->Picture().Pixel(10, 5)));
    QCOMPARE(ViewPixel(shot, r, 30, 5), Rgb(r->Picture().Pixel(30, 5)));
    QTest::keyPress(r->ImgView, Qt::Key_O);
    QCOMPARE(ViewPixel(Shot(r), r, 30, 5), Rgb(c->Picture().Pixel(30, 5)));
    QTest::keyRelease(r->ImgView, Qt::Key_O);

    f.main->LinkView->trigger();
    QVERIFY(r->Linked());
    c->ZoomIn();
    QCOMPARE(r->ZoomIndex, c->ZoomIndex);
    // Windows smaller than the picture, so that both scroll.
    c->resize(400, 300);
    r->resize(400, 300);
    c->ImgView->horizontalScrollBar()->setValue(37);
    QCOMPARE(r->ImgView->horizontalScrollBar()->value(),
             c->ImgView->horizontalScrollBar()->value());
    r->ImgView->verticalScrollBar()->setValue(21);
    QCOMPARE(r->ImgView->verticalScrollBar()->value(), 21);
    QCOMPARE(c->ImgView->verticalScrollBar()->value(), 21);
    r->ZoomOut();
    QCOMPARE(c->ZoomIndex, r->ZoomIndex);
    // The original closes: nothing left to compare or follow.
    c->SetModified(false);
    c->close();
    QTRY_VERIFY(!r->Original());
    QVERIFY(!r->Linked());
    QVERIFY(!r->Comparing());
    QVERIFY(!f.main->CompareView->isEnabled());
    Shot(r);  // paints without the original
  }
};

QTEST_MAIN(TColourViewTest)
#include "ColourView_test.moc"
