// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The main window's behaviour: command states with and without a document, tool keys and
// option panels, the zoom box, undo through the commands, the brush from the size box, the
// closing sequence and the bar layout in the settings file. What the commands, menus and
// bars look like is Conformance_test's.
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QShortcut>
#include <QSignalSpy>
#include <QToolBar>
#include <QWidgetAction>

#include "GuiTestUtil.h"
#include "document/Brushes.h"
#include "document/UndoRedo.h"
#include "platform/IniFile.h"
#include "platform/UpDown.h"

class TMainWindowTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  QAction* Act(const char* name) { return f.main->findChild<QAction*>(QString::fromLatin1(name)); }
  // The option item of the panel is shown, and once the bar has laid out, the panel too.
  bool PanelShown(const char* name) {
    QWidget* w = f.main->ttbToolOptions->findChild<QWidget*>(QString::fromLatin1(name));
    for (QAction* a : f.main->ToolOptionItems) {
      auto* wa = qobject_cast<QWidgetAction*>(a);
      if (wa && wa->defaultWidget() == w) {
        QCoreApplication::processEvents();
        return a->isVisible() && w->isVisible();
      }
    }
    return false;
  }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void commandStatesFollowTheActiveDocument() {
    // Without a document only these commands can run (Paste follows the clipboard and is
    // left out; a hidden command counts as disabled in Qt, and the hidden New command keeps
    // its shortcut through one of the window's own).
    const QStringList idle = {"FileNew1",     "FileOpen1",     "FileExit1",     "HelpAbout1",
                              "Options",      "TintavoHelp",   "TintavoHelpFr", "CollapseAll",
                              "ExpandAll",    "AddBackground", "AddForeground", "NewCategory",
                              "EditCategory", "DeleteSelected"};
    auto checkIdle = [&] {
      for (QAction* a : f.main->actions()) {
        if (a->property("category").toString().isEmpty() || a->objectName() == "EditPaste1" ||
            !a->isVisible())
          continue;
        QCOMPARE(std::make_pair(a->objectName(), a->isEnabled()),
                 std::make_pair(a->objectName(), idle.contains(a->objectName())));
      }
      for (QWidget* w :
           std::initializer_list<QWidget*>{f.main->edtBrushSize, f.main->UpDown1, f.main->lblShape,
                                           f.main->cbZoom, f.main->lblZoom, f.main->pnlEyedrop})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
      QCOMPARE(f.main->StatusPanels[2]->text(), QStringLiteral("Image: None"));
      auto* newKey = f.main->findChild<QShortcut*>(QStringLiteral("FileNew1Shortcut"));
      QVERIFY(newKey && newKey->isEnabled());
      QCOMPARE(newKey->key(), QKeySequence(QStringLiteral("Ctrl+N")));
    };
    checkIdle();
    if (QTest::currentTestFailed()) return;

    const char* docCommands[] = {"FileSave1",     "FileSaveAs1", "FileClose1",      "FileImport",
                                 "EditCopy1",     "EditClear",   "CopyStrokes",     "Freehand",
                                 "Zoom",          "Hand",        "Erase",           "Eyedrop",
                                 "ColorReplacer", "Process",     "WindowFitToImage"};
    TMDIChild* c = f.Open("a.png", 64, 48);
    for (const char* n : docCommands) QVERIFY2(Act(n)->isEnabled(), n);
    // Printing to a PDF file needs no printer.
    QVERIFY(Act("FilePrint")->isEnabled());
    QVERIFY(Act("WindowCascade1")->isEnabled());
    QVERIFY(f.main->cbZoom->isEnabled() && f.main->edtBrushSize->isEnabled());
    QCOMPARE(f.main->StatusPanels[2]->text(), QStringLiteral("Image: 64 x 48"));
    f.main->ShowImageInfo(3, 7, c->Picture());
    QCOMPARE(f.main->StatusPanels[2]->text(), QStringLiteral("(x:3 y:7) - Image: 64 x 48"));
    f.main->ShowImageInfo(-1, -1, c->Picture());
    QCOMPARE(f.main->StatusPanels[2]->text(), QStringLiteral("Image: 64 x 48"));

    // The last document closed: back to the state of a fresh start.
    c->close();
    QTRY_VERIFY(f.main->Children().isEmpty());
    QTRY_VERIFY(!Act("FileSave1")->isEnabled());
    checkIdle();
  }

  void toolKeysShowTheirPanels() {
    TMDIChild* c = f.Open("a.png");
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    struct Case {
      Qt::Key key;
      int tool;
      bool brush, zoom, eyedrop, replacer, hand;
      Qt::CursorShape shape;  // Qt::BitmapCursor for our own
    } cases[] = {
        {Qt::Key_E, TMainForm::ToolErase, true, false, false, false, false, Qt::CrossCursor},
        {Qt::Key_Z, TMainForm::ToolZoom, false, true, false, false, false, Qt::BitmapCursor},
        {Qt::Key_I, TMainForm::ToolEyedrop, false, false, true, false, false, Qt::BitmapCursor},
        {Qt::Key_R, TMainForm::ToolColorReplacer, false, false, false, true, false,
         Qt::CrossCursor},
        {Qt::Key_H, TMainForm::ToolHand, false, false, false, false, true, Qt::BitmapCursor},
        {Qt::Key_B, TMainForm::ToolFreehand, true, false, false, false, false, Qt::CrossCursor},
    };
    // The document area keeps its place whatever the tool: the options bar does not change
    // its height with its panels, so the picture never jumps under the pointer.
    QCoreApplication::processEvents();
    const int areaTop = f.main->MDIArea->geometry().top();
    for (const Case& k : cases) {
      QTest::keyClick(c->ImgView, k.key);
      QCOMPARE(f.main->CurrentTool, k.tool);
      QCoreApplication::processEvents();
      QCOMPARE(f.main->MDIArea->geometry().top(), areaTop);
      QCOMPARE(PanelShown("pnlBrush"), k.brush);
      QCOMPARE(PanelShown("pnlShape"), k.brush);
      QCOMPARE(PanelShown("pnlZoom"), k.zoom);
      QCOMPARE(PanelShown("pnlEyedrop"), k.eyedrop);
      QCOMPARE(PanelShown("pnlColorReplacer"), k.replacer);
      QCOMPARE(PanelShown("pnlHand"), k.hand);
      QCOMPARE(c->ImgView->viewport()->cursor().shape(), k.shape);
    }
    // The Space key shows the hand and a key release restores the tool's cursor.
    QTest::keyPress(c->ImgView, Qt::Key_Space);
    QCOMPARE(c->ImgView->viewport()->cursor().shape(), Qt::BitmapCursor);
    QTest::keyRelease(c->ImgView, Qt::Key_Space);
    QCOMPARE(c->ImgView->viewport()->cursor().shape(), Qt::CrossCursor);
  }

  void imageInfoIsNeverCutOff() {
    // A position over a large picture is wider than the panel's 210 pixels.
    const TBitmap32 large(2400, 1600);
    f.main->ShowImageInfo(2399, 1599, large);
    QCoreApplication::processEvents();
    const QLabel* info = f.main->StatusPanels[2];
    QCOMPARE(info->text(), QStringLiteral("(x:2399 y:1599) - Image: 2400 x 1600"));
    QVERIFY(info->contentsRect().width() >= info->fontMetrics().horizontalAdvance(info->text()));
    f.main->ShowImageInfo(-1, -1, large);
    QCoreApplication::processEvents();
    QCOMPARE(info->width(), 210);
  }

  void zoomBoxFollowsTheDocument() {
    QComboBox* cb = f.main->cbZoom;
    TMDIChild* c = f.Open("a.png");
    QCOMPARE(cb->currentIndex(), 10);
    f.main->cbZoomSelect(14);
    QCOMPARE(c->ZoomIndex, 14);
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png (250%)"));
    c->ZoomOut();
    QCOMPARE(cb->currentIndex(), 13);
  }

  void brushFollowsSizeBoxAndShape() {
    f.Open("a.png");
    QCOMPARE(f.main->CurrentBrush->Size, 2);
    f.main->edtBrushSize->setText("7");
    QCOMPARE(f.main->CurrentBrush->Size, 7);
    QCOMPARE(f.main->CurrentBrush->Shape, ShapeCircle);
    f.main->toSquare->trigger();
    QCOMPARE(f.main->CurrentBrush->Shape, ShapeSquare);
    QVERIFY(!f.main->toCircle->isChecked());
    // Text that is not a positive whole number gives a brush of size 1.
    for (const char* text : {"", "x", "0", "-3"}) {
      f.main->edtBrushSize->setText(text);
      QCOMPARE(f.main->CurrentBrush->Size, 1);
    }
    // Typed letters (tool keys pressed while the box has the focus) are refused.
    f.main->edtBrushSize->setText("12");
    QTest::keyClicks(f.main->edtBrushSize, "e");
    QCOMPARE(f.main->edtBrushSize->text(), QStringLiteral("12"));
    QCOMPARE(f.main->CurrentBrush->Size, 12);
  }

  void undoThroughTheCommands() {
    TMDIChild* c = f.Open("a.png", 40, 30);
    QVERIFY(!f.main->EditUndo->isEnabled());
    // Three strokes, each preceded by its undo state.
    for (int i = 0; i < 3; ++i) {
      c->RecordUndo();
      QTRY_VERIFY(!CaptureBusy());
      c->Marks().SetPixel(i, 0, 0xFFFF0000u);
    }
    QVERIFY(f.main->EditUndo->isEnabled());
    QVERIFY(!f.main->EditRedo->isEnabled());
    f.main->EditUndo->trigger();
    f.main->EditUndo->trigger();
    QCOMPARE(c->Marks().Pixel(0, 0), 0xFFFF0000u);
    QCOMPARE(c->Marks().Pixel(1, 0), 0u);
    QVERIFY(f.main->EditRedo->isEnabled());
    f.main->EditRedo->trigger();
    QCOMPARE(c->Marks().Pixel(1, 0), 0xFFFF0000u);
    QCOMPARE(c->Marks().Pixel(2, 0), 0u);
    QVERIFY(!c->Modified);
    // The keys: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QTest::keyClick(c->ImgView, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(c->Marks().Pixel(1, 0), 0u);
    QTest::keyClick(c->ImgView, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(c->Marks().Pixel(1, 0), 0xFFFF0000u);
    QTest::keyClick(c->ImgView, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(c->ImgView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(c->Marks().Pixel(1, 0), 0xFFFF0000u);
    QCOMPARE(f.main->EditRedo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    // Undo leaves Redo enabled whatever the history says.
    while (c->UndoRedo->CanUndo()) f.main->EditUndo->trigger();
    f.main->EditUndo->trigger();
    QVERIFY(f.main->EditRedo->isEnabled());
    // Clearing records a state: the marks empty, Undo brings them back.
    f.main->EditRedo->trigger();
    f.main->EditClear->trigger();
    QTRY_VERIFY(!CaptureBusy());
    QCOMPARE(c->Marks().Pixel(0, 0), 0u);
    QVERIFY(f.main->EditUndo->isEnabled());
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png (100%)"));
    f.main->EditUndo->trigger();
    QCOMPARE(c->Marks().Pixel(0, 0), 0xFFFF0000u);
  }

  void closingTheFrameAsksEveryDocument() {
    TMDIChild* keep = f.Open("keep.png");
    f.Open("free.png");
    keep->SetModified(true);
    {
      TModalAnswerer answer([](QWidget* w) { AnswerBox(w, QMessageBox::Cancel); });
      QVERIFY(!f.main->close());
    }
    QCOMPARE(f.main->Children().size(), 1);
    QCOMPARE(f.main->Children()[0], keep);
    QVERIFY(f.main->isVisible());
  }

  void windowArrangement() {
    TMDIChild* a = f.Open("a.png", 300, 200);
    TMDIChild* b = f.Open("b.png", 300, 200);
    const QSize area = f.main->FreeArea();
    f.main->WindowTileVertical1->trigger();
    QCOMPARE(a->geometry().top(), 0);
    QCOMPARE(b->geometry().top(), 0);
    QCOMPARE(qAbs(a->geometry().left() - b->geometry().left()), area.width() / 2);
    f.main->WindowTileHorizontal1->trigger();
    QCOMPARE(a->width(), area.width());
    QCOMPARE(qAbs(a->geometry().top() - b->geometry().top()), area.height() / 2);
    f.main->WindowMinimizeAll1->trigger();
    QVERIFY(a->isMinimized() && b->isMinimized());
    f.main->WindowArrangeAll1->trigger();
    QVERIFY(a->geometry().bottom() <= area.height() && b->geometry().bottom() <= area.height());
    QVERIFY(!a->geometry().intersects(b->geometry()));
  }

  void hiddenNewCommandKeepsItsShortcut() {
    TMDIChild* c = f.Open("a.png");
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QString title;
    {
      TModalAnswerer answer([&](QWidget* w) {
        title = w->windowTitle();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      });
      QTest::keyClick(c->ImgView, Qt::Key_N, Qt::ControlModifier);
    }
    QCOMPARE(title, QStringLiteral("Новый проект"));
  }

  void closeShortcutIsTheCommands() {
    // Ctrl+F4 belongs to the Close command alone, not also to the frame's own menu.
    TMDIChild* c = f.Open("a.png");
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QSignalSpy closed(f.main->FileClose1, &QAction::triggered);
    QTest::keyClick(c->ImgView, Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(f.main->Children().isEmpty());
  }

  void barLayoutIsWrittenWithRev2000() {
    f.main->tlbTools->hide();
    const QString path = f.main->SettingsPath();
    f.Stop();
    TIniFile ini(path.toStdString());
    for (const char* bar :
         {"ttbFile", "tlbTools", "ttbToolOptions", "ttbColors", "ttbColorPresets"}) {
      const std::string sec = std::string("Toolbar") + bar;
      QCOMPARE(ini.ReadInteger(sec, "Rev", 0), 2000);
      QVERIFY(!ini.ReadString(sec, "DockedTo", "").empty());
    }
    QCOMPARE(ini.ReadInteger("ToolbartlbTools", "Visible", 1), 0);
    QCOMPARE(ini.ReadString("ToolbarttbColors", "DockedTo", ""), std::string("tbdRight"));
    QVERIFY(ini.ReadInteger("ToolbarttbColors", "ClientWidth", 0) > 0);
    // Read back: the hidden bar stays hidden; a section of another revision is ignored.
    ini.WriteString("ToolbarttbFile", "Rev", "1999");
    ini.WriteString("ToolbarttbFile", "Visible", "0");
    f.Start(true);
    QVERIFY(!f.main->tlbTools->isVisibleTo(f.main.get()));
    QVERIFY(f.main->ttbFile->isVisibleTo(f.main.get()));
  }

  void floatingWindowsComeBackAfterClosing() {
    // Closing the main window takes its floating windows off the screen with it; they are
    // still part of the layout and must come back at the next start.
    f.main->ttbColors->setFloating(true);
    f.main->ttbColors->show();
    QCoreApplication::processEvents();
    QVERIFY(f.main->ttbColors->isVisible());
    QVERIFY(f.main->close());
    // As the X11 platform does after the close, before the layout is written.
    f.main->ttbColors->hide();
    const QString path = f.main->SettingsPath();
    f.Stop();
    TIniFile ini(path.toStdString());
    QCOMPARE(ini.ReadString("ToolbarttbColors", "DockedTo", ""), std::string("+"));
    QCOMPARE(ini.ReadInteger("ToolbarttbColors", "Visible", 0), 1);
    {
      // It waits for the main window, so as not to open behind it.
      TMainForm early;
      QVERIFY(early.ttbColors->isFloating());
      QVERIFY(!early.ttbColors->isVisible());
      early.show();
      QTRY_VERIFY(early.ttbColors->isVisible());
    }
    f.Start(true);
    QVERIFY(f.main->ttbColors->isFloating());
    QTRY_VERIFY(f.main->ttbColors->isVisible());
  }
};

QTEST_MAIN(TMainWindowTest)
#include "MainWindow_test.moc"
