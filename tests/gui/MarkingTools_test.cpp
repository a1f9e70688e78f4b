// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The marking tools driven by mouse events on a document's view: brush clicks and drags,
// both buttons, Space panning mid-stroke, the eraser, the outline, the eyedropper over the
// picture, the checkerboard and outside, the colour replacer and the zoom clicks.
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include "GuiTestUtil.h"
#include "dialogs/hint.h"
#include "document/Brushes.h"
#include "document/CHILDWIN_Tools.h"
#include "document/UndoRedo.h"
#include "platform/Cursors.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// A movement with explicit buttons and modifiers (QTest moves carry no modifiers).
void Move(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton,
                buttons, mods);
  QApplication::sendEvent(w, &e);
}

// -1 when a capture never lands.
int UndoCount(TMDIChild* c) {
  // A capture runs on its own thread and lands through the event queue.
  if (!QTest::qWaitFor([] { return !CaptureBusy(); }, 5000)) return -1;
  return int(c->UndoRedo->UndoList().size());
}

}  // namespace

class TMarkingToolsTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  TMDIChild* doc = nullptr;
  QWidget* vp = nullptr;

  void Tool(QAction* a) {
    a->trigger();
    QVERIFY(a->isChecked());
  }
  TShapeBrush& Brush() { return *f.main->CurrentBrush; }
  // What a brush line chain of the current brush paints on empty marks.
  TBitmap32 Expected(std::initializer_list<QPoint> chain, TColor32 color) {
    TBitmap32 e(doc->Marks().Width(), doc->Marks().Height(), NoMarkColor);
    TShapeBrush b;
    b.Shape = Brush().Shape;
    b.SetSize(Brush().Size);
    QPoint last = *chain.begin();
    for (const QPoint& p : chain) {
      b.Line(last.x(), last.y(), p.x(), p.y(), e, color);
      last = p;
    }
    return e;
  }

 private slots:
  void init() {
    f.Start();
    doc = f.Open(QStringLiteral("a.png"), 80, 60);
    vp = doc->ImgView->viewport();
    f.main->toCircle->trigger();
    f.main->edtBrushSize->setText(QStringLiteral("5"));
    QCOMPARE(Brush().Size, 5);
    f.main->SetForegroundColor(kRed);
    f.main->SetBackgroundColor(kBlue);
    Tool(f.main->Freehand);
  }
  void cleanup() {
    // A failed check must not leave Space held for the next test.
    if (SpaceKeyDown()) QTest::keyRelease(f.main.get(), Qt::Key_Space);
    f.Stop();
  }

  void clickPaintsOneDabWithOneUndoStep() {
    QVERIFY(!doc->Modified);
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 20));
    QVERIFY(doc->Marks().SamePixels(Expected({{20, 20}}, kRed)));
    QCOMPARE(UndoCount(doc), 1);
    QVERIFY(doc->Modified);
    // One 5 × 5 disc: nothing outside the square, its centre painted.
    int painted = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        if (doc->Marks().Pixel(x, y) != NoMarkColor) {
          ++painted;
          QVERIFY(std::abs(x - 20) <= 2 && std::abs(y - 20) <= 2);
        }
    QVERIFY(painted > 9 && painted <= 25);
  }

  void dragPaintsAChainAndButtonsDecideTheColour() {
    // A left drag: Bresenham segments between successive points.
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 10, 10));
    Move(vp, ViewPoint(doc, 30, 14), Qt::LeftButton);
    Move(vp, ViewPoint(doc, 34, 40), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 34, 40));
    QVERIFY(doc->Marks().SamePixels(Expected({{10, 10}, {30, 14}, {34, 40}}, kRed)));
    QCOMPARE(UndoCount(doc), 1);

    // Right alone paints the background colour; left and right together the foreground.
    doc->Marks().Clear(NoMarkColor);
    QTest::mousePress(vp, Qt::RightButton, {}, ViewPoint(doc, 60, 10));
    QCOMPARE(doc->Marks().Pixel(60, 10), kBlue);
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 60, 30));
    Move(vp, ViewPoint(doc, 60, 50), Qt::LeftButton | Qt::RightButton);
    QCOMPARE(doc->Marks().Pixel(60, 40), kRed);
    // Releasing either button ends the stroke of both.
    QTest::mouseRelease(vp, Qt::RightButton, {}, ViewPoint(doc, 60, 50));
    QVERIFY(!doc->LeftDown && !doc->RightDown);
    Move(vp, ViewPoint(doc, 70, 50), Qt::LeftButton);
    QCOMPARE(doc->Marks().Pixel(66, 50), NoMarkColor);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 70, 50));
  }

  void quickStrokesKeepOneUndoStepEachAndUndoTakesBackTheNewest() {
    const TBitmap32 big = TestPicture(2000, 1500);
    doc->LoadPicture(&big, nullptr);
    QCoreApplication::processEvents();
    // Five clicks in quick succession, none of whose captures has come back yet.
    std::vector<TBitmap32> after;
    for (int i = 0; i < 5; ++i) {
      QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 20 + 15 * i, 20));
      QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 20 + 15 * i, 20));
      after.emplace_back(doc->Marks());
    }
    QCOMPARE(UndoCount(doc), 5);
    // Each keeps the square its dab covered.
    const TBitmap32Stream& newest = *doc->UndoRedo->UndoList().front();
    QVERIFY(newest.Partial);
    QCOMPARE(newest.Area, (TRect{80 - 2, 18, 80 + 3, 23}));

    // An Undo pressed while the last stroke's capture is on its way takes back that stroke,
    // and the capture coming in later leaves Redo as it was.
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 40, 60));
    Move(vp, ViewPoint(doc, 90, 70), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 90, 70));
    const TBitmap32 sixth(doc->Marks());
    f.main->EditUndo->trigger();
    QVERIFY(doc->Marks().SamePixels(after[4]));
    QTest::qWait(100);
    QCOMPARE(UndoCount(doc), 5);
    QVERIFY(f.main->EditRedo->isEnabled());
    f.main->EditRedo->trigger();
    QVERIFY(doc->Marks().SamePixels(sixth));

    // Undo in the middle of a drag ends the stroke and takes it back; the rest of the drag
    // paints nothing.
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 30, 100));
    Move(vp, ViewPoint(doc, 60, 100), Qt::LeftButton);
    f.main->EditUndo->trigger();
    QVERIFY(doc->Marks().SamePixels(sixth));
    Move(vp, ViewPoint(doc, 90, 100), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 90, 100));
    QVERIFY(doc->Marks().SamePixels(sixth));

    for (int i = 0; i < 6; ++i) f.main->EditUndo->trigger();
    QVERIFY(doc->Marks().SamePixels(TBitmap32(2000, 1500)));
    QVERIFY(!f.main->EditUndo->isEnabled());
  }

  void theClickThatActivatesADocumentOnlyActivatesIt() {
    TMDIChild* other = f.Open(QStringLiteral("b.png"), 80, 60);
    doc->move(0, 0);
    other->move(doc->width() + 10, 0);
    QCoreApplication::processEvents();
    QCOMPARE(f.main->ActiveChild(), other);
    for (QAction* tool : {f.main->Freehand, f.main->Eyedrop}) {
      Tool(tool);
      TMDIChild* inactive = f.main->ActiveChild() == doc ? other : doc;
      QWidget* surface = inactive->ImgView->viewport();
      QTest::mouseClick(surface, Qt::LeftButton, {}, ViewPoint(inactive, 20, 20));
      QCOMPARE(f.main->ActiveChild(), inactive);
      QCOMPARE(inactive->Marks().Pixel(20, 20), NoMarkColor);
      QCOMPARE(f.main->ForegroundColor, kRed);
      QCOMPARE(UndoCount(inactive), 0);
      QVERIFY(!inactive->Modified);
    }
    // Once active, a click acts.
    Tool(f.main->Freehand);
    TMDIChild* active = f.main->ActiveChild();
    QTest::mouseClick(active->ImgView->viewport(), Qt::LeftButton, {}, ViewPoint(active, 20, 20));
    QCOMPARE(active->Marks().Pixel(20, 20), kRed);
    QCOMPARE(UndoCount(active), 1);
  }

  void spaceCountsWhereverTheFocusIs() {
    // Space pressed in the brush-size box before the pointer has moved over the picture: the
    // picture's cursor turns into the hand, and a left drag pans.
    const TBitmap32 big = TestPicture(1200, 900);
    doc->LoadPicture(&big, nullptr);
    QCoreApplication::processEvents();
    f.main->edtBrushSize->setFocus();
    QCOMPARE(vp->cursor().shape(), Qt::CrossCursor);
    QTest::keyPress(f.main->edtBrushSize, Qt::Key_Space);
    QVERIFY(SpaceKeyDown());
    QCOMPARE(vp->cursor().shape(), ToolCursor(crHand).shape());
    QCOMPARE(vp->cursor().hotSpot(), ToolCursor(crHand).hotSpot());
    QScrollBar* h = doc->ImgView->horizontalScrollBar();
    const int before = h->value();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(120, 60));
    Move(vp, QPoint(80, 60), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(80, 60));
    QCOMPARE(h->value(), before + 40);
    QVERIFY(doc->Marks().SamePixels(TBitmap32(1200, 900)));
    QTest::keyRelease(f.main->edtBrushSize, Qt::Key_Space);
    QCOMPARE(vp->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(f.main->edtBrushSize->text(), QStringLiteral("5"));
  }

  void picturesWithAlphaShowAndPickOpaque() {
    // Alpha 0, a half and full: shown, and picked by the eyedropper, as their colours alone.
    TBitmap32 pic(80, 60, 0x00C83214u);
    for (int y = 0; y < 60; ++y)
      for (int x = 40; x < 80; ++x) pic.SetPixel(x, y, x < 60 ? 0x80C83214u : 0xFFC83214u);
    doc->LoadPicture(&pic, nullptr);
    QCoreApplication::processEvents();
    for (int x : {10, 50, 70})
      QCOMPARE(ViewPixel(*doc->ImgView, ViewPoint(doc, x, 30)), 0xFFC83214u);
    Tool(f.main->Eyedrop);
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(doc, 10, 30));
    QCOMPARE(f.main->ForegroundColor, 0xFFC83214u);
    // The picture itself keeps its alpha.
    QCOMPARE(doc->Picture().Pixel(10, 30), 0x00C83214u);
  }

  void spaceDuringAStrokePansAndThenJoinsTheLine() {
    // A picture larger than the view, so that there is room to scroll.
    const TBitmap32 big = TestPicture(2400, 1800);
    doc->LoadPicture(&big, nullptr);
    QCoreApplication::processEvents();
    QScrollBar* h = doc->ImgView->horizontalScrollBar();
    QVERIFY(h->maximum() > 0);
    h->setValue(100);
    doc->ImgView->verticalScrollBar()->setValue(100);

    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, 50));
    const QPoint start = doc->ImgView->ControlToBitmap(QPoint(50, 50));
    Move(vp, QPoint(80, 50), Qt::LeftButton);
    const QPoint lastPainted = doc->ImgView->ControlToBitmap(QPoint(80, 50));
    QCOMPARE(doc->Marks().Pixel(lastPainted.x(), lastPainted.y()), kRed);

    QTest::keyPress(vp, Qt::Key_Space);
    QVERIFY(SpaceKeyDown());
    Move(vp, QPoint(60, 90), Qt::LeftButton);
    // The picture followed the pointer: 20 left, 40 down.
    QCOMPARE(h->value(), 120);
    QCOMPARE(doc->ImgView->verticalScrollBar()->value(), 60);
    QVERIFY(!doc->OutlineLayer->Visible());
    // The pointer stayed over the same picture point, and nothing was painted.
    QCOMPARE(doc->ImgView->ControlToBitmap(QPoint(60, 90)), lastPainted);
    QVERIFY(doc->Marks().SamePixels(Expected({start, lastPainted}, kRed)));

    QTest::keyRelease(vp, Qt::Key_Space);
    QVERIFY(!SpaceKeyDown());
    Move(vp, QPoint(100, 120), Qt::LeftButton);
    const QPoint end = doc->ImgView->ControlToBitmap(QPoint(100, 120));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 120));
    // A straight segment from the last point painted before the pan.
    QVERIFY(doc->Marks().SamePixels(Expected({start, lastPainted, end}, kRed)));

    // With Space held a press records no undo state, and a right drag still paints.
    const int before = UndoCount(doc);
    QVERIFY(before >= 0);
    QTest::keyPress(vp, Qt::Key_Space);
    QTest::mousePress(vp, Qt::RightButton, {}, QPoint(200, 200));
    const QPoint r = doc->ImgView->ControlToBitmap(QPoint(200, 200));
    QCOMPARE(doc->Marks().Pixel(r.x(), r.y()), kBlue);
    QTest::mouseRelease(vp, Qt::RightButton, {}, QPoint(200, 200));
    QTest::keyRelease(vp, Qt::Key_Space);
    QCOMPARE(UndoCount(doc), before);
  }

  void eraserClearsMarksAndOutlineFollowsThePointer() {
    doc->Marks().Clear(kGreen);
    Tool(f.main->Erase);
    Move(vp, ViewPoint(doc, 40, 30), Qt::NoButton);
    QVERIFY(doc->OutlineLayer->Visible());
    const TRect loc = doc->OutlineLayer->Location();
    QCOMPARE(loc.Left, 40 - 5 / 2);
    QCOMPARE(loc.Top, 30 - 5 / 2);
    QCOMPARE(loc.Width(), 5);
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 10, 30));
    QVERIFY(!doc->OutlineLayer->Visible());
    Move(vp, ViewPoint(doc, 70, 30), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 70, 30));
    const TBitmap32 stroke = Expected({{10, 30}, {70, 30}}, kRed);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        QCOMPARE(doc->Marks().Pixel(x, y), stroke.Pixel(x, y) ? NoMarkColor : kGreen);
    QVERIFY(doc->Modified);
    Move(vp, ViewPoint(doc, 41, 31), Qt::NoButton);
    QVERIFY(doc->OutlineLayer->Visible());
  }

  void eyedropperReadsWhatTheViewShows() {
    // A small picture in a larger window: the checkerboard shows around it.
    doc->showNormal();
    doc->resize(400, 300);
    QCoreApplication::processEvents();
    doc->Marks().SetPixel(5, 5, kGreen);
    doc->MarksLayer->Changed();
    Tool(f.main->Eyedrop);
    QVERIFY(doc->ImgView->PictureOrigin().x() > 20);

    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 30, 20));
    QCOMPARE(f.main->ForegroundColor, doc->Picture().Pixel(30, 20) | 0xFF000000u);
    Move(vp, ViewPoint(doc, 5, 5), Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, kGreen);
    // Squares of 8 from the view's corner: grey where column and row are both even.
    Move(vp, QPoint(2, 2), Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, 0xFFB0B0B0u);
    Move(vp, QPoint(10, 2), Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, 0xFFFFFFFFu);
    Move(vp, QPoint(-5, -5), Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, 0x00000000u);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(f.main->BackgroundColor, kBlue);
    QCOMPARE(UndoCount(doc), 1);
    QVERIFY(!doc->Modified);

    // The picked transparent black paints nothing.
    Tool(f.main->Freehand);
    const TBitmap32 before(doc->Marks());
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 30, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 30, 20));
    QVERIFY(doc->Marks().SamePixels(before));
  }

  void eyedropperHintFollowsTheTool() {
    // A tool chosen by key while the pointer rests on the picture: the hint neither stays
    // behind for the new tool nor waits for the pointer to re-enter.
    TColorHint hint;
    Tool(f.main->Eyedrop);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(vp, &enter);
    vp->setAttribute(Qt::WA_UnderMouse);
    QVERIFY(hint.isVisible());
    Tool(f.main->Freehand);
    QVERIFY(!hint.isVisible());
    Tool(f.main->Eyedrop);
    QVERIFY(hint.isVisible());
    vp->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(vp, &leave);
    QVERIFY(!hint.isVisible());
  }

  void colorReplacer_data() {
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("onMark");
    QTest::addColumn<TColor32>("clicked");
    QTest::addColumn<int>("undoSteps");
    QTest::newRow("no mark") << false << false << kGreen << 0;
    QTest::newRow("same colour") << false << true << kRed << 1;
    QTest::newRow("connected only") << false << true << kGreen << 1;
    QTest::newRow("ctrl everywhere") << true << true << kGreen << 1;
  }
  void colorReplacer() {
    QFETCH(bool, ctrl);
    QFETCH(bool, onMark);
    QFETCH(TColor32, clicked);
    QFETCH(int, undoSteps);
    TBitmap32& m = doc->Marks();
    // Two green squares meeting only at a corner, a separate green one, a green one that
    // differs in alpha only, and a red square.
    auto square = [&](int x0, int y0, int size, TColor32 c) {
      for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) m.SetPixel(x, y, c);
    };
    square(10, 10, 5, kGreen);
    square(15, 15, 5, kGreen);
    square(40, 10, 5, kGreen);
    square(40, 40, 5, 0xFE00FF00u);
    square(60, 40, 5, kRed);
    const TBitmap32 before(m);
    Tool(f.main->ColorReplacer);
    const QPoint at = !onMark ? QPoint(30, 30) : clicked == kRed ? QPoint(62, 42) : QPoint(12, 12);
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QTest::mousePress(vp, Qt::LeftButton, mods, ViewPoint(doc, at.x(), at.y()));
    QTest::mouseRelease(vp, Qt::LeftButton, mods, ViewPoint(doc, at.x(), at.y()));
    QCOMPARE(UndoCount(doc), undoSteps);
    QCOMPARE(doc->Modified, onMark);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const TColor32 was = before.Pixel(x, y);
        const bool firstSquare = x >= 10 && x < 15 && y >= 10 && y < 15;
        const bool changes = onMark && clicked == kGreen && was == kGreen && (ctrl || firstSquare);
        QCOMPARE(m.Pixel(x, y), changes ? kRed : was);
      }
  }

  void colorReplacerDragIsOneUndoStep() {
    TBitmap32& m = doc->Marks();
    m.SetPixel(10, 10, kGreen);
    m.SetPixel(20, 10, kBlue);
    Tool(f.main->ColorReplacer);
    // The press lands on no mark; the drag recolours both marks it passes.
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 5, 10));
    Move(vp, ViewPoint(doc, 10, 10), Qt::LeftButton);
    Move(vp, ViewPoint(doc, 20, 10), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 10));
    QCOMPARE(m.Pixel(10, 10), kRed);
    QCOMPARE(m.Pixel(20, 10), kRed);
    QCOMPARE(UndoCount(doc), 1);
    f.main->EditUndo->trigger();
    QCOMPARE(doc->Marks().Pixel(10, 10), kGreen);
    QCOMPARE(doc->Marks().Pixel(20, 10), kBlue);
  }

  void zoomClicks() {
    Tool(f.main->Zoom);
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(doc, 40, 30));
    QCOMPARE(doc->ZoomIndex, ZoomIndexOne + 1);
    QTest::mouseClick(vp, Qt::RightButton, {}, ViewPoint(doc, 40, 30));
    QCOMPARE(doc->ZoomIndex, ZoomIndexOne);
    QTest::mouseClick(vp, Qt::MiddleButton, {}, ViewPoint(doc, 40, 30));
    QCOMPARE(doc->ZoomIndex, ZoomIndexOne);
    // A left drag with Space held pans; the release still zooms in.
    QTest::keyPress(vp, Qt::Key_Space);
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 40, 30));
    Move(vp, ViewPoint(doc, 30, 20), Qt::LeftButton);
    QTest::keyRelease(vp, Qt::Key_Space);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 30, 20));
    QCOMPARE(doc->ZoomIndex, ZoomIndexOne + 1);

    // At the highest step a click only centres the point it was made at.
    const TBitmap32 big = TestPicture(400, 300);
    doc->LoadPicture(&big, nullptr);
    doc->SetZoom(30.0f);
    QCoreApplication::processEvents();
    doc->ImgView->horizontalScrollBar()->setValue(3000);
    doc->ImgView->verticalScrollBar()->setValue(3000);
    const QPoint target = doc->ImgView->ControlToBitmap(QPoint(30, 30));
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(doc->ZoomIndex, 25);
    const QPoint centre = doc->ImgView->ControlToBitmap(QPoint(vp->width() / 2, vp->height() / 2));
    QVERIFY(std::abs(centre.x() - target.x()) <= 1 && std::abs(centre.y() - target.y()) <= 1);
    QVERIFY(!doc->Modified);
  }
};

QTEST_MAIN(TMarkingToolsTest)
#include "MarkingTools_test.moc"
