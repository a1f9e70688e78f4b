// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The marking tools as units: the table and its lookups, what the main window takes from
// it (commands, panels, cursors), the stroke notices a host hears in order, and a tool added
// through the table alone, served by a fake host and by the main window.
#include <QActionGroup>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "document/Brushes.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"
#include "document/UndoRedo.h"

namespace {

constexpr TColor32 kFore = 0xFF2040E0u, kBack = 0xFFE04020u;

// A host that logs what the document tells it, in order.
class TLogHost final : public TDocumentHost {
 public:
  int tool = ToolFreehand;
  mutable TShapeBrush brush;
  std::vector<std::string> log;

  TTool ActiveTool() const override { return TTool(tool); }
  TShapeBrush* Brush() const override { return &brush; }
  TColor32 Foreground() const override { return kFore; }
  TColor32 Background() const override { return kBack; }
  void SetForegroundColor(TColor32) override {}
  void SetBackgroundColor(TColor32) override {}
  void ShowImageInfo(int, int, const TBitmap32&) override {}
  void ShowColorHint(bool) override {}
  void ShowColorHintAt(const QPoint&, TColor32) override {}
  QSize FreeArea() const override { return {400, 300}; }
  QIcon DocumentIcon() const override { return {}; }
  void ProposeSaveName(const QString&) override {}
  bool SaveDocument(TMDIChild*) override { return false; }
  bool ConfirmClose() const override { return false; }
  bool UndoCompression() const override { return false; }
  qint64 MaxUndoMem() const override { return DefaultUndoMaxSize; }
  TPostToUiThread MainThreadPost() const override {
    return [](std::function<void()> call) {
      QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
  }
  void HistoryChanged(TMDIChild&) override {}
  void ZoomChanged(TMDIChild&) override {}
  void DocumentPressed(TMDIChild&) override {}
  void MarksChanged(TMDIChild&, const TRect&) override { Note("marks"); }
  void StrokeOpened(TMDIChild& doc) override {
    Note("open");
    open = doc.StrokeOpen();
  }
  void StrokeClosed(TMDIChild& doc) override {
    Note("close");
    open = doc.StrokeOpen();
  }
  bool open = false;  // as the document said at the last notice

  // The log without repeats of one entry in a row: a drag's pieces count once.
  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (out.empty() || out.back() != s) out.push_back(s);
    return out;
  }

 private:
  void Note(const char* what) { log.emplace_back(what); }
};

// A tool that exists only here: a press stamps one mark pixel in the foreground colour, a
// movement with a button down one more, and it logs its three calls.
class TStampTool final : public TMarkingTool {
 public:
  static constexpr int kId = 100;
  mutable std::vector<std::string> calls;
  int Id() const override { return kId; }
  const char* Command() const override { return "TestStamp"; }
  QCursor Cursor() const override { return QCursor(Qt::PointingHandCursor); }
  unsigned Panels() const override { return PanelZoom | PanelHand; }
  TToolUndo UndoKind() const override { return TToolUndo::None; }
  void Press(TMDIChild& doc, const TToolEvent& e) const override {
    calls.push_back("press");
    doc.Marks().SetPixelS(e.Bitmap.x(), e.Bitmap.y(), doc.Host()->Foreground());
  }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    if (!doc.LeftDown && !doc.RightDown) return;
    calls.push_back("move");
    doc.Marks().SetPixelS(e.Bitmap.x() + 1, e.Bitmap.y(), doc.Host()->Background());
    doc.MarksLayer->Changed();
  }
  void Release(TMDIChild&, const TToolEvent& e) const override {
    calls.push_back(e.Button == Qt::LeftButton ? "release left" : "release other");
  }
};

void Move(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

using TSteps = std::vector<std::string>;

}  // namespace

class TToolsTest : public QObject {
  Q_OBJECT
  TLogHost host;
  QMdiArea area;
  TMDIChild* doc = nullptr;
  QWidget* vp = nullptr;

  void Clear() {
    host.log.clear();
    doc->Marks().Clear(NoMarkColor);
  }

 private slots:
  void initTestCase() {
    host.brush.SetSize(3);
    area.resize(500, 400);
    doc = new TMDIChild(&host);
    area.addSubWindow(doc);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const TBitmap32 pic = TestPicture(40, 30);
    doc->LoadPicture(&pic, nullptr);
    vp = doc->ImgView->viewport();
  }

  void theTableNamesEachToolOnce() {
    std::set<int> ids;
    std::set<std::string> commands;
    for (const TMarkingTool* t : MarkingTools()) {
      QVERIFY(ids.insert(t->Id()).second);
      QVERIFY(commands.insert(t->Command()).second);
      QCOMPARE(FindTool(t->Id()), t);
      QCOMPARE(FindToolByCommand(QString::fromLatin1(t->Command())), t);
    }
    for (int builtIn :
         {TDocumentHost::ToolFreehand, TDocumentHost::ToolZoom, TDocumentHost::ToolHand,
          TDocumentHost::ToolErase, TDocumentHost::ToolEyedrop, TDocumentHost::ToolColorReplacer})
      QVERIFY(ids.count(builtIn));
    QVERIFY(!FindTool(-1));
    QVERIFY(!FindToolByCommand(QStringLiteral("Process")));
    // A number that is taken stays with its tool.
    struct TClash final : TMarkingTool {
      int Id() const override { return TDocumentHost::ToolHand; }
      const char* Command() const override { return "Clash"; }
      void Move(TMDIChild&, const TToolEvent&) const override {}
    } taken;
    QVERIFY(!AddMarkingTool(&taken));
    QVERIFY(!AddMarkingTool(nullptr));
    QVERIFY(FindTool(TDocumentHost::ToolHand) != &taken);
  }

  void theMainWindowTakesItsToolsFromTheTable() {
    TMainFixture f;
    f.Start();
    f.Open("a.png");
    // Menu, bar and group list the table's commands in the table's order.
    QStringList table;
    for (const TMarkingTool* t : MarkingTools()) table << QString::fromLatin1(t->Command());
    auto names = [](const QList<QAction*>& actions) {
      QStringList out;
      for (QAction* a : actions)
        // Process and the view's checks follow the tools on the bar.
        if (!a->isSeparator() && a->objectName() != QLatin1String("Process") &&
            a->objectName() != QLatin1String("ShowColour") &&
            a->objectName() != QLatin1String("CompareView"))
          out << a->objectName();
      return out;
    };
    QCOMPARE(names(f.main->tlbTools->actions()), table);
    auto* menu = f.main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuTools"));
    QVERIFY(menu);
    QCOMPARE(names(menu->actions()), table);
    // Each tool's command shows exactly its panels and puts its cursor on the documents.
    for (const TMarkingTool* t : MarkingTools()) {
      QAction* a = f.main->findChild<QAction*>(QString::fromLatin1(t->Command()));
      QVERIFY2(a && a->actionGroup() == f.main->ToolGroup, t->Command());
      a->trigger();
      QCOMPARE(f.main->CurrentTool, t->Id());
      for (std::size_t i = 0; i < f.main->ToolOptionItems.size(); ++i)
        QCOMPARE(f.main->ToolOptionItems[i]->isVisible(),
                 (t->Panels() & f.main->ToolOptionPanels[i]) != 0);
      const QCursor shown = f.main->ActiveChild()->ImgView->viewport()->cursor();
      QCOMPARE(shown.shape(), t->Cursor().shape());
    }
    f.Stop();
  }

  // Every press opens one stroke and it closes once, after the marks it changed.
  void strokeNoticesReachTheHostInOrder() {
    host.tool = TDocumentHost::ToolFreehand;
    Clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 5, 5));
    QVERIFY(doc->StrokeOpen() && host.open);
    Move(vp, ViewPoint(doc, 15, 5), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 15, 5));
    QVERIFY(!doc->StrokeOpen() && !host.open);
    QCOMPARE(host.Steps(), (TSteps{"open", "marks", "close"}));

    // Both buttons: the second press opens nothing more; the first release closes it, and
    // the second one tells nothing.
    Clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 5, 10));
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, ViewPoint(doc, 6, 10));
    QTest::mouseRelease(vp, Qt::RightButton, {}, ViewPoint(doc, 6, 10));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 6, 10));
    QCOMPARE(host.Steps(), (TSteps{"open", "marks", "close"}));

    // A release that went elsewhere: the next movement without buttons closes the stroke.
    Clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 5, 20));
    Move(vp, ViewPoint(doc, 8, 20), Qt::NoButton);
    QCOMPARE(host.Steps(), (TSteps{"open", "marks", "close"}));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 8, 20));
    QCOMPARE(host.Steps(), (TSteps{"open", "marks", "close"}));

    // An undo during a stroke ends it.
    Clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 20));
    doc->UndoMarks();
    QCOMPARE(std::count(host.log.begin(), host.log.end(), "close"), 1);
    QVERIFY(!doc->StrokeOpen());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 20));
    QCOMPARE(std::count(host.log.begin(), host.log.end(), "close"), 1);

    // A tool that changes nothing still holds a stroke open while its button is down.
    host.tool = TDocumentHost::ToolHand;
    Clear();
    QTest::mouseClick(vp, Qt::LeftButton, {}, ViewPoint(doc, 10, 10));
    QCOMPARE(host.Steps(), (TSteps{"open", "close"}));
    QTRY_VERIFY(!CaptureBusy());
  }

  // A tool that is one class and one row: the document runs it, the main window chooses it
  // by its command, and nothing else needed changing.
  void aToolAddedThroughTheTable() {
    TStampTool stamp;
    QVERIFY(AddMarkingTool(&stamp));
    QCOMPARE(FindTool(TStampTool::kId), &stamp);
    QCOMPARE(MarkingTools().back(), &stamp);

    host.tool = TStampTool::kId;
    doc->SetToolCursor();
    QCOMPARE(vp->cursor().shape(), Qt::PointingHandCursor);
    Clear();
    const int undo = int(doc->UndoRedo->UndoList().size());
    QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(doc, 10, 10));
    Move(vp, ViewPoint(doc, 20, 12), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ViewPoint(doc, 20, 12));
    QCOMPARE(stamp.calls, (TSteps{"press", "move", "move", "release left"}));
    QCOMPARE(doc->Marks().Pixel(10, 10), kFore);
    QCOMPARE(doc->Marks().Pixel(11, 10), kBack);
    QCOMPARE(doc->Marks().Pixel(21, 12), kBack);
    QCOMPARE(host.Steps(), (TSteps{"open", "marks", "close"}));
    // Its undo kind is none: the press kept no state.
    QTRY_VERIFY(!CaptureBusy());
    QCOMPARE(int(doc->UndoRedo->UndoList().size()), undo);

    // The main window: a checkable command of that name in the tool group is all it needs.
    TMainFixture f;
    f.Start();
    f.Open("b.png");
    auto* a = new QAction(QStringLiteral("Stamp"), f.main.get());
    a->setObjectName(QStringLiteral("TestStamp"));
    a->setCheckable(true);
    f.main->ToolGroup->addAction(a);
    connect(a, &QAction::triggered, f.main.get(), &TMainForm::ZoomExecute);
    a->trigger();
    QCOMPARE(f.main->CurrentTool, TStampTool::kId);
    QVERIFY(f.main->ToolActions().contains(a));
    for (std::size_t i = 0; i < f.main->ToolOptionItems.size(); ++i)
      QCOMPARE(
          f.main->ToolOptionItems[i]->isVisible(),
          f.main->ToolOptionPanels[i] == PanelZoom || f.main->ToolOptionPanels[i] == PanelHand);
    QCOMPARE(f.main->ActiveChild()->ImgView->viewport()->cursor().shape(), Qt::PointingHandCursor);
    f.main->Freehand->trigger();
    f.Stop();

    RemoveMarkingTool(&stamp);
    QVERIFY(!FindTool(TStampTool::kId));
    host.tool = TDocumentHost::ToolFreehand;
  }

  void cleanupTestCase() {
    doc->SetModified(false);
    doc->SetHost(nullptr);
  }
};

QTEST_MAIN(TToolsTest)
#include "Tools_test.moc"
