// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The palette tool window: chart, mode buttons, the two swatches and the swap arrows.
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "dialogs/ChartPaintBox32.h"
#include "dialogs/Utils.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "shell/MAIN.h"

namespace {

void ShowArrows(QLabel* arrows, const QColor& ink);

// Places the children as anchored controls: the chart follows all four sides, the rest
// keep their distance to the left or right and to the bottom edge.
class TPalettePanel : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget *Chart = nullptr, *Rgb = nullptr, *Hsl = nullptr, *Arrows = nullptr, *Fg = nullptr,
          *Bg = nullptr;
  QSize sizeHint() const override { return QSize(152, 202); }
  // At least 100 × 150; below that the tool window scrolls.
  QSize minimumSizeHint() const override { return QSize(100, 150); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int W = width(), H = height();
    Chart->setGeometry(1, 1, W - 2, H - 65);
    Rgb->setGeometry(0, H - 63, 24, 24);
    Hsl->setGeometry(24, H - 63, 24, 24);
    Arrows->setGeometry(W - 57, H - 24, 14, 14);
    Bg->setGeometry(W - 40, H - 36, 33, 33);
    Fg->setGeometry(W - 64, H - 60, 33, 33);
  }
  // The arrows follow the palette and the screen's scale.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && Arrows)
      ShowArrows(static_cast<QLabel*>(Arrows), palette().color(QPalette::WindowText));
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (Arrows) ShowArrows(static_cast<QLabel*>(Arrows), palette().color(QPalette::WindowText));
  }
};

// Drawn on an 18 × 18 grid; the icon holds it at the scales screens use, so that a scaled
// screen gets a sharp picture.
QIcon ModeIcon(bool hs) {
  QIcon icon;
  for (int scale : {1, 2, 3}) {
    QPixmap pm(18 * scale, 18 * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.scale(scale, scale);
    if (hs) {
      QLinearGradient g(0, 0, 0, 18);
      for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
      p.fillRect(1, 1, 16, 16, g);
      QLinearGradient s(0, 0, 18, 0);
      s.setColorAt(0, QColor(128, 128, 128, 255));
      s.setColorAt(1, QColor(128, 128, 128, 0));
      p.fillRect(1, 1, 16, 16, s);
    } else {
      p.fillRect(1, 1, 5, 16, QColor(230, 30, 30));
      p.fillRect(6, 1, 6, 16, QColor(30, 200, 30));
      p.fillRect(12, 1, 5, 16, QColor(30, 60, 230));
    }
    p.setPen(QPen(QColor(60, 60, 60), 1.0));
    p.drawRect(QRectF(0.5, 0.5, 17, 17));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// The swap arrows in the text colour, at the screen's scale.
QPixmap ArrowsPicture(const QColor& ink, qreal ratio) {
  QPixmap pm(int(std::ceil(14 * ratio)), int(std::ceil(14 * ratio)));
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1.2));
  // A bent double arrow from the foreground swatch to the background swatch and back.
  QPainterPath path;
  path.moveTo(2.5, 5);
  path.quadTo(9, 4.5, 9.5, 11.5);
  p.drawPath(path);
  p.setBrush(ink);
  p.drawPolygon(QPolygonF({QPointF(0.5, 5), QPointF(4, 2), QPointF(4, 8)}));
  p.drawPolygon(QPolygonF({QPointF(9.5, 13.5), QPointF(6.5, 10), QPointF(12.5, 10)}));
  return pm;
}

void ShowArrows(QLabel* arrows, const QColor& ink) {
  arrows->setPixmap(ArrowsPicture(ink, arrows->devicePixelRatioF()));
}

void ShowSwatch(QLabel* swatch, TColor32 c) {
  const QColor col(RedComponent(c), GreenComponent(c), BlueComponent(c));
  QPalette pal = swatch->palette();
  pal.setColor(QPalette::Window, col);
  // The caption in black on light colours and in white on dark ones (by luma), so that it
  // never vanishes into its swatch.
  const int luma = (299 * col.red() + 587 * col.green() + 114 * col.blue()) / 1000;
  pal.setColor(QPalette::WindowText, luma >= 128 ? Qt::black : Qt::white);
  swatch->setPalette(pal);
  swatch->setProperty("color32", QVariant::fromValue(uint(c)));
}

}  // namespace

QWidget* TMainForm::CreatePalettePanel() {
  auto* panel = new TPalettePanel;
  panel->setObjectName(QStringLiteral("pnlPalette"));
  imgPalette = new TChartPaintBox32(panel);
  imgPalette->setObjectName(QStringLiteral("imgPalette"));
  imgPalette->setAccessibleName(tr("Цветовая карта"));
  imgPalette->setAccessibleDescription(
      tr("Левая кнопка выбирает цвет переднего плана, правая - цвет фона"));
  btnRGB = new QToolButton(panel);
  btnRGB->setObjectName(QStringLiteral("btnRGB"));
  btnHSL = new QToolButton(panel);
  btnHSL->setObjectName(QStringLiteral("btnHSL"));
  for (QToolButton* b : {btnRGB, btnHSL}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setAutoRaise(true);
    b->setIconSize(QSize(18, 18));
  }
  btnRGB->setIcon(ModeIcon(false));
  btnHSL->setIcon(ModeIcon(true));
  btnRGB->setToolTip(tr("Палитра цветов RGB "));
  btnRGB->setStatusTip(tr("Красный/Зеленый/Синий цвет"));
  btnHSL->setToolTip(tr("Палитра цветов HS "));
  btnHSL->setStatusTip(tr("Тон/Насыщенность"));
  btnRGB->setAccessibleName(tr("Палитра RGB"));
  btnRGB->setAccessibleDescription(btnRGB->statusTip());
  btnHSL->setAccessibleName(tr("Палитра HS"));
  btnHSL->setAccessibleDescription(btnHSL->statusTip());
  btnHSL->setChecked(true);
  connect(btnRGB, &QToolButton::clicked, this, &TMainForm::btnRGBClick);
  connect(btnHSL, &QToolButton::clicked, this, &TMainForm::btnHSLClick);

  imgArrows = new QLabel(panel);
  imgArrows->setObjectName(QStringLiteral("imgArrows"));
  ShowArrows(imgArrows, panel->palette().color(QPalette::WindowText));
  imgArrows->setAccessibleName(tr("Поменять цвета местами"));
  imgArrows->setAccessibleDescription(tr("Меняет местами цвет переднего плана и цвет фона"));
  imgArrows->installEventFilter(this);

  pnlBG = new QLabel(QStringLiteral("BG"), panel);
  pnlBG->setObjectName(QStringLiteral("pnlBG"));
  pnlFG = new QLabel(QStringLiteral("FG"), panel);
  pnlFG->setObjectName(QStringLiteral("pnlFG"));
  pnlFG->setAccessibleName(tr("Цвет переднего плана"));
  pnlBG->setAccessibleName(tr("Цвет фона"));
  for (QLabel* s : {pnlBG, pnlFG}) {
    s->setAutoFillBackground(true);
    s->setAlignment(Qt::AlignCenter);
    s->setFrameShape(QFrame::Panel);
    s->setFrameShadow(QFrame::Raised);
    s->setLineWidth(1);
    s->installEventFilter(this);
    s->setAccessibleDescription(tr("Щелчок открывает палитру цветов"));
  }
  // The captions' colours follow the swatches' (ShowSwatch): white on the first black,
  // black on the first white.
  pnlFG->raise();

  panel->Chart = imgPalette;
  panel->Rgb = btnRGB;
  panel->Hsl = btnHSL;
  panel->Arrows = imgArrows;
  panel->Fg = pnlFG;
  panel->Bg = pnlBG;

  connect(imgPalette, &TChartPaintBox32::MouseDown, this, &TMainForm::imgPaletteMouseDown);
  connect(imgPalette, &TChartPaintBox32::MouseMove, this, &TMainForm::imgPaletteMouseMove);
  connect(imgPalette, &TChartPaintBox32::MouseUp, this, &TMainForm::imgPaletteMouseUp);
  connect(imgPalette, &TChartPaintBox32::MouseEnter, this, &TMainForm::imgPaletteMouseEnter);
  connect(imgPalette, &TChartPaintBox32::MouseLeave, this, &TMainForm::imgPaletteMouseLeave);
  return panel;
}

void TMainForm::SetChartMode(bool hs) {
  // Pressing a button by program runs no click handler; the mode is set next to it.
  QSignalBlocker a(btnHSL), b(btnRGB);
  (hs ? btnHSL : btnRGB)->setChecked(true);
  imgPalette->SelectColorMode(hs ? cmHSL : cmRGB);
}

void TMainForm::btnRGBClick() {
  imgPalette->SelectColorMode(cmRGB);
}
void TMainForm::btnHSLClick() {
  imgPalette->SelectColorMode(cmHSL);
}

void TMainForm::SetForegroundColor(TColor32 c) {
  ForegroundColor = c;
  ShowSwatch(pnlFG, c);
}

void TMainForm::SetBackgroundColor(TColor32 c) {
  BackgroundColor = c;
  ShowSwatch(pnlBG, c);
}

void TMainForm::imgArrowsClick() {
  const TColor32 fg = ForegroundColor;
  SetForegroundColor(BackgroundColor);
  SetBackgroundColor(fg);
}

namespace {

// The colour dialog of the program when it exists, else the platform's.
bool EditColor(QWidget* parent, TColor32& color) {
  if (ColorDialog) {
    ColorDialog->SetChosenColor(Color32ToWinColor(color));
    if (ColorDialog->exec() != QDialog::Accepted) return false;
    color = WinColorToColor32(ColorDialog->ChosenColor);
    return true;
  }
  const QColor start(RedComponent(color), GreenComponent(color), BlueComponent(color));
  const QColor c = QColorDialog::getColor(
      start, parent, QCoreApplication::translate("TMainForm", "Палитра цветов"));
  if (!c.isValid()) return false;
  color = Color32(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
  return true;
}

}  // namespace

void TMainForm::pnlFGClick() {
  TColor32 c = ForegroundColor;
  if (EditColor(this, c)) SetForegroundColor(c | 0xFF000000u);
}

void TMainForm::pnlBGClick() {
  TColor32 c = BackgroundColor;
  if (EditColor(this, c)) SetBackgroundColor(c | 0xFF000000u);
}

void TMainForm::imgPaletteMouseDown(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftHeld = true;
  if (e->button() == Qt::RightButton) RightHeld = true;
}

void TMainForm::PaletteMove(const QPoint& pos) {
  // Off the chart there is no colour to pick: a drag that ends outside keeps the colour it
  // last picked on the chart (or the one from before the press).
  if (!imgPalette->rect().contains(pos)) return;
  const TColor32 c = imgPalette->ColorAt(pos.x(), pos.y());
  if (LeftHeld) SetForegroundColor(c);
  if (RightHeld) SetBackgroundColor(c);
  if (ColorHint) {
    const QPoint screen = imgPalette->mapToGlobal(pos);
    ColorHint->ShowColorAt(screen.x(), screen.y(), c);
  }
}

void TMainForm::imgPaletteMouseMove(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Only a left press holds the pointer: with the right button alone, moves outside the
  // chart go unseen.
  if (!imgPalette->rect().contains(pos) && !(e->buttons() & Qt::LeftButton)) return;
  PaletteMove(pos);
}

void TMainForm::imgPaletteMouseUp(QMouseEvent* e) {
  PaletteMove(e->position().toPoint());
  LeftHeld = false;
  RightHeld = false;
}

void TMainForm::imgPaletteMouseEnter() {
  ShowColorHint(true);
  activateWindow();
}

void TMainForm::imgPaletteMouseLeave() {
  ShowColorHint(false);
}

void TMainForm::ShowColorHint(bool show) {
  if (!ColorHint) return;
  ColorHint->setVisible(show);
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && (o == menuBar() || o == ttbFile || o == tlbTools ||
                                                o == ttbToolOptions || o == MDIArea->viewport()))
    ReactivateDocument();
  if (o == imgArrows) {
    // A click swaps once; a double click swaps on its first click and on the double
    // click itself, never on the release that ends it.
    static bool afterDouble = false;
    if (e->type() == QEvent::MouseButtonDblClick) {
      afterDouble = true;
      imgArrowsClick();
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
      if (!afterDouble) imgArrowsClick();
      afterDouble = false;
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (o == pnlFG) {
      pnlFGClick();
      return true;
    }
    if (o == pnlBG) {
      pnlBGClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(o, e);
}
