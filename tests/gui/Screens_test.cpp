// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The windows on small and scaled screens and under a dark palette: the main window and
// every dialog fit 960 × 540 logical pixels (a 1920 × 1080 screen at twice the scale) and a
// 1366 × 768 one, in both languages, with every tool window's controls within reach; the
// command pictures are drawn at the device size asked for; under a dark palette the
// pictures, the labels, the presets tree and the about box's links stay readable.
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <map>
#include <set>

#include "GuiTestUtil.h"
#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "dialogs/uPrintForm.h"
#include "dialogs/uPrintSetup.h"
#include "dialogs/uProjDlg.h"
#include "engine/Progress.h"
#include "platform/Cursors.h"
#include "platform/Translations.h"
#include "shell/Color32TreeView.h"
#include "shell/LivePreview.h"

namespace {

// The screens, in logical pixels, less the room a window manager's title bar and borders
// take around a window.
constexpr QSize kFrame(16, 48);
const QSize kScreens[] = {QSize(960, 540), QSize(1366, 768)};

double Luminance(QRgb c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The contrast ratio of two colours, 1 to 21.
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of the region shows: its background.
QRgb Background(const QImage& img) {
  std::map<QRgb, int> count;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++count[img.pixel(x, y) | 0xFF000000u];
  return std::max_element(count.begin(), count.end(),
                          [](auto& a, auto& b) { return a.second < b.second; })
      ->first;
}

// The strongest contrast of any pixel of the region against its background, and the share
// of its pixels that stand out from it by at least 3:1.
struct TInkMeasure {
  double Strongest = 1;
  double Share = 0;
};
TInkMeasure Measure(const QImage& img) {
  const QRgb bg = Background(img);
  TInkMeasure m;
  int strong = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const double c = Contrast(img.pixel(x, y), bg);
      m.Strongest = std::max(m.Strongest, c);
      if (c >= 3) ++strong;
    }
  m.Share = img.isNull() ? 0 : double(strong) / (img.width() * img.height());
  return m;
}

// A dark palette as dark desktops give the Fusion style.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), text(Qt::white), base(35, 35, 35), off(127, 127, 127);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, off);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(42, 130, 218));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Light, QColor(80, 80, 80));
  p.setColor(QPalette::Midlight, QColor(66, 66, 66));
  p.setColor(QPalette::Mid, QColor(45, 45, 45));
  p.setColor(QPalette::Dark, QColor(30, 30, 30));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, off);
  return p;
}

// The part of a rendering of top that w covers.
QImage Region(const QImage& shot, QWidget* top, QWidget* w, qreal ratio) {
  const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
  return shot.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
}

// Every visible widget of the window lies inside it.
void CheckInside(QWidget* window, const char* what) {
  const QRect room = window->rect();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    // Inside a scroll area a widget lies where scrolling brings it.
    bool scrolled = false;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
    if (scrolled) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    QVERIFY2(room.contains(r), qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 outside %7x%8")
                                              .arg(QString::fromLatin1(what), w->objectName())
                                              .arg(r.x())
                                              .arg(r.y())
                                              .arg(r.width())
                                              .arg(r.height())
                                              .arg(room.width())
                                              .arg(room.height())));
  }
}

}  // namespace

class TScreensTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  QPalette light_;
  QString style_;

  // A control inside a tool window is on the screen once the tool window scrolls to it.
  void CheckReachable(QDockWidget* dock, QWidget* control) {
    auto* area = qobject_cast<QScrollArea*>(dock->widget());
    if (area) area->ensureWidgetVisible(control, 0, 0);
    QCoreApplication::processEvents();
    const QRect inMain(control->mapTo(f.main.get(), QPoint(0, 0)), control->size());
    QVERIFY2(f.main->rect().contains(inMain), qPrintable(control->objectName()));
    if (area) {
      const QRect inView(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
      QVERIFY2(area->viewport()->rect().contains(inView), qPrintable(control->objectName()));
    }
  }

  void CheckMainWindowFits() {
    for (const QSize& screen : kScreens) {
      const QSize room = screen - kFrame;
      const QSize least = f.main->minimumSizeHint().expandedTo(f.main->minimumSize());
      QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
               qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
      f.main->showNormal();
      f.main->resize(room);
      QCoreApplication::processEvents();
      QCOMPARE(f.main->size(), room);
      for (QDockWidget* dock : {f.main->ttbColors, f.main->ttbColorPresets,
                                static_cast<QDockWidget*>(f.main->ttbPreview)}) {
        QVERIFY(dock->isVisible());
        QVERIFY(f.main->rect().contains(dock->geometry()));
      }
      for (QToolBar* bar : {f.main->ttbFile, f.main->tlbTools, f.main->ttbToolOptions})
        QVERIFY2(f.main->rect().contains(bar->geometry()), qPrintable(bar->objectName()));
      QVERIFY(f.main->rect().contains(f.main->statusBar()->geometry()));
      // The preview's Process button and the palette's controls, by scrolling if need be.
      CheckReachable(f.main->ttbPreview,
                     f.main->ttbPreview->findChild<QToolButton*>("btnPreviewProcess"));
      CheckReachable(f.main->ttbPreview, f.main->ttbPreview->Status());
      for (QWidget* w : std::initializer_list<QWidget*>{f.main->btnRGB, f.main->btnHSL,
                                                        f.main->pnlFG, f.main->pnlBG})
        CheckReachable(f.main->ttbColors, w);
      CheckReachable(f.main->ttbColorPresets, f.main->tvColor);
    }
  }

  // Each dialog, made afresh in the language installed.
  static std::vector<std::unique_ptr<QDialog>> Dialogs(TPrintSetup& setup) {
    std::vector<std::unique_ptr<QDialog>> out;
    out.push_back(std::make_unique<TAboutBox>());
    out.push_back(std::make_unique<TfrmProgress>());
    out.push_back(std::make_unique<TColorDialog>());
    out.push_back(std::make_unique<TfrmOptions>());
    out.push_back(std::make_unique<TNameDialog>());
    out.push_back(std::make_unique<TNewProjectDlg>());
    out.push_back(std::make_unique<TPrintForm>(nullptr, &setup));
    out.push_back(std::make_unique<TPrintSetupDialog>(setup));
    return out;
  }

  void CheckDialogsFit() {
    TPrintSetup setup;
    for (auto& d : Dialogs(setup)) {
      const char* name = d->metaObject()->className();
      d->show();
      QCoreApplication::processEvents();
      const QSize least = d->minimumSize().expandedTo(d->minimumSizeHint());
      for (const QSize& screen : kScreens) {
        const QSize room = screen - kFrame;
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(), name);
        QVERIFY2(d->width() <= room.width() && d->height() <= room.height(), name);
      }
      // Nothing cut off: the layout gets at least its least size, and every control lies
      // inside the dialog.
      if (d->layout()) {
        const QSize need = d->layout()->totalMinimumSize();
        QVERIFY2(need.width() <= d->width() && need.height() <= d->height(), name);
      }
      CheckInside(d.get(), name);
      // Options: every page, not only the first.
      if (auto* o = qobject_cast<TfrmOptions*>(d.get())) {
        for (int i = 0; i < o->pnlPages->count(); ++i) {
          o->pnlPages->setCurrentIndex(i);
          QCoreApplication::processEvents();
          CheckInside(o, qPrintable(o->pnlPages->widget(i)->objectName()));
        }
      }
      d->hide();
    }
  }

 private slots:
  void initTestCase() {
    light_ = QApplication::palette();
    style_ = QApplication::style()->name();
  }
  void init() {}
  void cleanup() {
    f.Stop();
    QApplication::setStyle(QStyleFactory::create(style_));
    QApplication::setPalette(light_);
    InstallTranslations(TLanguage::Russian);
  }

  void mainWindowFitsSmallAndScaledScreens() {
    for (TLanguage language : {TLanguage::Russian, TLanguage::English}) {
      InstallTranslations(language);
      f.Start();
      f.Open(QStringLiteral("a.png"), 300, 200);
      CheckMainWindowFits();
      if (QTest::currentTestFailed()) return;
      f.Stop();
    }
  }

  void firstStartWindowFitsTheScreen() {
    f.Start();
    // No session yet: the window took the design's size, bounded by the screen.
    auto fresh = std::make_unique<TMainForm>();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY(fresh->width() <= room.width() && fresh->height() <= room.height());
  }

  void everyDialogFits() {
    for (TLanguage language : {TLanguage::Russian, TLanguage::English}) {
      InstallTranslations(language);
      CheckDialogsFit();
      if (QTest::currentTestFailed()) return;
    }
  }

  void toolWindowsShrinkAndScroll() {
    f.Start();
    f.main->resize(944, 492);
    QCoreApplication::processEvents();
    // The palette scrolls once shorter than its content; the presets tree scrolls by itself;
    // the preview's picture gives way, so that its status line and Process button stay.
    auto* area = qobject_cast<QScrollArea*>(f.main->ttbColors->widget());
    QVERIFY(area && area->widgetResizable());
    QVERIFY(area->minimumHeight() < area->widget()->minimumSizeHint().height());
    QVERIFY(f.main->ttbPreview->minimumSizeHint().height() <= 160);
    // The palette keeps its least size of 100 × 150 inside, scrolled when the window is
    // shorter.
    f.main->resizeDocks({f.main->ttbColors}, {70}, Qt::Vertical);
    QCoreApplication::processEvents();
    QVERIFY(area->widget()->height() >= 150 && area->widget()->width() >= 100);
    if (area->viewport()->height() < 150) QVERIFY(area->verticalScrollBar()->maximum() > 0);
    // At a height with room, the content fills the tool window without a scroll bar.
    f.main->resize(1000, 800);
    f.main->resizeDocks({f.main->ttbColors}, {240}, Qt::Vertical);
    // The scroll bar goes once the area has laid itself out again.
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    QCOMPARE(area->widget()->size(), area->viewport()->size());
  }

  void floatingToolWindowOfABiggerScreenComesOnScreen() {
    // A layout written on a large desktop: the palette floated far right and low.
    {
      QTemporaryDir dir;
      f.dir = std::make_unique<QTemporaryDir>();
      WriteBytes(f.dir->filePath(QStringLiteral("Tintavo.ini")),
                 "[ToolbarttbColors]\r\nRev=2000\r\nVisible=1\r\nDockedTo=+\r\nFloatLeft=3000\r\n"
                 "FloatTop=2000\r\nClientWidth=152\r\nClientHeight=4000\r\n");
    }
    f.Start(true);
    QVERIFY(f.main->ttbColors->isFloating());
    QTRY_VERIFY(f.main->ttbColors->isVisible());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect at = f.main->ttbColors->frameGeometry();
    QVERIFY2(room.contains(at), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                               .arg(at.x())
                                               .arg(at.y())
                                               .arg(at.width())
                                               .arg(at.height())
                                               .arg(room.width())
                                               .arg(room.height())));
  }

  // The command pictures are drawn for the device pixels asked for: sharp at 2× rather than
  // an enlarged 1× picture.
  void commandPicturesAreDrawnAtTheScaleAskedFor() {
    for (int index : {5, 18, 20}) {
      const QIcon icon = TMainForm::CommandIcon(index);
      for (qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
        const QPixmap pm = icon.pixmap(QSize(24, 24), ratio);
        QCOMPARE(pm.size(), QSize(24, 24) * ratio);
        QCOMPARE(pm.devicePixelRatio(), ratio);
      }
      // More detail at 2× than the 1× picture enlarged: its edges are sharper.
      const QImage sharp = icon.pixmap(QSize(24, 24), 2.0).toImage();
      const QImage blown = icon.pixmap(QSize(24, 24), 1.0)
                               .toImage()
                               .scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      QVERIFY(sharp.convertToFormat(QImage::Format_ARGB32) !=
              blown.convertToFormat(QImage::Format_ARGB32));
    }
    // The palette's mode buttons likewise.
    f.Start();
    for (QToolButton* b : {f.main->btnRGB, f.main->btnHSL})
      QCOMPARE(b->icon().pixmap(QSize(18, 18), 2.0).size(), QSize(36, 36));
  }

  // The tool cursors likewise, at the screens' whole scale and of the same logical size.
  void cursorsAtTheScreensScale() {
    const int ratio = std::max(1, int(std::ceil(qApp->devicePixelRatio() - 0.01)));
    for (int id : {crEyedrop, crZoom, crHand, crHandClosed}) {
      const QCursor c = ToolCursor(id);
      QCOMPARE(c.pixmap().size(), QSize(32, 32) * ratio);
      QCOMPARE(c.pixmap().devicePixelRatio(), qreal(ratio));
      QVERIFY(QRect(0, 0, 32, 32).contains(c.hotSpot()));
    }
  }

  void readableUnderLightAndDarkPalettes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void readableUnderLightAndDarkPalettes() {
    QFETCH(bool, dark);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    f.Start();
    f.Open(QStringLiteral("a.png"), 300, 200);
    QCoreApplication::processEvents();
    const qreal ratio = f.main->devicePixelRatioF();
    const QImage shot = f.main->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString dir = qEnvironmentVariable("TINTAVO_SHOTS_DIR"); !dir.isEmpty())
      shot.save(dir +
                (dark ? QStringLiteral("/main-dark.png") : QStringLiteral("/main-light.png")));

    // Every picture of the bars: a fair part of it stands out from the button it is on.
    for (QToolBar* bar : {f.main->ttbFile, f.main->tlbTools, f.main->ttbToolOptions})
      for (QToolButton* b : bar->findChildren<QToolButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || b->icon().isNull() || !b->defaultAction())
          continue;
        const QSize icon = b->iconSize();
        QImage r = Region(shot, f.main.get(), b, ratio);
        // The picture's own square, in the middle of an icon-only button or at its left.
        const int x =
            b->toolButtonStyle() == Qt::ToolButtonIconOnly ? (b->width() - icon.width()) / 2 : 3;
        const QImage square =
            r.copy(QRect(QPoint(x, (b->height() - icon.height()) / 2) * ratio, icon * ratio));
        const TInkMeasure m = Measure(r);
        const TInkMeasure inner = Measure(square);
        const QString what = b->defaultAction()->objectName();
        QVERIFY2(m.Strongest >= 3, qPrintable(what));
        QVERIFY2(inner.Share >= 0.12, qPrintable(QStringLiteral("%1: %2 of the picture stands out")
                                                     .arg(what)
                                                     .arg(inner.Share, 0, 'f', 2)));
      }
    // Every picture a command shows, those of disabled and hidden commands too, on the
    // window's ground.
    const QColor ground = QApplication::palette().color(QPalette::Window);
    std::set<int> pictures;
    for (QAction* a : f.main->actions())
      if (const QVariant index = a->property("imageIndex"); index.isValid() && index.toInt() >= 0)
        pictures.insert(index.toInt());
    QVERIFY(pictures.size() >= 25);
    for (int index : pictures) {
      QImage img(QSize(24, 24) * ratio, QImage::Format_RGB32);
      img.setDevicePixelRatio(ratio);
      img.fill(ground);
      QPainter p(&img);
      p.drawPixmap(0, 0, TMainForm::CommandIcon(index).pixmap(QSize(24, 24), ratio));
      p.end();
      const TInkMeasure m = Measure(img);
      QVERIFY2(m.Share >= 0.10,
               qPrintable(
                   QStringLiteral("picture %1: %2 stands out").arg(index).arg(m.Share, 0, 'f', 2)));
    }
    // The shapes are the text colour itself.
    const QImage circle = f.main->toCircle->icon().pixmap(QSize(24, 24), 1.0).toImage();
    const QRgb text = QApplication::palette().color(QPalette::WindowText).rgb();
    QCOMPARE(circle.pixel(12, 12) | 0xFF000000u, text | 0xFF000000u);

    // Every label with a text reads against what is behind it.
    for (QLabel* l : f.main->findChildren<QLabel*>()) {
      if (!l->isVisible() || l->width() < 4 || l->height() < 4) continue;
      if (l->text().trimmed().isEmpty() && l->pixmap().isNull()) continue;
      const TInkMeasure m = Measure(Region(shot, f.main.get(), l, ratio));
      QVERIFY2(m.Strongest >= (l->text().isEmpty() ? 3 : 4.5),
               qPrintable(QStringLiteral("%1 \"%2\": %3")
                              .arg(l->objectName(), l->text())
                              .arg(m.Strongest, 0, 'f', 2)));
    }

    // The presets tree: its ground is the palette's button face, and a category's name
    // reads on its row.
    TColor32TreeView* tree = f.main->tvColor;
    QVERIFY(tree->topLevelItemCount() > 0);
    const QImage treeShot =
        tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect row = tree->RowRect(tree->topLevelItem(0));
    const QRect name(row.left() + 16, row.top(), row.width() - 16, row.height());
    QVERIFY(Measure(treeShot.copy(QRect(name.topLeft() * ratio, name.size() * ratio))).Strongest >=
            4.5);
    // All collapsed: the last row is the last category's.
    const QRect last = tree->RowRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
    if (last.bottom() + 4 < tree->viewport()->height())
      QCOMPARE(treeShot.pixel(QPoint(4, last.bottom() + 3) * ratio) | 0xFF000000u,
               QApplication::palette().color(QPalette::Button).rgb() | 0xFF000000u);

    // The about box: its texts and its link.
    TAboutBox about;
    about.show();
    QCoreApplication::processEvents();
    const QImage box = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QLabel* l : about.findChildren<QLabel*>()) {
      if (!l->isVisible() || l->text().isEmpty()) continue;
      const bool link = l == about.Label1 || l == about.Label2;
      const double least = link ? 3 : 4.5;
      const TInkMeasure m = Measure(Region(box, &about, l, about.devicePixelRatioF()));
      QVERIFY2(
          m.Strongest >= least,
          qPrintable(QStringLiteral("%1: %2").arg(l->objectName()).arg(m.Strongest, 0, 'f', 2)));
    }
    // The link in the palette's link colour: blue on the light palette.
    QCOMPARE(about.Label2->palette().color(about.Label2->foregroundRole()),
             QApplication::palette().color(QPalette::Link));
  }

  // The pictures change with the palette while the program runs.
  void picturesFollowAPaletteChange() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    const QIcon icon = TMainForm::CommandIcon(21);
    const QRgb before = icon.pixmap(QSize(24, 24), 1.0).toImage().pixel(12, 12);
    QApplication::setPalette(DarkPalette());
    const QRgb after = icon.pixmap(QSize(24, 24), 1.0).toImage().pixel(12, 12);
    QCOMPARE(after | 0xFF000000u, 0xFFFFFFFFu);
    QVERIFY(Contrast(before, after) > 10);

    // A window made under the light palette follows the switch: the document area, the
    // presets tree's ground, the swap arrows and the about box's links.
    QApplication::setPalette(QApplication::style()->standardPalette());
    f.Start();
    TAboutBox about;
    TColorHint hint;
    QApplication::setPalette(DarkPalette());
    QCoreApplication::processEvents();
    const QPalette dark = DarkPalette();
    QCOMPARE(f.main->MDIArea->background().color(), dark.color(QPalette::Dark));
    const QImage tree = f.main->tvColor->viewport()->grab().toImage();
    QCOMPARE(tree.pixel(tree.width() - 2, tree.height() - 2) | 0xFF000000u,
             dark.color(QPalette::Button).rgb() | 0xFF000000u);
    const QImage arrows = f.main->imgArrows->pixmap().toImage();
    double strongest = 1;
    for (int y = 0; y < arrows.height(); ++y)
      for (int x = 0; x < arrows.width(); ++x)
        if (qAlpha(arrows.pixel(x, y)) == 255)
          strongest =
              std::max(strongest, Contrast(arrows.pixel(x, y), dark.color(QPalette::Window).rgb()));
    QVERIFY2(strongest >= 4.5, qPrintable(QString::number(strongest)));
    QCOMPARE(about.Label2->palette().color(about.Label2->foregroundRole()),
             dark.color(QPalette::Link));
    // The colour hint is a tool tip in the tool tips' colours.
    QCOMPARE(hint.palette().color(hint.backgroundRole()), dark.color(QPalette::ToolTipBase));
    QCOMPARE(hint.lblR->palette().color(hint.lblR->foregroundRole()),
             dark.color(QPalette::ToolTipText));
  }
};

QTEST_MAIN(TScreensTest)
#include "Screens_test.moc"
