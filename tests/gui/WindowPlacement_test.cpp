// Where document windows open and what the status bar's image panel shows: a new window
// lies inside the document area, Fit to picture brings a stray one back, the panel stays
// inside the status bar at any width and describes the active document.
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QStatusBar>

#include "GuiTestUtil.h"

class TWindowPlacementTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  QRect Area() const { return QRect(QPoint(0, 0), f.main->FreeArea()); }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void newWindowsOpenWholeInsideTheArea() {
    f.main->resize(1000, 760);
    QCoreApplication::processEvents();
    // Enough windows that the area's own placement reaches its edges.
    for (int i = 0; i < 8; ++i) {
      TMDIChild* c = f.Open(QStringLiteral("p%1.png").arg(i), 420, 300);
      QCoreApplication::processEvents();
      QVERIFY2(Area().contains(c->geometry()), qPrintable(QStringLiteral("window %1").arg(i)));
      // Room for the picture: its own size at 100 %, no scroll bars.
      QCOMPARE(c->ImgView->size(), QSize(420, 300));
      QCOMPARE(c->ZoomIndex, ZoomIndexOne);
    }
    // Larger than the area: as large as the area, with scroll bars.
    TMDIChild* big = f.Open(QStringLiteral("big.png"), 3000, 2000);
    QCoreApplication::processEvents();
    QVERIFY(Area().contains(big->geometry()));
    QCOMPARE(big->geometry().size(), Area().size());
    QCOMPARE(big->ZoomIndex, ZoomIndexOne);
    QVERIFY(big->ImgView->horizontalScrollBar()->maximum() > 0);
  }

  void fitToPictureBringsAStrayWindowInside() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 300, 200);
    for (QPoint at : {QPoint(Area().width() - 40, 30), QPoint(20, Area().height() - 30),
                      QPoint(Area().width() + 50, Area().height() + 50)}) {
      c->move(at);
      f.main->WindowFitToImage->trigger();
      QVERIFY(Area().contains(c->geometry()));
      QCOMPARE(c->ImgView->size(), QSize(300, 200));
    }
  }

  void imagePanelStaysInsideTheStatusBar() {
    QStatusBar* bar = f.main->statusBar();
    const QLabel* first = f.main->StatusPanels[0];
    const QLabel* info = f.main->StatusPanels[2];
    f.Open(QStringLiteral("a.png"), 64, 48);
    for (int width : {1000, 1400, 760, 1200}) {
      f.main->resize(width, 700);
      QTest::qWait(20);
      QVERIFY(info->isVisible());
      QVERIFY2(bar->rect().contains(info->geometry()), qPrintable(QString::number(width)));
      QVERIFY(info->geometry().left() >= first->geometry().right());
    }
    f.main->showMaximized();
    QTest::qWait(50);
    QVERIFY(bar->rect().contains(info->geometry()));
    f.main->showNormal();
  }

  void imagePanelDescribesTheActiveDocument() {
    const QLabel* info = f.main->StatusPanels[2];
    TMDIChild* a = f.Open(QStringLiteral("a.png"), 64, 48);
    TMDIChild* b = f.Open(QStringLiteral("b.png"), 100, 80);
    QCOMPARE(f.main->ActiveChild(), b);
    QCOMPARE(info->text(), QStringLiteral("Image: 100 x 80"));
    // The pointer leaving the inactive window, or moving over it, speaks for the active one.
    a->ImgViewMouseLeave();
    QCOMPARE(info->text(), QStringLiteral("Image: 100 x 80"));
    f.main->ShowImageInfo(5, 6, a->Picture());
    QCOMPARE(info->text(), QStringLiteral("Image: 100 x 80"));
    f.main->ShowImageInfo(5, 6, b->Picture());
    QCOMPARE(info->text(), QStringLiteral("(x:5 y:6) - Image: 100 x 80"));
    for (QAction* arrange :
         {f.main->WindowTileHorizontal1, f.main->WindowTileVertical1, f.main->WindowCascade1}) {
      arrange->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(info->text(), QStringLiteral("Image: %1 x %2")
                                 .arg(f.main->ActiveChild()->Picture().Width())
                                 .arg(f.main->ActiveChild()->Picture().Height()));
    }
    f.main->MDIArea->setActiveSubWindow(a);
    QCOMPARE(info->text(), QStringLiteral("Image: 64 x 48"));
  }
};

QTEST_MAIN(TWindowPlacementTest)
#include "WindowPlacement_test.moc"
