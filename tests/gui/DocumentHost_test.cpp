// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The seam between a document window and its host: a document served by a fake host uses
// only what the host offers and tells it of its changes; in the main window only the
// active document's history and zoom reach Undo, Redo and the zoom box.
#include <QComboBox>
#include <QMdiArea>
#include <QPixmap>
#include <atomic>
#include <vector>

#include "GuiTestUtil.h"
#include "document/Brushes.h"
#include "document/DocumentHost.h"
#include "document/UndoRedo.h"

namespace {

constexpr TColor32 kFore = 0xFF2040E0u, kBack = 0xFFE04020u;

class TFakeHost final : public TDocumentHost {
 public:
  TTool tool = ToolFreehand;
  mutable TShapeBrush brush;
  qint64 undoLimit = DefaultUndoMaxSize;
  bool confirmClose = true;
  QString saveName;
  int historyNotices = 0, pressNotices = 0;
  // Counted on the capture's thread.
  mutable std::atomic<int> posts = 0;
  std::vector<int> zoomNotices;  // the document's ZoomIndex at each notice
  QPoint infoAt{-2, -2};

  TTool ActiveTool() const override { return tool; }
  TShapeBrush* Brush() const override { return &brush; }
  TColor32 Foreground() const override { return kFore; }
  TColor32 Background() const override { return kBack; }
  void SetForegroundColor(TColor32) override {}
  void SetBackgroundColor(TColor32) override {}
  void ShowImageInfo(int x, int y, const TBitmap32&) override { infoAt = {x, y}; }
  void ShowColorHint(bool) override {}
  void ShowColorHintAt(const QPoint&, TColor32) override {}
  QSize FreeArea() const override { return {400, 300}; }
  QIcon DocumentIcon() const override {
    QPixmap p(16, 16);
    p.fill(Qt::green);
    return QIcon(p);
  }
  void ProposeSaveName(const QString& name) override { saveName = name; }
  bool SaveDocument(TMDIChild*) override { return false; }
  bool ConfirmClose() const override { return confirmClose; }
  bool UndoCompression() const override { return false; }
  qint64 MaxUndoMem() const override { return undoLimit; }
  TPostToUiThread MainThreadPost() const override {
    return [this](std::function<void()> call) {
      ++posts;
      QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
  }
  void HistoryChanged(TMDIChild&) override { ++historyNotices; }
  void ZoomChanged(TMDIChild& doc) override { zoomNotices.push_back(doc.ZoomIndex); }
  void DocumentPressed(TMDIChild&) override { ++pressNotices; }
};

}  // namespace

class TDocumentHostTest : public QObject {
  Q_OBJECT

 private slots:
  void aDocumentUsesOnlyItsHost() {
    TFakeHost host;
    host.brush.SetSize(3);
    QMdiArea area;
    area.resize(500, 400);
    auto* c = new TMDIChild(&host);
    area.addSubWindow(c);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(c->windowIcon().pixmap(16).toImage().pixel(4, 4), QColor(Qt::green).rgb());

    c->SetFileName("/tmp/x/a.b.png");
    QCOMPARE(host.saveName, QStringLiteral("/tmp/x/a.b"));
    const TBitmap32 pic = TestPicture(40, 30);
    c->LoadPicture(&pic, nullptr);
    QCOMPARE(host.infoAt, QPoint(-1, -1));
    QVERIFY(!host.zoomNotices.empty());
    QCOMPARE(host.zoomNotices.back(), ZoomIndexOne);
    c->ZoomIn();
    QCOMPARE(host.zoomNotices.back(), ZoomIndexOne + 1);
    c->ZoomOut();

    // The history reads the host's limit at every record and is told of both steps: the
    // record itself and the capture's landing, handed back through the host's poster.
    host.undoLimit = 0;
    c->RecordUndo();
    QCOMPARE(host.historyNotices, 1);
    QTRY_VERIFY(!CaptureBusy());
    QCOMPARE(host.historyNotices, 2);
    QCOMPARE(host.posts, 1);
    QVERIFY(!c->UndoRedo->CanUndo());
    host.undoLimit = DefaultUndoMaxSize;

    // A press paints with the host's brush and colours, records a state and tells the host.
    QWidget* vp = c->ImgView->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(c, 10, 10));
    QCOMPARE(c->Marks().Pixel(10, 10), kFore);
    QCOMPARE(c->Marks().Pixel(10, 12), NoMarkColor);  // a dab of 3
    QTest::mouseClick(vp, Qt::RightButton, {}, ViewPoint(c, 30, 20));
    QCOMPARE(c->Marks().Pixel(30, 20), kBack);
    QCOMPARE(host.pressNotices, 2);
    QTRY_VERIFY(!CaptureBusy());
    QVERIFY(c->UndoRedo->CanUndo());
    QVERIFY(c->Modified);

    // The host's tool rules: the eraser clears, the hand paints nothing.
    host.tool = TDocumentHost::ToolErase;
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(c, 10, 10));
    QCOMPARE(c->Marks().Pixel(10, 10), NoMarkColor);
    host.tool = TDocumentHost::ToolHand;
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(c, 20, 20));
    QCOMPARE(c->Marks().Pixel(20, 20), NoMarkColor);
    QTRY_VERIFY(!CaptureBusy());

    // The host's confirm-close setting: off, a modified document closes without a box.
    host.confirmClose = false;
    QPointer<TMDIChild> gone = c;
    QVERIFY(c->close());
    QTRY_VERIFY(!gone);
  }

  void onlyTheActiveDocumentSpeaksForUndoAndZoom() {
    TMainFixture f;
    f.Start();
    TMDIChild* a = f.Open("a.png", 30, 20);
    a->RecordUndo();
    QTRY_VERIFY(!CaptureBusy());
    QVERIFY(f.main->EditUndo->isEnabled());
    TMDIChild* b = f.Open("b.png", 30, 20);
    QCOMPARE(f.main->ActiveChild(), b);
    QVERIFY(!f.main->EditUndo->isEnabled() && !f.main->EditRedo->isEnabled());

    // A's history changes while B is active: Undo and Redo keep B's state, both when a
    // records and when its capture lands.
    a->RecordUndo();
    QVERIFY(!f.main->EditUndo->isEnabled());
    QTRY_VERIFY(!CaptureBusy());
    QCoreApplication::processEvents();
    QVERIFY(!f.main->EditUndo->isEnabled() && !f.main->EditRedo->isEnabled());
    a->UndoMarks();
    QVERIFY(!f.main->EditUndo->isEnabled() && !f.main->EditRedo->isEnabled());
    // Nor does its zoom move the zoom box.
    a->ZoomIn();
    a->ZoomIn();
    QCOMPARE(f.main->cbZoom->currentIndex(), b->ZoomIndex);

    // Back to a: its history and zoom show.
    f.main->MDIArea->setActiveSubWindow(a);
    QCOMPARE(f.main->ActiveChild(), a);
    QVERIFY(f.main->EditUndo->isEnabled() && f.main->EditRedo->isEnabled());
    QCOMPARE(f.main->cbZoom->currentIndex(), a->ZoomIndex);
    f.Stop();
  }
};

QTEST_MAIN(TDocumentHostTest)
#include "DocumentHost_test.moc"
