// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the main window keeps of the last run: its place, size and maximised state, the
// brush and the two colours, in a section of the settings file of its own.
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "GuiTestUtil.h"
#include "document/Brushes.h"
#include "platform/IniFile.h"
#include "platform/SettingsTable.h"

class TSessionTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  std::string Ini() const { return f.dir->filePath("Tintavo.ini").toStdString(); }
  // A main window over the fixture's settings file, as the program makes it.
  std::unique_ptr<TMainForm> Restart() {
    f.main.reset();
    auto m = std::make_unique<TMainForm>();
    m->CommandLineFiles.clear();
    return m;
  }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void windowBrushAndColoursAreKeptAcrossRuns() {
    TMainForm* m = f.main.get();
    m->showNormal();
    m->setGeometry(40, 50, 700, 500);
    QCoreApplication::processEvents();
    const QRect normal = m->normalGeometry();
    m->edtBrushSize->setText(QStringLiteral("37"));
    m->toSquare->setChecked(true);
    m->SetForegroundColor(0xFF123456u);
    m->SetBackgroundColor(0xFF654321u);
    m->showMaximized();
    QCoreApplication::processEvents();

    std::unique_ptr<TMainForm> again = Restart();
    const TIniFile ini(Ini());
    QCOMPARE(ini.ReadInteger("Session", "BrushSize", 0), 37);
    QCOMPARE(ini.ReadInteger("Session", "ForegroundColor", 0), 0x123456);
    QVERIFY(again->windowState() & Qt::WindowMaximized);
    QCOMPARE(again->normalGeometry().size(), normal.size());
    QCOMPARE(again->edtBrushSize->text(), QStringLiteral("37"));
    QCOMPARE(again->CurrentBrush->Size, 37);
    QVERIFY(again->toSquare->isChecked());
    QCOMPARE(again->CurrentBrush->Shape, ShapeSquare);
    QCOMPARE(again->ForegroundColor, 0xFF123456u);
    QCOMPARE(again->BackgroundColor, 0xFF654321u);
    QCOMPARE(again->pnlFG->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));

    // Back to a normal window: the next run is not maximised and has the normal size.
    again->show();
    again->showNormal();
    again->resize(720, 520);
    QCoreApplication::processEvents();
    const QSize before = again->size();  // no smaller than the window's least size
    again.reset();
    again = Restart();
    QVERIFY(!(again->windowState() & Qt::WindowMaximized));
    QCOMPARE(again->size(), before);
  }

  void damagedOrStrayValuesGiveTheDefaults() {
    f.main.reset();
    {
      TIniFile ini(Ini());
      for (const TSetting* s : settings::Session) ini.WriteString(s->Section, s->Key, "x");
      ini.WriteInteger("Session", "BrushSize", 0);
      // A place on no screen of this desktop.
      ini.WriteInteger("Session", "WindowLeft", -30000);
      ini.WriteInteger("Session", "WindowTop", -30000);
      ini.WriteInteger("Session", "WindowWidth", 90000);
    }
    std::unique_ptr<TMainForm> m = Restart();
    m->show();
    QVERIFY(QTest::qWaitForWindowExposed(m.get()));
    QCOMPARE(m->edtBrushSize->text(), QStringLiteral("2"));
    QVERIFY(m->toCircle->isChecked());
    QCOMPARE(m->ForegroundColor, clBlack32);
    QCOMPARE(m->BackgroundColor, clWhite32);
    QVERIFY(!(m->windowState() & Qt::WindowMaximized));
    const QRect screen = m->screen()->availableGeometry();
    QVERIFY(m->width() <= screen.width());
    QVERIFY(screen.intersects(m->frameGeometry()));
  }
};

QTEST_MAIN(TSessionTest)
#include "Session_test.moc"
