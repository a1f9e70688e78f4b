// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The palette: the chart pictures, picks at the corners, edges and grey strip in both modes,
// a drag off the chart, the swap arrows, and the mode after the options dialog.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "GuiTestUtil.h"
#include "dialogs/ChartPaintBox32.h"
#include "dialogs/uOptions.h"

// Drives the main window's palette with mouse events and compares the colours it picks with the
// window's colour fields and with the swatch labels. The left button picks the foreground and the
// right one the background, through the same chart. Each test gets a newly started window, whose
// chart begins in hue and saturation mode, so tests of the RGB mode switch to it first.
// Coordinates are worked out from the chart's current size, as the widget need not have the size
// of the chart pictures.
class TPaletteTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  // Looked up on each call, so after a Stop and Start it gives the chart of the current window.
  TChartPaintBox32* Chart() { return f.main->imgPalette; }
  // Sent directly: QTest takes the point (0, 0) for "the centre".
  void Click(Qt::MouseButton b, QPoint p) {
    const QPointF g = Chart()->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), g, b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(Chart(), &press);
    // A release event lists only the buttons still held, hence NoButton here, while the press
    // above includes the button itself.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), g, b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Chart(), &release);
  }
  // The swatches show their colour through the label's Window palette role, so that is read
  // instead of rendered pixels.
  QColor SwatchColor(QLabel* l) { return l->palette().color(QPalette::Window); }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void chartPictures() {
    const TBitmap32 hs = TChartPaintBox32::HueSatChart();
    QCOMPARE(hs.Width(), 256);
    QCOMPARE(hs.Height(), 256);
    // Saturation grows from left to right and hue changes from top to bottom. In column 0 the
    // saturation is zero, so the rows 0 and 200 give the same grey.
    QCOMPARE(hs.Pixel(0, 0), 0xFF808080u);
    QCOMPARE(hs.Pixel(0, 200), 0xFF808080u);
    QCOMPARE(hs.Pixel(255, 0), Color32(255, 1, 1));
    // The hue has come round to the red end again at the bottom, so the red component is high as
    // in the top right corner.
    QVERIFY(RedComponent(hs.Pixel(255, 255)) > 200);
    const TBitmap32 rgb = TChartPaintBox32::RgbChart();
    QCOMPARE(rgb.Width(), 248);
    QCOMPARE(rgb.Height(), 109);
    // Here lightness runs from black on the left to white on the right, with the full colours in
    // the middle column, 124 of 248. Row 54 is half of the 109 rows down, so it shows cyan, the
    // hue opposite the red of row 0.
    QCOMPARE(rgb.Pixel(0, 50), clBlack32);
    QCOMPARE(rgb.Pixel(247, 50), clWhite32);
    const TColor32 red = rgb.Pixel(124, 0);
    QVERIFY(RedComponent(red) > 240 && GreenComponent(red) < 20 && BlueComponent(red) < 20);
    const TColor32 cyan = rgb.Pixel(124, 54);
    QVERIFY(RedComponent(cyan) < 40 && GreenComponent(cyan) > 200 && BlueComponent(cyan) > 200);
    const TBitmap32 grays = TChartPaintBox32::GraysChart();
    QCOMPARE(grays.Width(), 5);
    QCOMPARE(grays.Pixel(2, 0), 0xFF808080u);
  }

  void picksInRgbMode() {
    f.main->btnRGB->click();
    QCOMPARE(Chart()->ColorMode(), cmRGB);
    const int W = Chart()->width(), H = Chart()->height();
    // The points below assume that H / 3 lies on the chart and H - 2 in the grey strip, which
    // needs a widget of reasonable size.
    QVERIFY(W > 50 && H > 50);
    Click(Qt::LeftButton, QPoint(0, 0));
    QCOMPARE(f.main->ForegroundColor, clBlack32);
    Click(Qt::RightButton, QPoint(W - 1, H / 3));
    QCOMPARE(f.main->BackgroundColor, clWhite32);
    QCOMPARE(SwatchColor(f.main->pnlBG), QColor(Qt::white));
    // The grey strip: black at the far left, grey 128 in the middle.
    Click(Qt::RightButton, QPoint(1, H - 2));
    QCOMPARE(f.main->BackgroundColor, clBlack32);
    Click(Qt::RightButton, QPoint(W / 2, H - 2));
    QCOMPARE(f.main->BackgroundColor, 0xFF808080u);
    QCOMPARE(SwatchColor(f.main->pnlBG), QColor(128, 128, 128));
  }

  void picksInHueSaturationMode() {
    QCOMPARE(Chart()->ColorMode(), cmHSL);
    const int H = Chart()->height();
    // The left edge is nearly grey, the strip is the same in both modes.
    Click(Qt::LeftButton, QPoint(0, H / 2));
    const TColor32 c = f.main->ForegroundColor;
    // The left edge is only close to grey, so the components may differ from 128 by up to 7.
    QVERIFY(qAbs(RedComponent(c) - 128) < 8 && qAbs(GreenComponent(c) - 128) < 8);
    Click(Qt::LeftButton, QPoint(1, H - 1));
    QCOMPARE(f.main->ForegroundColor, clBlack32);
    QCOMPARE(SwatchColor(f.main->pnlFG), QColor(Qt::black));
  }

  void dragOffTheChartKeepsTheColourLastPicked() {
    const auto move = [&](QPoint p, Qt::MouseButtons held) {
      // Qt reports moves with NoButton as the changed button and the pressed ones in the held set,
      // which is how a drag is told from plain hovering.
      QMouseEvent e(QEvent::MouseMove, QPointF(p), Chart()->mapToGlobal(QPointF(p)), Qt::NoButton,
                    held, Qt::NoModifier);
      QCoreApplication::sendEvent(Chart(), &e);
    };
    // Read before the drag, this is the colour that the move to the same point has to pick.
    const TColor32 inside = Chart()->ColorAt(40, 40);
    QCOMPARE(AlphaComponent(inside), 255);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
      // A reference to the window's own field, so the comparisons below see each later change.
      TColor32& picked = b == Qt::LeftButton ? f.main->ForegroundColor : f.main->BackgroundColor;
      QLabel* swatch = b == Qt::LeftButton ? f.main->pnlFG : f.main->pnlBG;
      // Across the chart and off it: the colour last picked on the chart stays.
      QTest::mousePress(Chart(), b, Qt::NoModifier, QPoint(30, 30));
      move(QPoint(40, 40), b);
      QCOMPARE(picked, inside);
      // The pointer leaves on the left at a negative x. Neither this move nor the release out
      // there may replace the colour picked at (40, 40).
      move(QPoint(-20, 30), b);
      QTest::mouseRelease(Chart(), b, Qt::NoModifier, QPoint(-20, 30));
      QCOMPARE(picked, inside);
      QCOMPARE(SwatchColor(swatch), QColor::fromRgb(inside));
      QVERIFY(!f.main->LeftHeld && !f.main->RightHeld);
      // Straight off the chart: the colour from before the press.
      const TColor32 before = 0xFF123456u;
      // Sets a known colour, so that the result can be told from the one the first half of the
      // loop left behind.
      b == Qt::LeftButton ? f.main->SetForegroundColor(before) : f.main->SetBackgroundColor(before);
      QTest::mousePress(Chart(), b, Qt::NoModifier, QPoint(30, 30));
      // Goes 15 pixels below the chart with no move on it in between. The press at (30, 30) alone
      // therefore leaves no lasting colour once the drag ends outside.
      move(QPoint(30, Chart()->height() + 15), b);
      QTest::mouseRelease(Chart(), b, Qt::NoModifier, QPoint(30, Chart()->height() + 15));
      QCOMPARE(picked, before);
    }
  }

  void swapTwiceRestores() {
    // The two colours differ in each component, so a swap that copied one over the other would
    // show.
    f.main->SetForegroundColor(0xFF102030u);
    f.main->SetBackgroundColor(0xFFA0B0C0u);
    QTest::mouseClick(f.main->imgArrows, Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, 0xFFA0B0C0u);
    QCOMPARE(f.main->BackgroundColor, 0xFF102030u);
    QCOMPARE(SwatchColor(f.main->pnlFG), QColor(0xA0, 0xB0, 0xC0));
    QTest::mouseClick(f.main->imgArrows, Qt::LeftButton);
    QCOMPARE(f.main->ForegroundColor, 0xFF102030u);
    QCOMPARE(f.main->BackgroundColor, 0xFFA0B0C0u);
    QCOMPARE(SwatchColor(f.main->pnlBG), QColor(0xA0, 0xB0, 0xC0));
  }

  void modeAfterTheOptionsDialog() {
    TfrmOptions options(nullptr, f.dir->path() + "/Tintavo.ini");
    QVERIFY(options.rbHS->isChecked());
    // The button changes the chart's mode but not the choice in the options, so the two now
    // disagree.
    f.main->btnRGB->click();
    QCOMPARE(Chart()->ColorMode(), cmRGB);
    {
      // The answerer has to exist before OptionsExecute, which does not return until the dialog is
      // closed.
      TModalAnswerer a([](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      });
      f.main->OptionsExecute();
    }
    // Even a rejected dialog makes the chart take the mode from the options, here HS, which
    // overrides the button pressed before.
    QCOMPARE(Chart()->ColorMode(), cmHSL);
    QVERIFY(f.main->btnHSL->isChecked());
    // RGB chosen in the dialog and confirmed: the chart follows, whatever the buttons said.
    f.main->btnHSL->click();
    {
      TModalAnswerer a([&](QWidget* w) {
        // Only the options dialog is answered; another modal window that turned up would be left
        // alone.
        if (w == &options) {
          options.rbRGB->setChecked(true);
          options.btnOK->click();
        }
      });
      f.main->OptionsExecute();
    }
    QCOMPARE(Chart()->ColorMode(), cmRGB);
    QVERIFY(f.main->btnRGB->isChecked());
  }

  void paletteTypeReadAtStartUp() {
    const QString ini = f.dir->path() + "/Tintavo.ini";
    // The window is stopped before the file is changed, so the setting is in place when the next
    // one starts.
    f.Stop();
    {
      QFile file(ini);
      // Append adds the section to what the file already holds instead of truncating it. The
      // enclosing block closes the file before the restart reads it.
      QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
      file.write("[General]\nPaletteType=RGB\n");
    }
    // This start has to use the same folder again, or the key just added would not be found.
    f.Start(true);
    QCOMPARE(Chart()->ColorMode(), cmRGB);
    QVERIFY(f.main->btnRGB->isChecked());
  }
};

QTEST_MAIN(TPaletteTest)
#include "Palette_test.moc"
