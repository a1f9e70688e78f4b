// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Keyboard and screen-reader access, in each language. Every interactive control of every
// window and dialog has a name a screen reader can read (its own, a label's that names it,
// or its visible text) and, when the name is not its own visible text, a description; in
// English none of them is left in Russian. Every dialog label that names a control carries
// an Alt key that moves the focus to that control, and no key serves twice in one dialog.
// The desktop's keys for Exit, Close and Save As run those commands, and no key of the
// main window has two owners.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <map>

#include "GuiTestUtil.h"
#include "dialogs/ChartPaintBox32.h"
#include "dialogs/HSLRingPicker.h"
#include "dialogs/about.h"
#include "dialogs/uOptions.h"
#include "dialogs/uPrintForm.h"
#include "dialogs/uPrintSetup.h"
#include "dialogs/uProjDlg.h"
#include "platform/ImgView32.h"
#include "platform/Translations.h"
#include "platform/UpDown.h"
#include "shell/Color32TreeView.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"

namespace {

// A caption as shown: the mnemonic's ampersand gone, a doubled one kept once.
QString Shown(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out.trimmed();
}

QString Where(const QWidget* w) {
  QString path;
  for (const QObject* o = w; o; o = o->parent())
    path.prepend(QStringLiteral("/") + (o->objectName().isEmpty()
                                            ? QString::fromLatin1(o->metaObject()->className())
                                            : o->objectName()));
  return path;
}

// What a user works with, rather than reads; the scroll bars belong to their views and the
// parts of a combo or spin box to it.
bool Interactive(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return false;
  if (qobject_cast<const QScrollBar*>(w)) return false;
  // A header the view hides is no part of it a user meets.
  if (auto* h = qobject_cast<const QHeaderView*>(w); h && h->isHidden()) return false;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const TImgView32*>(w) || qobject_cast<const THSLRingPicker*>(w) ||
         qobject_cast<const TChartPaintBox32*>(w) || qobject_cast<const TPreviewView*>(w);
}

// The label beside the control that names it, as the accessibility bridge finds it: among
// the control's siblings.
const QLabel* LabelOf(const QWidget* w) {
  if (!w->parentWidget()) return nullptr;
  for (const QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->buddy() == w && !Shown(l->text()).isEmpty()) return l;
  return nullptr;
}

QString OwnText(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return Shown(b->text());
  return QString();
}

QString NameOf(const QWidget* w) {
  if (!w->accessibleName().trimmed().isEmpty()) return w->accessibleName();
  if (const QLabel* l = LabelOf(w)) return Shown(l->text());
  return OwnText(w);
}

// What a screen reader reads as the description (the bridge falls back on the tool tip).
QString DescriptionOf(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Description) : QString();
}

// The widgets of one top-level window, hidden ones too, and not those of its dialogs.
QList<QWidget*> WidgetsOf(QWidget* top) {
  QList<QWidget*> out;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->window() == top) out << w;
  return out;
}

// The faults of one window: unnamed controls, and named ones without a description.
QStringList Unnamed(QWidget* top, bool english, int* checked) {
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  QStringList out;
  for (QWidget* w : WidgetsOf(top)) {
    if (!Interactive(w)) continue;
    ++*checked;
    const QString name = NameOf(w);
    if (name.trimmed().isEmpty()) {
      out << Where(w) + QStringLiteral(": no name");
      continue;
    }
    const QString description = DescriptionOf(w);
    if (name != OwnText(w) && description.trimmed().isEmpty())
      out << Where(w) + QStringLiteral(" \"") + name + QStringLiteral("\": no description");
    if (english && (name.contains(cyrillic) || description.contains(cyrillic)))
      out << Where(w) + QStringLiteral(": Russian left: ") + name + QStringLiteral(" / ") +
                 description;
  }
  return out;
}

// Every mnemonic of a dialog with the text that carries it.
std::multimap<int, QString> Mnemonics(QWidget* dialog) {
  std::multimap<int, QString> out;
  auto add = [&](const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) out.emplace(key[0].toCombined(), text);
  };
  for (QWidget* w : WidgetsOf(dialog)) {
    if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) add(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
  }
  return out;
}

}  // namespace

class TKeyboardAccessTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

  // The dialogs: the program-wide ones (the main window and the hint left out) and those
  // made when needed.
  static QList<QDialog*> Dialogs(TProgramWindows& windows,
                                 std::vector<std::unique_ptr<QDialog>>& own) {
    TMainForm* main = windows.Main.get();
    own.push_back(std::make_unique<TPrintForm>(main));
    own.push_back(std::make_unique<TNewProjectDlg>(main));
    own.push_back(std::make_unique<TPrintSetupDialog>(main->PrintSetup(), main));
    QList<QDialog*> out;
    for (QWidget* w : windows.Order)
      if (auto* d = qobject_cast<QDialog*>(w)) out << d;
    for (const auto& d : own) out << d.get();
    return out;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("TINTAVO_CONFIG_DIR", dir_->path().toLocal8Bit());
  }
  void cleanup() { InstallTranslations(TLanguage::Russian); }

  void everyControlIsNamed_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("ru") << false;
    QTest::newRow("en") << true;
  }
  void everyControlIsNamed() {
    QFETCH(bool, english);
    InstallTranslations(english ? TLanguage::English : TLanguage::Russian);
    const auto windows = CreateProgramWindows();
    TMainForm* main = windows->Main.get();
    main->CommandLineFiles.clear();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    TMDIChild* doc = main->NewDocumentWindow(QStringLiteral("photo.png"));
    const TBitmap32 pic = TestPicture(40, 30);
    doc->LoadPicture(&pic, nullptr);
    QCoreApplication::processEvents();
    std::vector<std::unique_ptr<QDialog>> own;
    QList<QWidget*> tops(windows->Order.begin(), windows->Order.end());
    for (QDialog* d : Dialogs(*windows, own))
      if (!tops.contains(d)) tops << d;
    QStringList faults;
    int checked = 0;
    for (QWidget* top : tops) {
      // Shown once, so that whatever a window makes on showing is there too.
      if (top != main) top->show();
      QCoreApplication::processEvents();
      faults += Unnamed(top, english, &checked);
      if (top != main) top->hide();
    }
    for (TMDIChild* c : main->Children()) c->SetModified(false);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // The walk reached the controls the screen reader missed before.
    qInfo("%d controls", checked);
    QVERIFY2(checked > 80, qPrintable(QString::number(checked)));
    QList<QWidget*> before = {main->edtBrushSize, main->btnRGB,     main->btnHSL, main->tvColor,
                              doc->ImgView,       main->imgPalette, main->cbZoom};
    before << main->UpDown1->findChildren<QWidget*>();
    for (QWidget* w : before)
      QVERIFY2(!NameOf(w).isEmpty() && !DescriptionOf(w).isEmpty(), qPrintable(Where(w)));
  }

  void dialogLabelsHaveAltKeys_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("ru") << false;
    QTest::newRow("en") << true;
  }
  void dialogLabelsHaveAltKeys() {
    QFETCH(bool, english);
    InstallTranslations(english ? TLanguage::English : TLanguage::Russian);
    const auto windows = CreateProgramWindows();
    windows->Main->CommandLineFiles.clear();
    std::vector<std::unique_ptr<QDialog>> own;
    int pressed = 0;
    for (QDialog* d : Dialogs(*windows, own)) {
      const QString dialog = QString::fromLatin1(d->metaObject()->className());
      // No key twice in one dialog, whichever page shows.
      const std::multimap<int, QString> keys = Mnemonics(d);
      for (auto it = keys.begin(); it != keys.end(); ++it)
        QVERIFY2(keys.count(it->first) == 1,
                 qPrintable(dialog + QStringLiteral(": ") + it->second +
                            QStringLiteral(" shares ") + QKeySequence(it->first).toString()));
      // Each naming label has its key, and the key reaches its control.
      d->show();
      d->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(d));
      auto* options = qobject_cast<TfrmOptions*>(d);
      // Each page of the options, the last one again with the other method's edits enabled.
      const int pages = options ? options->trlOptions->count() : 1;
      for (int page = 0; page < pages + (options ? 1 : 0); ++page) {
        if (options) {
          options->trlOptions->setCurrentRow(std::min(page, pages - 1));
          if (page == pages) options->rbFast->setChecked(true);
        }
        QCoreApplication::processEvents();
        for (QWidget* w : WidgetsOf(d)) {
          // A naming label must have its key, which moves the focus to its control; a group
          // with a key moves it into the group.
          auto* label = qobject_cast<QLabel*>(w);
          auto* group = qobject_cast<QGroupBox*>(w);
          if (!w->isVisible() || (!(label && label->buddy()) && !group)) continue;
          const QString text = label ? label->text() : group->title();
          const QKeySequence key = QKeySequence::mnemonic(text);
          if (group && key.isEmpty()) continue;
          QVERIFY2(!key.isEmpty(), qPrintable(dialog + QStringLiteral(": ") + text));
          QWidget* target = label ? label->buddy() : group;
          if (!target->isEnabled()) continue;
          auto reached = [&] {
            QWidget* f = d->focusWidget();
            return f && (f == target || (group && group->isAncestorOf(f)));
          };
          // The focus starts elsewhere: on a button of the dialog outside the target.
          for (QAbstractButton* other : d->findChildren<QAbstractButton*>())
            if (other->isVisible() && other->isEnabled() && other != target &&
                !target->isAncestorOf(other)) {
              other->setFocus();
              break;
            }
          QVERIFY(!reached());
          const Qt::Key letter = key[0].key();
          QTest::sendKeyEvent(QTest::Click, d, letter, QString(QChar(letter)).toLower(),
                              Qt::AltModifier);
          QVERIFY2(reached(), qPrintable(dialog + QStringLiteral(": ") + key.toString() +
                                         QStringLiteral(" for ") + text));
          ++pressed;
        }
      }
      if (options) options->FormCreate();
      d->hide();
    }
    qInfo("%d Alt keys pressed", pressed);
    QVERIFY2(pressed >= 17, qPrintable(QString::number(pressed)));
  }

  void desktopKeysRunTheirCommands() {
    TMainFixture f;
    f.Start();
    TMDIChild* c = f.Open("a.png");
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    // No key has two owners among the window's commands and its own shortcuts.
    std::map<QString, QString> owner;
    auto own = [&](const QKeySequence& key, const QString& who) {
      const QString k = key.toString();
      QVERIFY2(owner.emplace(k, who).second,
               qPrintable(k + QStringLiteral(": ") + owner[k] + QStringLiteral(", ") + who));
    };
    for (QAction* a : f.main->actions())
      if (a->isVisible())
        for (const QKeySequence& key : a->shortcuts()) own(key, a->objectName());
    for (QShortcut* s : f.main->findChildren<QShortcut*>())
      if (s->isEnabled() && s->parent() == f.main.get())
        for (const QKeySequence& key : s->keys()) own(key, s->objectName());
    if (QTest::currentTestFailed()) return;
    for (const char* key : {"Ctrl+Q", "Ctrl+W", "Ctrl+Shift+S", "Ctrl+F4"})
      QVERIFY2(owner.count(QString::fromLatin1(key)), key);

    QSignalSpy saveAs(f.main->FileSaveAs1, &QAction::triggered);
    {
      TModalAnswerer answer([](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      });
      QTest::keyClick(c->ImgView, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QCOMPARE(saveAs.count(), 1);
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QSignalSpy closed(f.main->FileClose1, &QAction::triggered);
    QTest::keyClick(c->ImgView, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(f.main->Children().isEmpty());
    QSignalSpy exited(f.main->FileExit1, &QAction::triggered);
    QTest::keyClick(f.main.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(exited.count(), 1);
    QTRY_VERIFY(!f.main->isVisible());
    f.Stop();
  }
};

QTEST_MAIN(TKeyboardAccessTest)
#include "KeyboardAccess_test.moc"
