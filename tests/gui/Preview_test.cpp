// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview window: it follows every kind of change of the active document's marks
// (stroke, erase, colour replacement, undo, redo, clearing, import, pasted strokes) and its
// options, equals the fast method's result when it has the picture's size, reduces a large
// picture, drops the run of a document that closes or stops being active, and runs
// Process from its button or a double-click. With the slow method chosen it ends on that
// method's result on the reduced copy, with the options Process uses.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

#include "FileDialogAnswer.h"
#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "engine/Colorize.h"
#include "engine/FastColorize.h"
#include "engine/PreviewReduce.h"
#include "formats/FileFormats.h"
#include "shell/LivePreview.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

}  // namespace

class TPreviewTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  std::unique_ptr<TfrmOptions> options;

  TLivePreview* Preview() const { return f.main->ttbPreview; }
  // The preview once it has caught up.
  TBitmap32 Settled() {
    if (!QTest::qWaitFor([this] { return Preview()->Settled(); }, 10000)) return {};
    const TBitmap32* p = Preview()->Shown();
    return p ? TBitmap32(*p) : TBitmap32();
  }
  TBitmap32 FastResult(TMDIChild* c) {
    return ColorizeFast(c->Picture(), c->Marks(), TMainForm::OptFastParams());
  }
  // After a change: the preview is the fast method's result and differs from before.
  void ExpectFollows(TMDIChild* c, TBitmap32& last, const char* change) {
    const TBitmap32 now = Settled();
    QVERIFY2(!now.Empty(), change);
    QVERIFY2(now.SamePixels(FastResult(c)), change);
    QVERIFY2(!now.SamePixels(last), change);
    last = now;
  }

 private slots:
  void init() {
    f.Start();
    options = std::make_unique<TfrmOptions>(nullptr, f.dir->filePath("Tintavo.ini"));
    options->rbFast->setChecked(true);
    // Room for a small picture at its own size.
    Preview()->setFloating(true);
    Preview()->resize(400, 360);
    Preview()->show();
    f.main->SetForegroundColor(kRed);
    f.main->SetBackgroundColor(kBlue);
    f.main->edtBrushSize->setText(QStringLiteral("5"));
  }
  void cleanup() {
    f.Stop();
    options.reset();
  }

  void followsEveryKindOfChangeExactlyAtThePicturesSize() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 80, 60);
    TBitmap32 last = Settled();
    QCOMPARE(Preview()->ShownSize(), (TPreviewSize{80, 60}));
    QVERIFY(last.SamePixels(FastResult(c)));  // no marks: the source's own colours
    QVERIFY(Preview()->Status()->text().startsWith(QStringLiteral("Быстрый метод: 80 × 60, ")));
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Fast);

    f.main->Freehand->trigger();
    Drag(c, {10, 10}, {60, 12});
    ExpectFollows(c, last, "stroke");
    f.main->SetForegroundColor(kBlue);
    Drag(c, {10, 45}, {60, 50});
    ExpectFollows(c, last, "second stroke");
    f.main->Erase->trigger();
    Drag(c, {30, 45}, {60, 50});
    ExpectFollows(c, last, "erase");
    f.main->SetForegroundColor(0xFF00FF00u);
    f.main->ColorReplacer->trigger();
    QTest::mouseClick(c->ImgView->viewport(), Qt::LeftButton, {}, ViewPoint(c, 20, 11));
    ExpectFollows(c, last, "colour replacement");
    QVERIFY(QTest::qWaitFor([] { return !CaptureBusy(); }, 5000));
    f.main->EditUndo->trigger();
    ExpectFollows(c, last, "undo");
    f.main->EditRedo->trigger();
    ExpectFollows(c, last, "redo");
    options->edtBlendFactor->setText(QStringLiteral("1"));
    f.main->ttbPreview->OptionsChanged();  // as closing the options dialog does
    ExpectFollows(c, last, "options");
    f.main->EditClear->trigger();
    ExpectFollows(c, last, "clear");

    // Import: a marks picture drawn over the layer.
    TBitmap32 marks(80, 60, 0xFF000000u);
    for (int x = 5; x < 70; ++x) marks.SetPixel(x, 30, kRed);
    const QString path = f.dir->filePath("marks.png");
    WritePictureFile(path.toStdString(), marks, 90);
    {
      TDialogAnswers ans{{path}};
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileImport->trigger();
    }
    ExpectFollows(c, last, "import");

    // Pasted strokes, from another document.
    TMDIChild* other = f.Open(QStringLiteral("b.png"), 80, 60);
    for (int y = 0; y < 60; ++y) other->Marks().SetPixel(40, y, kBlue);
    f.main->CopyStrokes->trigger();
    f.main->MDIArea->setActiveSubWindow(c);
    QTRY_COMPARE(f.main->ActiveChild(), c);
    QVERIFY(Settled().SamePixels(last));
    f.main->PasteStrokes->trigger();
    ExpectFollows(c, last, "paste strokes");
  }

  void largePicturesAreReducedAndKeepAOnePixelStroke() {
    TMDIChild* c = f.Open(QStringLiteral("big.png"), 2400, 1800);
    const TBitmap32 before = Settled();
    const TPreviewSize size = Preview()->ShownSize();
    const QSize room = Preview()->View()->DeviceSize();
    QVERIFY(size.Width > 0 && size.Width <= room.width() && size.Height <= room.height());
    QVERIFY(size.Width == room.width() || size.Height == room.height());
    // One marked pixel still colours the whole preview.
    c->Marks().SetPixel(1777, 1333, kRed);
    c->MarksLayer->Changed({1777, 1333, 1778, 1334});
    const TBitmap32 after = Settled();
    QCOMPARE(after.Width(), size.Width);
    QVERIFY(!after.SamePixels(before));
  }

  void aDocumentThatGoesOrLeavesDuringARunNeverShowsItsResult() {
    TMDIChild* small = f.Open(QStringLiteral("small.png"), 80, 60);
    small->Marks().SetPixel(5, 5, kBlue);
    small->MarksLayer->Changed();
    TMDIChild* big = f.Open(QStringLiteral("big.png"), 3000, 2000);
    QVERIFY(!Settled().Empty());
    // A run under way for the big one, then the small one becomes active.
    for (int x = 0; x < 3000; ++x) big->Marks().SetPixel(x, 1000, kRed);
    big->MarksLayer->Changed();
    QCoreApplication::processEvents();
    f.main->MDIArea->setActiveSubWindow(small);
    QTRY_COMPARE(f.main->ActiveChild(), small);
    const TBitmap32 shown = Settled();
    QVERIFY(shown.SamePixels(FastResult(small)));
    // A run under way for a document that closes: dropped, nothing freed is touched.
    f.main->MDIArea->setActiveSubWindow(big);
    QTRY_COMPARE(f.main->ActiveChild(), big);
    for (int x = 0; x < 3000; ++x) big->Marks().SetPixel(x, 1500, kBlue);
    big->MarksLayer->Changed();
    QCoreApplication::processEvents();
    big->SetModified(false);
    big->close();
    QTRY_COMPARE(f.main->Children().size(), qsizetype(1));
    QTRY_COMPARE(f.main->ActiveChild(), small);
    QVERIFY(Settled().SamePixels(shown));
    small->SetModified(false);
    small->close();
    QTRY_VERIFY(f.main->Children().isEmpty());
    QTest::qWait(50);
    QVERIFY(Preview()->Shown() == nullptr);
    QCOMPARE(Preview()->Status()->text(), QStringLiteral("Нет документа"));
  }

  void buttonAndDoubleClickRunProcess() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 80, 60);
    c->Marks().SetPixel(5, 5, kBlue);
    c->MarksLayer->Changed();
    const TBitmap32 preview = Settled();
    auto* button = Preview()->findChild<QToolButton*>(QStringLiteral("btnPreviewProcess"));
    QVERIFY(button && button->isEnabled());
    button->click();
    TMDIChild* result = f.main->ActiveChild();
    QVERIFY(result != c);
    QCOMPARE(result->FileName, QStringLiteral("Result1"));
    // At the picture's size the preview is the result.
    QVERIFY(result->Picture().SamePixels(preview));
    f.main->MDIArea->setActiveSubWindow(c);
    QTRY_COMPARE(f.main->ActiveChild(), c);
    QTest::mouseDClick(Preview()->View(), Qt::LeftButton);
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Result2"));
    // Without a document the button is disabled with the command.
    for (TMDIChild* d : f.main->Children()) {
      d->SetModified(false);
      d->close();
    }
    QTRY_VERIFY(f.main->Children().isEmpty());
    QVERIFY(!button->isEnabled());
  }

  void withTheSlowMethodItEndsOnThatMethodsResultOnTheReducedCopy() {
    options->rbSlow->setChecked(true);
    // Small enough that the reduced copy is solved by blocks, as Process would.
    options->edtBlockSize->setText(QStringLiteral("3000"));
    Preview()->OptionsChanged();
    TMDIChild* c = f.Open(QStringLiteral("big.png"), 1200, 900);
    f.main->Freehand->trigger();
    Drag(c, {100, 100}, {1000, 150});
    // The right half as strokes pasted from another program leave it: opaque black where
    // they have no mark, which the slow method reads as a black mark and the fast one as
    // none.
    for (int y = 0; y < 900; ++y)
      for (int x = 600; x < 1200; ++x)
        c->Marks().SetPixel(x, y, x == 900 && y > 300 ? kBlue : 0xFF000000u);
    c->MarksLayer->Changed({600, 0, 1200, 900});
    const TBitmap32 shown = Settled();
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Slow);
    QVERIFY2(Preview()->Status()->text().startsWith(QStringLiteral("Медленный метод: ")),
             qPrintable(Preview()->Status()->text()));
    const TPreviewSize size = Preview()->ShownSize();
    QVERIFY(size.Width < 1200 && size.Width > 0);
    // The slow method run directly on the reduced copy.
    const TBitmap32 source = ReduceSource(c->Picture(), size);
    TReducedMarks marks(1200, 900, size, TMarkRule::SlowMethod);
    marks.MarkAllDirty();
    marks.Update(c->Marks());
    TColorize job;
    job.Source = &source;
    job.Marks = &marks.Bitmap();
    job.BlockSize = 3000;
    job.Run();
    QVERIFY(shown.SamePixels(*job.Result));
    QVERIFY(!shown.SamePixels(ColorizeFast(source, TReducedMarks(1200, 900, size).Bitmap(), {})));
    // The weights chosen in the options reach the preview's slow run.
    options->rbWeightsPaper->setChecked(true);
    Preview()->OptionsChanged();
    const TBitmap32 paper = Settled();
    job.Weights = TSlowWeights::Paper;
    job.Run();
    QVERIFY(paper.SamePixels(*job.Result));
    QVERIFY(!paper.SamePixels(shown));
    options->rbWeightsPublished->setChecked(true);
    Preview()->OptionsChanged();
    QVERIFY(Settled().SamePixels(shown));

    // While a stroke goes on only the fast method runs; the slow one follows its end.
    QWidget* vp = c->ImgView->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(c, 100, 600));
    const QPoint end = ViewPoint(c, 500, 650);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(vp->mapToGlobal(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QVERIFY(QTest::qWaitFor(
        [this] {
          return Preview()->Status()->text().endsWith(QStringLiteral("; медленный — после штриха"));
        },
        10000));
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Fast);
    QTest::qWait(100);
    QVERIFY(!Preview()->Settled());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, end);
    QVERIFY(!Settled().SamePixels(shown));
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Slow);

    // At the picture's own size the preview is what Process makes.
    TMDIChild* small = f.Open(QStringLiteral("a.png"), 80, 60);
    Drag(small, {10, 10}, {60, 12});
    const TBitmap32 preview = Settled();
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Slow);
    QCOMPARE(Preview()->ShownSize(), (TPreviewSize{80, 60}));
    f.main->Process->trigger();
    TMDIChild* result = f.main->ActiveChild();
    QVERIFY(result != small);
    QVERIFY(result->Picture().SamePixels(preview));

    // A block size Process would refuse: the fast result stays and the status says so.
    f.main->MDIArea->setActiveSubWindow(small);
    QTRY_COMPARE(f.main->ActiveChild(), small);
    options->edtBlockSize->setText(QStringLiteral("0"));
    Preview()->OptionsChanged();
    QVERIFY(Settled().SamePixels(FastResult(small)));
    QCOMPARE(Preview()->ShownMethod(), TPreviewMethod::Fast);
    QVERIFY2(Preview()->Status()->text().endsWith(QStringLiteral("; медленный не удался")),
             qPrintable(Preview()->Status()->text()));
    QVERIFY(Preview()->Status()->toolTip().contains(QStringLiteral("block size")));
  }

  void byDefaultItIsWideAndFloatedLargeItRendersLargerWithinTheCap() {
    // A fresh settings folder and the window at its own first size.
    f.Stop();
    f.dir = std::make_unique<QTemporaryDir>();
    qputenv("TINTAVO_CONFIG_DIR", f.dir->path().toLocal8Bit());
    f.main = std::make_unique<TMainForm>();
    f.main->CommandLineFiles.clear();
    f.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    QVERIFY(!Preview()->isFloating());
    QVERIFY2(Preview()->View()->width() >= 240,
             qPrintable(QString::number(Preview()->View()->width())));
    // Its minimum stays small: a small screen may narrow it again.
    QVERIFY(Preview()->minimumSizeHint().width() <= 140);

    f.Open(QStringLiteral("big.png"), 2400, 1800);
    QVERIFY(!Settled().Empty());
    const TPreviewSize docked = Preview()->ShownSize();
    QVERIFY(docked.Width >= 120);
    // Floated and enlarged, it asks for a reduced copy of its new size, up to the cap.
    for (const QSize window : {QSize(700, 560), QSize(1600, 1200)}) {
      Preview()->setFloating(true);
      Preview()->resize(window);
      QVERIFY(QTest::qWaitFor(
          [&] {
            return Preview()->View()->width() > window.width() - 40 && Preview()->Settled() &&
                   Preview()->ShownSize() != docked;
          },
          10000));
      const TPreviewSize floated = Preview()->ShownSize();
      const QSize room = Preview()->View()->DeviceSize();
      QCOMPARE(floated, PreviewSizeFor(2400, 1800, room.width(), room.height()));
      QVERIFY(std::int64_t(floated.Width) * floated.Height <= MaxPreviewPixels);
      QVERIFY(floated.Width > docked.Width && floated.Height > docked.Height);
    }
    // The largest is the cap's own size, not the window's.
    const TPreviewSize capped = Preview()->ShownSize();
    QVERIFY(std::int64_t(capped.Width) * capped.Height > MaxPreviewPixels * 99 / 100);
  }

  void itsFastMemoryIsGivenBackAfterTheQuietSpell() {
    f.main->FastMemoryQuietMs = 3600 * 1000;
    f.main->FastMemoryRunsLow = [](std::size_t) { return false; };
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 200, 150);
    QVERIFY(!Settled().Empty());
    const std::size_t kept = Preview()->KeptMemory();
    QVERIFY(kept > std::size_t(200 * 150 * 16));
    // A short spell from the next run on: the memory goes after it.
    f.main->FastMemoryQuietMs = 50;
    c->Marks().SetPixel(5, 5, kRed);
    c->MarksLayer->Changed({5, 5, 6, 6});
    QVERIFY(!Settled().Empty());
    QVERIFY(QTest::qWaitFor([this] { return Preview()->KeptMemory() == 0; }, 10000));
    // The next change is previewed as before, on memory of its own again.
    f.main->FastMemoryQuietMs = 3600 * 1000;
    c->Marks().SetPixel(150, 100, kBlue);
    c->MarksLayer->Changed({150, 100, 151, 101});
    QVERIFY(Settled().SamePixels(FastResult(c)));
    QCOMPARE(Preview()->KeptMemory(), kept);
  }

  void placeAndVisibilityComeBack() {
    Preview()->setFloating(false);
    Preview()->hide();
    QVERIFY(!f.main->findChild<QAction*>(QStringLiteral("actPreview"))->isChecked());
    f.Stop();
    f.Start(true);
    QVERIFY(!Preview()->isVisibleTo(f.main.get()));
    Preview()->show();
    Preview()->setFloating(true);
    Preview()->move(150, 120);
    f.Stop();
    f.Start(true);
    QVERIFY(Preview()->isFloating());
    QTRY_VERIFY(Preview()->isVisible());
  }
};

QTEST_MAIN(TPreviewTest)
#include "Preview_test.moc"
