// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "dialogs/HSLRingPicker.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"

namespace {

// Drives a colour dialog and a colour hint through real widget events and checks what their
// fields, panels and public state hold afterwards. Tests that need a live dialog pass their steps
// to a helper, which runs them inside the modal loop and closes the dialog by a button click. The
// steps copy values into locals, and the comparisons follow once the loop has ended. Tests of
// hidden behaviour work on the objects directly, without a loop.
constexpr TColor Rgb(int r, int g, int b) {
  // Red sits in the low byte and blue in the third, so Rgb(153, 102, 51) is 0x336699.
  return TColor(r | g << 8 | b << 16);
}

}  // namespace

class ColorDialogTest : public QObject {
  Q_OBJECT

  // Runs the dialog modally with the colour, does the steps inside its loop, ends with OK.
  static int RunWith(TColorDialog& d, TColor color, const std::function<void()>& steps,
                     bool ok = true) {
    d.SetChosenColor(color);
    // exec() blocks, so the steps are queued first and the zero timer fires once its loop runs.
    // Capturing by reference works because this function does not return before exec() does.
    QTimer::singleShot(0, &d, [&] {
      QVERIFY(QTest::qWaitForWindowActive(&d));  // focus moves need an active window
      steps();
      (ok ? d.btnOK : d.btnCancel)->click();
    });
    return d.exec();
  }
  // Selecting everything first makes the keys replace the old text. Focus stays in the field, so
  // callers see its state before any exit handling.
  static void Type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }

 private slots:
  void creationSetsTheScalesAndAWhiteStart() {
    TColorDialog d;
    QCOMPARE(ColorDialog, &d);
    QCOMPARE(d.windowTitle(), QString("Палитра цветов"));
    QCOMPARE(THSLRingPicker::MaxHue(), 360);
    QCOMPARE(THSLRingPicker::MaxSat(), 255);
    QCOMPARE(THSLRingPicker::MaxLum(), 255);
    QCOMPARE(d.HSLRingPicker->SelectedColor(), Rgb(255, 255, 255));
    d.HSLRingPicker->SetSelectedColor(Rgb(255, 0, 0));
    QCOMPARE(d.HSLRingPicker->Hue(), 0);
    QCOMPARE(d.HSLRingPicker->Saturation(), 255);
    // Pure red has lightness (255 + 0) / 2 = 127.5, which is expected rounded up to 128.
    QCOMPARE(d.HSLRingPicker->Lightness(), 128);
    d.HSLRingPicker->SetSelectedColor(Rgb(0, 0, 255));
    QCOMPARE(d.HSLRingPicker->Hue(), 240);
  }

  void openingShowsTheColourAndOKReturnsItExactly() {
    TColorDialog d;
    QString r, g, b;
    // -1 matches no packed colour, so the comparisons fail if the steps never ran.
    TColor current = -1, previous = -1;
    QWidget* focused = nullptr;
    const int result = RunWith(d, Rgb(153, 102, 51), [&] {
      r = d.edtRComp->text();
      g = d.edtGComp->text();
      b = d.edtBComp->text();
      current = d.CurrentColor->Color();
      previous = d.PreviousColor->Color();
      focused = d.focusWidget();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(r + "/" + g + "/" + b, QString("153/102/51"));
    QCOMPARE(current, Rgb(153, 102, 51));
    QCOMPARE(previous, Rgb(153, 102, 51));
    QCOMPARE(focused, d.btnOK);
    QCOMPARE(d.ChosenColor, Rgb(153, 102, 51));
  }

  void fieldsClampReplaceAndWaitForTheExit() {
    TColorDialog d;
    QString red, green, blueEmpty, blueAfter;
    TColor afterRed = 0, afterGreen = 0, whileEmpty = 0, previous = 0;
    RunWith(d, Rgb(153, 102, 51), [&] {
      // The limit applies during typing: 300 already reads 255 while the field still has focus.
      Type(d.edtRComp, "300");
      red = d.edtRComp->text();
      afterRed = d.ChosenColor;
      Type(d.edtGComp, "k");
      green = d.edtGComp->text();
      afterGreen = d.ChosenColor;
      d.edtBComp->setFocus();
      d.edtBComp->selectAll();
      QTest::keyClick(d.edtBComp, Qt::Key_Delete);
      blueEmpty = d.edtBComp->text();
      // An emptied field leaves the chosen colour alone, so blue is still 51 here. Only losing
      // focus turns the blank into 0.
      whileEmpty = d.ChosenColor;
      d.edtRComp->setFocus(Qt::TabFocusReason);  // leaving the emptied field
      blueAfter = d.edtBComp->text();
      previous = d.PreviousColor->Color();
    });
    QCOMPARE(red, QString("255"));
    QCOMPARE(afterRed, Rgb(255, 102, 51));
    QCOMPARE(green, QString("0"));
    QCOMPARE(afterGreen, Rgb(255, 0, 51));
    QCOMPARE(blueEmpty, QString(""));
    QCOMPARE(whileEmpty, Rgb(255, 0, 51));
    QCOMPARE(blueAfter, QString("0"));
    QCOMPARE(d.ChosenColor, Rgb(255, 0, 0));
    QCOMPARE(d.CurrentColor->Color(), Rgb(255, 0, 0));
    QCOMPARE(previous, Rgb(153, 102, 51));
  }

  void pickerDragChangesTheColourOnlyWhileShown() {
    TColorDialog d;
    d.SetChosenColor(Rgb(10, 20, 30));
    d.HSLRingPicker->SetHSL(120, 255, 128);  // not visible: the chosen colour stays
    QCOMPARE(d.ChosenColor, Rgb(10, 20, 30));
    // The fields follow the picker even while hidden; only ChosenColor is held back.
    QCOMPARE(d.edtGComp->text(), QString("255"));
    TColor dragged = 0;
    const int result = RunWith(
        d, Rgb(10, 20, 30),
        [&] {
          // The ring's right-hand point is hue 0 (red); the square's top-right corner white.
          auto* p = d.HSLRingPicker;
          // The click lands 110 pixels right of the picker's centre, on the ring.
          QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() / 2 + 110, p->height() / 2));
          dragged = d.ChosenColor;
        },
        false);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(d.HSLRingPicker->Hue(), 0);
    QVERIFY(dragged != Rgb(10, 20, 30));
    const int r = dragged & 0xFF, g = (dragged >> 8) & 0xFF, b = (dragged >> 16) & 0xFF;
    // The start colour (10, 20, 30) has maximum 30 and minimum 10. Turning its hue to 0 gives
    // about (30, 10, 10), so red leads and the other two match.
    QVERIFY(r > g && g == b);  // hue 0 is red; saturation and lightness stay
    // Cancel does not put the field back: it still shows the dragged red.
    QCOMPARE(d.edtRComp->text(), QString::number(dragged & 0xFF));
  }

  void hintPlacementLabelsAndWindowKind() {
    TColorHint h;
    QCOMPARE(ColorHint, &h);
    QCOMPARE(h.width(), 104);
    QVERIFY(h.height() >= 50);
    // TColor32 keeps red above green above blue, the reverse of TColor: 0x10, 0x20, 0x30 read as
    // 16, 32, 48. The expected position is 88 left of and 32 below the given point.
    h.ShowColorAt(500, 300, TColor32(0xFF102030));
    QCOMPARE(h.pos(), QPoint(412, 332));
    QCOMPARE(h.lblR->text(), QString("R: 16"));
    QCOMPARE(h.lblG->text(), QString("G: 32"));
    QCOMPARE(h.lblB->text(), QString("B: 48"));
    QCOMPARE(h.pnlColor->Color(), Rgb(16, 32, 48));
    // The call fills and moves the hint but leaves it hidden; showing it is a separate step.
    QVERIFY(!h.isVisible());
    QVERIFY(h.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(h.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(h.testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(h.focusPolicy(), Qt::NoFocus);
  }
};

QTEST_MAIN(ColorDialogTest)
#include "ColorDialog_test.moc"
