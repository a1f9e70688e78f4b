// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Where document windows open and what the status bar's image panel shows: a new window
// lies inside the document area (one opened maximised is fitted when first restored), Fit
// to picture brings a stray one back, the panel stays inside the status bar at any width
// and describes the active document; the Window menu lists the documents, and the area
// scrolls to a window that lies outside it.
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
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

  void aWindowOpenedMaximisedRestoresToItsPicture() {
    f.main->resize(1000, 760);
    TMDIChild* first = f.Open(QStringLiteral("a.png"), 300, 200);
    first->showMaximized();
    QCoreApplication::processEvents();
    // A window that opens while another is maximised opens maximised too, and is fitted
    // when it is first restored: no scroll bars at 100 %, whole inside the area.
    TMDIChild* c = f.Open(QStringLiteral("b.png"), 420, 300);
    QCoreApplication::processEvents();
    QVERIFY(c->isMaximized());
    c->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(c->ImgView->size(), QSize(420, 300));
    QVERIFY(Area().contains(c->geometry()));
    // Once fitted it keeps the size the user gives it, maximised and restored again.
    c->resize(200, 150);
    c->showMaximized();
    QCoreApplication::processEvents();
    c->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(c->size(), QSize(200, 150));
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

  void windowMenuListsTheDocumentsTheActiveOneChecked() {
    QMenu* menu = f.main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    QVERIFY(menu);
    const int fixed = int(menu->actions().size());
    // The documents shown now, as "caption" or "caption (checked)".
    const auto listed = [&] {
      emit menu->aboutToShow();
      QStringList out;
      const QList<QAction*> all = menu->actions();
      for (QAction* a : all.mid(fixed)) {
        if (a->isSeparator()) continue;
        out << a->text() + (a->isChecked() ? QStringLiteral(" (checked)") : QString());
      }
      return out;
    };
    QCOMPARE(listed(), QStringList());
    QCOMPARE(menu->actions().size(), fixed);
    TMDIChild* a = f.Open(QStringLiteral("a.png"));
    TMDIChild* tom = f.Open(QStringLiteral("Tom & Jerry.png"));
    tom->SetModified(true);
    TMDIChild* result = f.Open(QStringLiteral("Result3"));
    QCOMPARE(listed(), QStringList({"&1 a.png", "&2 Tom && Jerry.png*", "&3 Result3 (checked)"}));
    // Shown again, the list is made anew, not added to.
    QCOMPARE(listed().size(), 3);
    QCOMPARE(menu->actions().size(), fixed + 4);
    // Choosing an entry activates its document, also from under a maximised one and when it
    // is minimised.
    a->showMinimized();
    result->showMaximized();
    QCoreApplication::processEvents();
    for (auto [index, doc] : {std::pair{0, a}, std::pair{1, tom}, std::pair{2, result}}) {
      listed();
      menu->actions().mid(fixed + 1).at(index)->trigger();
      QCOMPARE(f.main->ActiveChild(), doc);
      QVERIFY(!doc->isMinimized());
      QVERIFY(listed().at(index).endsWith(QStringLiteral(" (checked)")));
    }
    // Ten and more: the tenth has no accelerator.
    for (int i = 4; i <= 10; ++i) f.Open(QStringLiteral("p%1.png").arg(i));
    QCOMPARE(listed().at(9), QStringLiteral("10 p10.png (checked)"));
    for (TMDIChild* c : f.main->Children()) {
      c->SetModified(false);
      c->close();
    }
    QTRY_VERIFY(f.main->Children().isEmpty());
    QCOMPARE(listed(), QStringList());
    QCOMPARE(menu->actions().size(), fixed);
  }

  void aWindowOutsideTheAreaCanBeScrolledTo() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 200, 150);
    QScrollBar* across = f.main->MDIArea->horizontalScrollBar();
    QScrollBar* down = f.main->MDIArea->verticalScrollBar();
    QCoreApplication::processEvents();
    QVERIFY(!across->isVisible() && !down->isVisible());
    c->move(Area().width() + 100, Area().height() + 60);
    QTRY_VERIFY(across->isVisible() && down->isVisible());
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    QCoreApplication::processEvents();
    // Scrolled to the end, the whole window shows.
    QVERIFY2(Area().contains(c->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                            .arg(c->x())
                                                            .arg(c->y())
                                                            .arg(c->width())
                                                            .arg(c->height())
                                                            .arg(Area().width())
                                                            .arg(Area().height())));
    // Back inside, the scroll bars go.
    f.main->WindowFitToImage->trigger();
    c->move(0, 0);
    QTRY_VERIFY(!across->isVisible() && !down->isVisible());
  }
};

QTEST_MAIN(TWindowPlacementTest)
#include "WindowPlacement_test.moc"
