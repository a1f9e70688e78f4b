// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The editor's visible texts and default states, table by table: every command (caption, hint,
// shortcut, group, icon, checked and shown state), the menus and bars in order, the tool options,
// the status bar, the tool windows, the dialogs' captions and controls, the document captions, the
// recent-files captions and the file-dialog filters. Each window is also laid out and checked for
// texts that do not fit their controls. Which commands are enabled when is MainWindow_test's.
#include <QAbstractButton>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>
#include <set>

#include "GuiTestUtil.h"
#include "dialogs/ChartPaintBox32.h"
#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "dialogs/uProjDlg.h"
#include "document/CHILDWIN.h"
#include "engine/Progress.h"
#include "platform/Application.h"
#include "platform/UpDown.h"
#include "shell/FileDialogs.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"

namespace {

// Used for the Cyrillic literals, which stand in the source as UTF-8 bytes. Plain ASCII names go
// through fromLatin1 or QStringLiteral instead; sending a Cyrillic literal that way would turn
// each byte into a character of its own and no comparison could match.
QString U(const char* s) {
  return QString::fromUtf8(s);
}

// A caption as shown: an Alt key's ampersand is no part of the text, a doubled one shows once.
QString Shown(const QString& text) {
  // Built character by character rather than with remove('&'), because a doubled ampersand has to
  // leave one behind: "&Файл" gives "Файл", while "b&&w" gives "b&w".
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // Stepping over the first '&' means the character after it is copied unseen, so the second of
    // a pair survives. An '&' at the very end has nothing to mark and is kept as it stands.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Every text a user reads in the window: its caption, labels, buttons and group titles.
QStringList Texts(const QWidget* w) {
  // The caption goes in first, even when empty. findChildren descends through the whole tree and
  // does not look at visibility, so texts on pages that are not showing at the moment are
  // collected as well, and a dialog can be searched before it is shown.
  QStringList out{w->windowTitle()};
  for (const QLabel* l : w->findChildren<QLabel*>())
    if (!l->text().isEmpty()) out << Shown(l->text());
  for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (!b->text().isEmpty()) out << Shown(b->text());
  for (const QGroupBox* g : w->findChildren<QGroupBox*>()) out << Shown(g->title());
  return out;
}

// Shown texts that need more room than their control got (a clipped caption); word-wrapped
// labels are measured by the height they need at their width.
QStringList Clipped(const QWidget* w) {
  QStringList out;
  for (const QLabel* l : w->findChildren<QLabel*>()) {
    // isVisible() is false for a control inside a hidden parent, so a window that was never shown
    // yields an empty list and would pass unseen. Callers show the window first, and bring up each
    // page in turn where there are several. Labels that carry a picture have no text to clip.
    if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
    // A wrapping label has no single width it needs, so its width demand is set to 0 and just the
    // height at the present width can fail. Other labels are held to their size hint in both
    // directions.
    const QSize need = l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->sizeHint();
    // Two pixels of missing height are tolerated, as a hint of 17 in a label of 15 still passes; a
    // missing pixel of width is reported at once.
    if (l->width() < need.width() || l->height() < need.height() - 2)
      out << QStringLiteral("%1 [%2x%3 < %4x%5]")
                 .arg(l->text())
                 .arg(l->width())
                 .arg(l->height())
                 .arg(need.width())
                 .arg(need.height());
  }
  for (const QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // A widget without a minimum hint answers with an invalid size of -1 by -1. Raising it to at
    // least 0 by 0 makes such a button pass the width test instead of comparing with a negative
    // number.
    const QSize need = b->minimumSizeHint().expandedTo(QSize(0, 0));
    // The ampersand of an Alt key is not drawn as a character of its own, so it is left out of the
    // measured width.
    const int textW = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
    // The smaller of two demands counts: the style's minimum or the bare text plus 8 pixels. With
    // a style minimum of 75 and a text 20 wide, the button needs 28, so a narrow button whose
    // caption is still readable is not reported.
    if (b->width() < std::min(need.width(), textW + 8) || b->height() < b->fontMetrics().height())
      out << QStringLiteral("%1 [%2x%3]").arg(b->text()).arg(b->width()).arg(b->height());
  }
  // Group titles are measured on one line with 8 pixels to spare. As with the labels and buttons,
  // a group on a hidden page is passed over.
  for (const QGroupBox* g : w->findChildren<QGroupBox*>())
    if (g->isVisible() && g->width() < g->fontMetrics().horizontalAdvance(g->title()) + 8)
      out << g->title();
  return out;
}

// The items of a menu or bar: a command by its name, "-" for a separator, a submenu or an
// unnamed toggle by its caption.
QStringList Items(const QList<QAction*>& actions) {
  // Hidden actions are listed too, since nothing here asks for visibility. That lets the callers
  // compare a bar's complete order whatever tool or state is current. Submenu captions come back
  // raw, so an ampersand in one would show up in the comparison.
  QStringList out;
  for (const QAction* a : actions) {
    if (a->isSeparator())
      out << QStringLiteral("-");
    else if (a->menu())
      out << a->text();
    else if (auto* wa = qobject_cast<const QWidgetAction*>(a))
      out << wa->defaultWidget()->objectName();
    else
      out << a->objectName();
  }
  return out;
}

// QImage's == looks at size, format and pixels. Both sides of a comparison pass through this one
// size and format, so a difference means a different picture and not a different way of storing
// it.
QImage IconImage(const QIcon& icon) {
  return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The short and the long part of a hint "short|long"; a hint without a bar is both.
std::pair<QString, QString> HintParts(const QString& hint) {
  // The split is at the first bar, and blanks around it are kept. "Круг | Кисть круглой формы"
  // gives "Круг " and " Кисть круглой формы", so the tool tip is expected with its trailing blank.
  const int bar = int(hint.indexOf('|'));
  if (bar < 0) return {hint, hint};
  return {hint.left(bar), hint.mid(bar + 1)};
}

// With TINTAVO_SHOTS_DIR set, a picture of each window as laid out, to look at.
void Shot(QWidget* w, const QString& name) {
  // With the variable unset this does nothing, so calls to it can stay in the tests. The result of
  // save() is not looked at: a directory that does not exist costs the picture but fails no test.
  const QString dir = qEnvironmentVariable("TINTAVO_SHOTS_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and they all work on the one set
// of windows that initTestCase builds. The slots that check start-up values therefore depend on
// earlier ones leaving those values alone, and a slot that changes shared state, such as the
// window size, the status text or the recent files, puts it back or clears it before it ends.
class TConformanceTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Declared after dir_, so that the windows go before the temporary directory does, even if
  // cleanupTestCase were not reached.
  std::unique_ptr<TProgramWindows> w_;
  // Valid from initTestCase until cleanupTestCase resets w_; pointers taken from here must not be
  // kept beyond that.
  TMainForm* Main() { return w_->Main.get(); }
  // Searches all descendants by object name and gives nullptr if there is none, so the caller has
  // to check the result before using it.
  QAction* Act(const QString& name) { return Main()->findChild<QAction*>(name); }

 private slots:
  // A failure in this slot makes Qt Test skip the test slots, so none of them has to check again
  // that the windows exist.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Has to come before the application and its windows are set up. They are to start from an
    // empty configuration directory, or settings saved on this machine could replace the defaults
    // that the tests compare with.
    qputenv("TINTAVO_CONFIG_DIR", dir_.path().toLocal8Bit());
    SetUpApplication(*qApp);
    w_ = CreateProgramWindows();
    // Emptied before the window is shown, so that arguments meant for the test program, such as
    // the name of a single slot to run, are not left standing there as files to open.
    Main()->CommandLineFiles.clear();
    // The size that the tests work at; mainWindowUnclipped changes it and returns to these same
    // numbers.
    Main()->resize(1000, 760);
    Main()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Main()));
  }
  void cleanupTestCase() {
    // A slot that failed halfway can leave a changed document behind. Clearing the flag keeps the
    // closing of the windows from depending on an answer about unsaved work, which nobody would
    // give here.
    for (TMDIChild* c : Main()->Children()) c->SetModified(false);
    // Done here by hand, so the windows are gone while the application object still exists.
    w_.reset();
  }

  // Each row is looked up by object name and compared with the live action, so the order of the
  // rows has no meaning. A last pass goes the other way, from the window's actions to the table,
  // so that a new command has to be entered here as well.
  void commandTable() {
    struct Row {
      // The shortcut is the design's own key, "" if it gives none; it is then the first added key,
      // if there is one, that has to be the command's main key.
      const char *name, *category, *caption, *shortcut;
      // Index for TMainForm::CommandIcon, or -1 for a command without a picture.
      int image;
      const char* hint;  // nullptr: the command has none
      // 0 stands for a command that cannot be checked, 1 for a member of ToolGroup and 2 for one
      // of ShapeGroup. 3 marks a toggle that belongs to no group, so several of those can be on
      // together.
      int group;
      // The states expected right after start-up, before any document is open.
      bool checked, hidden;
      // Keys added beside the design's, as desktop programs have them; the first key of all
      // is the one menus show.
      const char* added = "";
    };
    // Captions and hints are compared character for character, so double blanks and the blanks
    // around a bar count as part of the expected text.
    const Row rows[] = {
        {"FileNew1", "File", "Новый", "Ctrl+N", 6, "Новый|Создает новый файл", 0, false, true},
        {"FileOpen1", "File", "Открыть", "Ctrl+O", 7, "Открыть|Открывает файл", 0, false, false},
        {"FileClose1", "File", "Закрыть", "Ctrl+F4", -1, "Закрыть|Закрывает текущий файл", 0, false,
         false, "Ctrl+W"},
        {"FileSave1", "File", "Сохранить", "Ctrl+S", 8, "Сохранить|Сохраняет текущий файл", 0,
         false, false},
        {"FileSaveAs1", "File", "Сохранить как...", "", 22,
         "Сохранить как|Сохраняет текущий файл под другим  именем", 0, false, false,
         "Ctrl+Shift+S"},
        {"FileExit1", "File", "Выход", "", -1, "Выход|Выход из приложения (программы)", 0, false,
         false, "Ctrl+Q"},
        {"EditCut1", "Edit", "Вырезать", "Ctrl+X", 0,
         "Вырезать|Вырезает выбранное и помещает его в Буфер обмена", 0, false, true},
        {"WindowCascade1", "Window", "Каскадом", "", 17, "Каскадом", 0, false, false},
        {"WindowTileHorizontal1", "Window", "Сверху вниз", "", 15, "Сверху вниз", 0, false, false},
        {"WindowTileVertical1", "Window", "Слева направо", "", 16, "Слева направо", 0, false,
         false},
        {"WindowMinimizeAll1", "Window", "Свернуть все", "", -1, "Свернуть все", 0, false, false},
        {"WindowArrangeAll1", "Window", "Упорядочить все", "", -1, "Упорядочить все", 0, false,
         false},
        {"HelpAbout1", "Help", "О программе", "", 27,
         "О программе|На экран выводится информация о версии программы и авторских правах.", 0,
         false, false},
        {"Freehand", "Tools", "Кисть", "B", 18, "Кисть|Используется для нанесения разметки.", 1,
         true, false},
        {"Zoom", "Tools", "Масштаб", "Z", 12, "Масштабl|Изменяет масштаб изображения", 1, false,
         false},
        {"Process", "Tools", "Окраска", "C", 5,
         "Окрашивание|Используйте для процесса  окрашивания  после нанесения маркировок", 0, false,
         false},
        {"Erase", "Tools", "Ластик", "E", 13, "Ластик|Используется для удаления маркировки", 1,
         false, false},
        {"Eyedrop", "Tools", "Пипетка", "I", 19,
         "Пипетка|Используется для выбора цвета переднего плана и цвета фона", 1, false, false},
        {"FileImport", "File", "Импорт разметки", "Ctrl+I", -1, nullptr, 0, false, false},
        {"toCircle", "Tool Options", "Круг", "", 20, "Круг | Кисть круглой формы", 2, true, false},
        {"toSquare", "Tool Options", "Квадрат", "", 21, "Квадрат | Кисть, имеющая форму квадрата",
         2, false, false},
        {"EditPaste1", "Edit", "Вставить", "Ctrl+V", 2,
         "Вставить|Вставляется содержимое из буфера обмена", 0, false, false},
        {"EditCopy1", "Edit", "Копировать", "Ctrl+C", 1,
         "Копировать | Копирует выбранные изображения в буфер обмена", 0, false, false},
        {"EditUndo", "Edit", "Вернуть", "Ctrl+Z", 3, nullptr, 0, false, false},
        {"EditRedo", "Edit", "Восстановить", "Ctrl+Shift+Z", 4, nullptr, 0, false, false},
        {"EditClear", "Edit", "Очистить область", "", 23, nullptr, 0, false, false},
        {"WindowFitToImage", "Window", "Подогнать изображение", "", -1, nullptr, 0, false, false},
        {"CollapseAll", "TreeView", "Свернуть все", "", -1, nullptr, 0, false, false},
        {"ExpandAll", "TreeView", "Развернуть все", "", -1, nullptr, 0, false, false},
        {"AddBackground", "TreeView", "Добавить цвет фона", "", -1, nullptr, 0, false, false},
        {"AddForeground", "TreeView", "Добавить цвет переднего плана", "", -1, nullptr, 0, false,
         false},
        {"NewCategory", "TreeView", "Новая Категория", "", -1, nullptr, 0, false, false},
        {"EditCategory", "TreeView", "Редактировать Категорию", "", -1, nullptr, 0, false, false},
        {"DeleteSelected", "TreeView", "Удалить выбранный элемент", "", -1, nullptr, 0, false,
         false},
        {"ColorReplacer", "Tools", "Замена цвета", "R", 24,
         "Замена цвета|Используется для изменения маркировки (CTRL+ клик, изменяет все маркировки "
         "с тем же самым цветом)",
         1, false, false},
        {"Options", "Edit", "Опции", "", 25, nullptr, 0, false, false},
        {"TintavoHelp", "Help", "Помощь Tintavo", "F1", 26, nullptr, 0, false, false},
        {"TintavoHelpFr", "Help", "Помощь Tintavo (Французский язык)", "", 26, nullptr, 0, false,
         false},
        {"Hand", "Tools", "Рука", "H", 28, "Инструмент Рука|Используется для прокрутки изображение",
         1, false, false},
        {"CopyStrokes", "Edit", "Копировать область", "", -1, nullptr, 0, false, false},
        {"PasteStrokes", "Edit", "Вставить область", "", -1, nullptr, 0, false, false},
        {"FilePrint", "File", "Печать", "Ctrl+P", 14, "Печать|Печать выбранных изображений", 0,
         false, false},
        {"ShowColour", "View", "Показать цвет", "V", 29,
         "Показать цвет|Окрашенный результат на месте серого изображения", 3, false, false},
        {"ShowMarks", "View", "Показать разметку", "Shift+V", -1,
         "Показать разметку|Рисует разметку поверх изображения", 3, true, false},
        {"CompareView", "View", "Сравнить до и после", "D", 30,
         "Сравнить до и после|Слева от разделителя оригинал, справа результат; O — оригинал "
         "целиком",
         3, false, false},
        {"LinkView", "View", "Связать с исходным", "L", 31,
         "Связать с исходным|Масштаб и прокрутка результата и исходного документа связаны", 3,
         false, false},
    };
    // Keyed by image index, not by command, so two commands that share a picture, such as
    // TintavoHelp and TintavoHelpFr with 26, give one entry and are not reported as look-alikes
    // below.
    std::map<int, QImage> iconOf;
    for (const Row& r : rows) {
      const QString name = QString::fromLatin1(r.name);
      QAction* a = Act(name);
      // QVERIFY2 leaves the slot when it fails, so the lines below never work on a null action,
      // and the message names the missing command.
      QVERIFY2(a, r.name);
      QCOMPARE(a->text(), U(r.caption));
      QCOMPARE(a->property("category").toString(), QString::fromLatin1(r.category));
      // The empty string is caught first so that a row without added keys gives a list with no
      // entries, and added.value(0) further down then gives an empty key sequence.
      const QList<QKeySequence> added =
          r.added[0] ? QKeySequence::listFromString(QString::fromLatin1(r.added))
                     : QList<QKeySequence>();
      // Three cases. FileClose1 has Ctrl+F4 from the design, so that comes first and Ctrl+W is
      // merely among its keys. FileSaveAs1 has no design key, so its added Ctrl+Shift+S must be
      // the main one. A row with neither must have no shortcut.
      QCOMPARE(a->shortcut(),
               r.shortcut[0] ? QKeySequence(QString::fromLatin1(r.shortcut)) : added.value(0));
      for (const QKeySequence& key : added) QVERIFY2(a->shortcuts().contains(key), r.name);
      if (r.hint) {
        const auto [shortHint, longHint] = HintParts(U(r.hint));
        // The short part is what a button shows under the mouse, the long part what goes to the
        // status bar.
        QCOMPARE(a->toolTip(), shortHint);
        QCOMPARE(a->statusTip(), longHint);
      } else {
        // The tool tip is left out on purpose here: an action without one of its own answers with
        // its caption, so it would not be empty.
        QCOMPARE(a->statusTip(), QString());
      }
      QCOMPARE(a->isVisible(), !r.hidden);
      // Hiding alone is not taken as enough. The command must be disabled as well, so that a key
      // such as the Ctrl+N of FileNew1 does not start something the user cannot see.
      if (r.hidden) QVERIFY2(!a->isEnabled(), r.name);
      QCOMPARE(a->isCheckable(), r.group != 0);
      QCOMPARE(a->isChecked(), r.checked);
      // Groups 0 and 3 both end at nullptr; the comparison then proves that a plain command or a
      // free toggle was not put into an exclusive group by mistake.
      QActionGroup* group = r.group == 1   ? Main()->ToolGroup
                            : r.group == 2 ? Main()->ShapeGroup
                                           : nullptr;
      QCOMPARE(a->actionGroup(), group);
      if (group) QVERIFY(group->isExclusive());
      // Every image index has its own picture, and the command shows it.
      QCOMPARE(a->icon().isNull(), r.image < 0);
      // A property that was never set reads as 0, so commands without a picture must really carry
      // the value -1 to pass.
      QCOMPARE(a->property("imageIndex").toInt(), r.image);
      if (r.image >= 0) {
        const QImage img = IconImage(a->icon());
        QVERIFY2(!img.isNull() && img != QImage(16, 16, img.format()), r.name);
        // Ties the number in the table to the picture on screen: the property could be right while
        // the action was given another icon.
        QCOMPARE(img, IconImage(TMainForm::CommandIcon(r.image)));
        iconOf[r.image] = img;
      }
    }
    if (!qEnvironmentVariable("TINTAVO_SHOTS_DIR").isEmpty()) {
      // One row of 32 cells, 36 pixels each, with a margin of 2 around a 32 pixel icon. Icon 31
      // starts at 31 * 36 + 2 = 1118 and ends at 1150, inside the width of 1152.
      QImage sheet(32 * 36, 36, QImage::Format_ARGB32);
      sheet.fill(Qt::white);
      QPainter p(&sheet);
      for (int i = 0; i < 32; ++i) TMainForm::CommandIcon(i).paint(&p, i * 36 + 2, 2, 32, 32);
      // The painter has to let go of the image before it is saved, because both are still in scope
      // here.
      p.end();
      sheet.save(qEnvironmentVariable("TINTAVO_SHOTS_DIR") + QStringLiteral("/icons.png"));
    }
    // The inner loop starts one past the outer, so each pair is compared once and no picture is
    // compared with itself.
    for (auto i = iconOf.begin(); i != iconOf.end(); ++i)
      for (auto j = std::next(i); j != iconOf.end(); ++j)
        QVERIFY2(
            i->second != j->second,
            qPrintable(QStringLiteral("images %1 and %2 look alike").arg(i->first).arg(j->first)));
    // No command the table does not list.
    std::set<QString> listed;
    for (const Row& r : rows) listed.insert(QString::fromLatin1(r.name));
    // A non-empty category property is what marks an action as a command. Others on the window,
    // such as a bar's toggle, are left out of the check.
    for (QAction* a : Main()->actions())
      if (!a->property("category").toString().isEmpty())
        QVERIFY2(listed.count(a->objectName()), qPrintable(a->objectName()));
  }

  void menus() {
    // menuBar() creates an empty bar if the window has none, so a null check would prove nothing;
    // the object name is what shows that this is the program's own bar.
    QMenuBar* bar = Main()->menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("tbtMenu"));
    QCOMPARE(bar->windowTitle(), U("Главное меню"));
    struct MenuRow {
      const char *title, *hint;
      // In the notation of Items(): object names for commands, "-" for separators, and a caption,
      // written with U(), where the entry opens a submenu.
      QStringList items;
    };
    const MenuRow rows[] = {
        {"Файл",
         "Файловые команды",
         {"FileOpen1", U("Открыть снова"), "FileImport", "-", "FileSave1", "FileSaveAs1",
          "FileClose1", "-", "FilePrint", "-", "FileExit1"}},
        {"Правка",
         "Команды редактирования",
         {"EditUndo", "EditRedo", "-", "EditCopy1", "EditPaste1", "-", "CopyStrokes",
          "PasteStrokes", "EditClear", "-", "Options"}},
        {"Вид",
         "",
         {U("Панель инструментов"), "-", "actStatusBar", "actPreview", "-", "ShowColour",
          "ShowMarks", "CompareView", "LinkView"}},
        {"Инструменты",
         "Команды редактирования",
         {"Freehand", "Erase", "Eyedrop", "ColorReplacer", "Zoom", "Hand", "-", "Process"}},
        {"Окно",
         "Управление окнами",
         {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1", "WindowMinimizeAll1",
          "WindowArrangeAll1", "-", "WindowFitToImage"}},
        {"Справка", "Разделы помощи", {"TintavoHelp", "TintavoHelpFr", "-", "HelpAbout1"}},
    };
    const QList<QAction*> top = bar->actions();
    // Checked before the loop, which runs over the live menus and uses the same index for rows; a
    // menu too many would otherwise read past the end of the table.
    QCOMPARE(top.size(), qsizetype(std::size(rows)));
    for (int i = 0; i < int(top.size()); ++i) {
      QVERIFY(top[i]->menu());
      // The Alt key's letter is not part of the table, so the ampersand is taken out and any
      // choice of letter passes.
      QCOMPARE(QString(top[i]->text()).remove('&'), U(rows[i].title));
      QCOMPARE(top[i]->statusTip(), U(rows[i].hint));
      // The whole list is compared at once, so an entry that is missing, extra or out of place
      // fails, and so does a separator that moved.
      QCOMPARE(Items(top[i]->menu()->actions()), rows[i].items);
    }
    // The captions the menus show: the table's, the file command as "Импорт разметки".
    QCOMPARE(Main()->FileImport->text(), U("Импорт разметки"));
    QCOMPARE(Main()->actStatusBar->text(), U("Строка состояния"));
    QVERIFY(Main()->actStatusBar->isCheckable() && Main()->actStatusBar->isChecked());
    // The preview's window, shown, with its own toggle.
    QAction* preview = Main()->ttbPreview->toggleViewAction();
    // A dock's own toggle action takes its caption from the window title and its check mark from
    // whether the dock is shown, so this also proves that the preview is open at start-up.
    QCOMPARE(preview->text(), U("Предпросмотр"));
    QVERIFY(preview->isCheckable() && preview->isChecked());
    // "Вид" > "Панель инструментов": one checked toggle per bar, in order.
    QMenu* bars = top[2]->menu()->actions()[0]->menu();
    // The captions are gathered first and compared as one list, which checks their order and their
    // number together. The preview is not among them, since it has its own entry in the menu.
    QStringList toggles;
    for (QAction* t : bars->actions()) {
      QVERIFY(t->isCheckable() && t->isChecked());
      toggles << t->text();
    }
    QCOMPARE(toggles,
             QStringList({U("Файл / Правка / Окно"), U("Инструменты"), U("Опции инструмента"),
                          U("Палитра цветов"), U("Предв. установки цвета")}));
  }

  void toolBars() {
    QCOMPARE(Main()->windowTitle(), QStringLiteral("Tintavo BETA 0.7.1"));
    QCOMPARE(Main()->ttbFile->windowTitle(), U("Файл / Правка / Окно"));
    QCOMPARE(Main()->tlbTools->windowTitle(), U("Инструменты"));
    QCOMPARE(Main()->ttbToolOptions->windowTitle(), U("Опции инструмента"));
    // FileNew1 and EditCut1 are expected here although commandTable has them as hidden: they keep
    // their place in the bar's action list.
    QCOMPARE(Items(Main()->ttbFile->actions()),
             QStringList({"FileNew1", "FileOpen1", "FileSave1", "FilePrint", "-", "EditUndo",
                          "EditRedo", "-", "EditCut1", "EditCopy1", "EditPaste1", "-",
                          "WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1"}));
    QCOMPARE(Items(Main()->tlbTools->actions()),
             QStringList({"Freehand", "Erase", "Eyedrop", "ColorReplacer", "Zoom", "Hand", "-",
                          "Process", "ShowColour", "CompareView"}));
    // Every visible button of the bars shows its command's picture and hint.
    for (QToolBar* tb : {Main()->ttbFile, Main()->tlbTools, Main()->ttbToolOptions})
      for (QAction* a : tb->actions()) {
        // These have no tool button of their own: a separator is a line, and a widget action shows
        // the panel it was given.
        if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
        auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(a));
        // widgetForAction gives nullptr for an action the bar does not show as a widget, and the
        // cast gives nullptr for anything but a tool button; both end here.
        QVERIFY2(b, qPrintable(a->objectName()));
        QVERIFY(!b->icon().isNull());
        QCOMPARE(b->toolTip(), a->toolTip());
      }
    // The nine tool option items, in order.
    QCOMPARE(Items(Main()->ttbToolOptions->actions()),
             QStringList({"pnlBrush", "-", "pnlShape", "toCircle", "toSquare", "pnlEyedrop",
                          "pnlZoom", "pnlColorReplacer", "pnlHand"}));
    // ToolOptionItems has to hold the bar's own actions in the bar's order, since an item is shown
    // or hidden through its index. The comparison above has already established that there are
    // nine.
    for (int i = 0; i < 9; ++i)
      QCOMPARE(Main()->ToolOptionItems[i], Main()->ttbToolOptions->actions()[i]);
    // findChildren does not return the widget it is called on. A panel that is itself a label is
    // therefore added separately, so the test does not depend on which of the two ways a panel is
    // built.
    auto label = [&](QWidget* panel) {
      QStringList out;
      for (QLabel* l : panel->findChildren<QLabel*>()) out << l->text();
      if (auto* l = qobject_cast<QLabel*>(panel)) out << l->text();
      return out;
    };
    QCOMPARE(label(Main()->pnlBrush), QStringList({U("Размер")}));
    QCOMPARE(Main()->edtBrushSize->text(), QStringLiteral("2"));
    // Both parts keep the blanks next to the bar, so the expected tool tip ends in a blank and the
    // long hint begins with one.
    const auto [sizeTip, sizeLong] = HintParts(U("Размер кисти | Устанавка  размера  кисти"));
    QCOMPARE(Main()->edtBrushSize->toolTip(), sizeTip);
    QCOMPARE(Main()->edtBrushSize->statusTip(), sizeLong);
    QCOMPARE(Main()->UpDown1->Min, 1);
    // The edit field and the up-down control beside it must agree on the starting size, so the 2
    // is checked in both.
    QCOMPARE(Main()->UpDown1->Position(), 2);
    QCOMPARE(Main()->lblShape->text(), U("Форма"));
    QCOMPARE(label(Main()->pnlEyedrop), QStringList({U("Пипетка")}));
    QCOMPARE(Main()->lblZoom->text(), U("Масштаб"));
    QCOMPARE(label(Main()->pnlColorReplacer), QStringList({U("Замена цвета")}));
    QCOMPARE(label(Main()->pnlHand), QStringList({U("Рука")}));
    // The zoom box: 26 entries, no typing.
    QStringList zoom;
    // The texts are read as displayed. Their 26 values are the factors of ZoomLevels in the same
    // order, 0.1 as "10%" up to 30 as "3000%", which zoomLevelsAndFixedDialogs checks on its own.
    for (int i = 0; i < Main()->cbZoom->count(); ++i) zoom << Main()->cbZoom->itemText(i);
    QCOMPARE(zoom, QStringList({"10%",   "12%",   "15%",   "20%",   "25%",  "30%",  "40%",
                                "50%",   "60%",   "80%",   "100%",  "120%", "150%", "200%",
                                "250%",  "300%",  "400%",  "500%",  "600%", "800%", "1000%",
                                "1200%", "1500%", "2000%", "2500%", "3000%"}));
    QVERIFY(!Main()->cbZoom->isEditable());
    // Freehand at start-up: items 0 to 4 shown.
    for (int i = 0; i < 9; ++i) QCOMPARE(Main()->ToolOptionItems[i]->isVisible(), i <= 4);
  }

  void statusBarAndToolWindows() {
    QStatusBar* sb = Main()->statusBar();
    QCOMPARE(sb->objectName(), QStringLiteral("StatusBar"));
    QCOMPARE(Main()->StatusPanels[0]->text(), U("Сохранить все"));
    QCOMPARE(Main()->StatusPanels[0]->width(), 500);
    QCOMPARE(Main()->StatusPanels[1]->text(), QString());
    // alignment() can also hold a vertical flag, so the right-hand bit is picked out and not
    // compared as a whole.
    QVERIFY(Main()->StatusPanels[1]->alignment() & Qt::AlignRight);
    QCOMPARE(Main()->StatusPanels[2]->width(), 210);
    // A long hint in panel 1 is shown whole, over the empty panel 2.
    QStatusTipEvent tip(Main()->ColorReplacer->statusTip());
    // The window gets the same kind of event that Qt sends when the mouse rests on a menu entry,
    // so no menu has to be opened. sendEvent returns after it has been handled.
    QCoreApplication::sendEvent(Main(), &tip);
    // A changed panel width takes effect when the layout runs, which may be through a posted
    // event; without this the widths below could still be the old ones.
    QCoreApplication::processEvents();
    QCOMPARE(Main()->StatusPanels[0]->text(), Main()->ColorReplacer->statusTip());
    const QLabel* first = Main()->StatusPanels[0];
    QVERIFY(first->width() > first->fontMetrics().horizontalAdvance(first->text()));
    // Panel 3 keeps its place, so the extra room for the hint was taken from the empty panel
    // between them.
    QCOMPARE(Main()->StatusPanels[2]->width(), 210);
    // Sending the starting text again has to bring back the starting width too, which leaves the
    // bar as the later slots expect it.
    QStatusTipEvent back(U("Сохранить все"));
    QCoreApplication::sendEvent(Main(), &back);
    QCoreApplication::processEvents();
    QCOMPARE(Main()->StatusPanels[0]->width(), 500);

    struct Dock {
      QDockWidget* w;
      const char* caption;
    } docks[] = {{Main()->ttbColors, "Палитра цветов"},
                 {Main()->ttbColorPresets, "Предв. установки цвета"},
                 {Main()->ttbPreview, "Предпросмотр"}};
    for (const Dock& d : docks) {
      QCOMPARE(d.w->windowTitle(), U(d.caption));
      QCOMPARE(d.w->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      // Being allowed on both sides says nothing about where a dock starts, so its actual place is
      // checked separately.
      QCOMPARE(Main()->dockWidgetArea(d.w), Qt::RightDockWidgetArea);
      QVERIFY(d.w->isVisible());
      // The title bar shows the whole caption.
      QVERIFY(d.w->width() >= d.w->fontMetrics().horizontalAdvance(d.w->windowTitle()) + 40);
    }
    QVERIFY(Main()->ttbColors->widget()->width() >= 100);
    QVERIFY(Main()->ttbColors->widget()->height() >= 150);
    // The palette's controls: mode buttons with their hints, the swatches with their captions.
    const auto [rgbTip, rgbLong] = HintParts(U("Палитра цветов RGB |Красный/Зеленый/Синий цвет"));
    QCOMPARE(Main()->btnRGB->toolTip(), rgbTip);
    QCOMPARE(Main()->btnRGB->statusTip(), rgbLong);
    const auto [hsTip, hsLong] = HintParts(U("Палитра цветов HS |Тон/Насыщенность"));
    QCOMPARE(Main()->btnHSL->toolTip(), hsTip);
    QCOMPARE(Main()->btnHSL->statusTip(), hsLong);
    // HS is the mode the palette starts in; the same default is checked from the other side as
    // rbHS in optionsDialog.
    QVERIFY(Main()->btnHSL->isChecked() && !Main()->btnRGB->isChecked());
    QVERIFY(!Main()->btnRGB->icon().isNull() && !Main()->btnHSL->icon().isNull());
    QCOMPARE(Main()->pnlFG->text(), QStringLiteral("FG"));
    QCOMPARE(Main()->pnlBG->text(), QStringLiteral("BG"));
    // WindowText is the caption's colour and Window the fill. At start-up the foreground is black
    // and the background white, and each caption is in the opposite colour so that it can be read
    // on its own swatch.
    QCOMPARE(Main()->pnlFG->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(Main()->pnlBG->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(Main()->pnlFG->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(Main()->pnlBG->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!Main()->imgArrows->pixmap().isNull());
    QVERIFY(Main()->imgPalette->isVisible());
  }

  void optionsDialog() {
    // The dialog belongs to the set built in initTestCase, and this is the pointer the program
    // itself uses, so changes made to its controls here would stay for the slots that follow.
    TfrmOptions* d = frmOptions;
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), U("Параметры"));
    QStringList pages;
    for (int i = 0; i < d->trlOptions->count(); ++i) {
      pages << d->trlOptions->item(i)->text();
      // The number stored with a list entry and the Tag of a panel are what connect the two: entry
      // 1, "File", goes with the panel tagged 1. Reordering one side without the other would open
      // the wrong page.
      QCOMPARE(d->trlOptions->item(i)->data(Qt::UserRole).toInt(), i);
    }
    QCOMPARE(pages, QStringList({"General", "File", "Colorization"}));
    QCOMPARE(d->pnlGeneral->property("Tag").toInt(), 0);
    QCOMPARE(d->pnlFile->property("Tag").toInt(), 1);
    QCOMPARE(d->pnlColorization->property("Tag").toInt(), 2);
    // The blanks at the ends of group titles and labels belong to the texts and have to match.
    const char* texts[] = {
        "OK", "Отмена", "Помощь",
        // General
        " Палитра цветов ", "Палитра HS (Тон, Насыщенность)",
        "Палитра RGB (Красный, Зеленый, Синий)", " Система отката ", "Использование памяти: ", "Мб",
        "Использовать сжатие",
        // File
        " Загрузка / Сохранение ", "Подтверждать закрытие несохраненных изображений",
        "Запоминать последние ", "Очистить", "Качество JPEG: ", "Низкое", "Высокое",
        // Colorization
        " Метод окраски ", "Быстро",
        "Быстрая окраска занимает меньше времени, чем медленная, но иногда может приводить к "
        "неточным результатам.",
        "Коэфф.смешиваниия: ", "Интенсивность: ", "Фильтр", "Медленно",
        "Дает более точный результат за счет времени обработки, но требует более тщательной  "
        "разметки.",
        "Размер блока: "};
    // Read before the dialog is shown; since Texts() ignores visibility, one call covers the three
    // pages.
    const QStringList have = Texts(d);
    // contains() looks for an entry equal to the whole text, not for part of one. It does not
    // notice order or additional texts.
    for (const char* t : texts) QVERIFY2(have.contains(U(t)), t);
    QVERIFY(d->btnOK->isDefault());
    // First start: the defaults.
    QVERIFY(d->rbHS->isChecked() && d->chkUndoCompr->isChecked() &&
            d->chkConfirmClose->isChecked());
    QCOMPARE(d->edtUndoMem->text(), QStringLiteral("64"));
    QCOMPARE(d->edtMRU->text(), QStringLiteral("4"));
    QCOMPARE(d->tbJPEGQ->value(), 90);
    QCOMPARE(d->lblJPEGQ->text(), QStringLiteral("90"));
    QCOMPARE(d->tbJPEGQ->minimum(), 1);
    QCOMPARE(d->tbJPEGQ->maximum(), 100);
    QCOMPARE(d->tbJPEGQ->tickInterval(), 10);
    // The two methods lock each other's fields: with the slow one chosen the block size can be
    // edited, while the blend, intensity and filter controls of the fast one are disabled. They
    // still keep their default values, which are checked below.
    QVERIFY(d->rbSlow->isChecked() && d->edtBlockSize->isEnabled());
    QVERIFY(!d->edtBlendFactor->isEnabled() && !d->edtRelevenceFactor->isEnabled());
    QVERIFY(!d->chkDenoise->isEnabled() && !d->chkDenoise->isChecked());
    QCOMPARE(d->edtBlendFactor->text(), QStringLiteral("4"));
    QCOMPARE(d->edtRelevenceFactor->text(), QStringLiteral("3"));
    QCOMPARE(d->edtBlockSize->text(), QStringLiteral("85000"));
    // Each page laid out without a clipped text.
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Clipped() passes over controls on hidden pages, so each page has to be made current and laid
    // out before it can be measured.
    for (int page = 0; page < 3; ++page) {
      d->trlOptions->setCurrentRow(page);
      QCoreApplication::processEvents();
      QCOMPARE(Clipped(d), QStringList());
      Shot(d, QStringLiteral("options%1").arg(page));
    }
    // The loop has left page 2 current. That is what makes the next check worth something: row 0
    // after showing again can come only from the dialog going back to it.
    d->hide();
    // Each showing starts on the General page.
    d->show();
    QCOMPARE(d->trlOptions->currentRow(), 0);
    QVERIFY(d->pnlGeneral->isVisible() && !d->pnlColorization->isVisible());
    d->hide();
  }

  void colourDialogAndHint() {
    TColorDialog* d = ColorDialog;
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), U("Палитра цветов"));
    const QStringList have = Texts(d);
    for (const char* t : {"R:", "G:", "B:", "Текущий:", "Предыдущий:", "OK", "Отмена"})
      QVERIFY2(have.contains(U(t)), t);
    QVERIFY(d->btnOK->isDefault());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(Clipped(d), QStringList());
    // focusWidget() tells which child would have the focus within this dialog, so the check does
    // not need the desktop to make the window active.
    QCOMPARE(d->focusWidget(), d->btnOK);
    Shot(d, "colour");
    d->hide();

    TColorHint* h = ColorHint;
    QVERIFY(h);
    QCOMPARE(h->lblR->text(), QStringLiteral("R: 255"));
    QCOMPARE(h->lblG->text(), QStringLiteral("G: 255"));
    QCOMPARE(h->lblB->text(), QStringLiteral("B: 255"));
    // The three flags together make it a hint and not a dialog: no border, above the other
    // windows, and never taking the keyboard from the window being worked in.
    QVERIFY(h->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(h->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(h->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The three components differ from each other, so swapped channels would show in the labels.
    // The call must also make the hint visible, or Clipped() below would have nothing to measure.
    h->ShowColorAt(500, 300, Color32(153, 102, 51));
    QCOMPARE(h->lblR->text(), QStringLiteral("R: 153"));
    QCOMPARE(h->lblG->text(), QStringLiteral("G: 102"));
    QCOMPARE(h->lblB->text(), QStringLiteral("B: 51"));
    QCoreApplication::processEvents();
    QCOMPARE(Clipped(h), QStringList());
    Shot(h, "hint");
    h->hide();
  }

  void progressDialog() {
    TfrmProgress* d = frmProgress;
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), U("Окрашивание..."));
    QCOMPARE(d->btnCancel->text(), U("Отмена"));
    // Checked as a setting; the dialog is shown directly below, so the test does not wait for the
    // timer to fire.
    QCOMPARE(d->Timer->interval(), 600);
    // The dialog exists from start-up on but must stay out of sight until there is progress to
    // show.
    QVERIFY(!d->isVisible());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(Clipped(d), QStringList());
    QVERIFY(d->ProgressBar->width() >= 300);
    QCOMPARE(d->focusWidget(), d->btnCancel);
    Shot(d, "progress");
    d->hide();
  }

  void smallDialogs() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tintavo BETA"));
    TAboutBox* about = AboutBox;
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), U("О программе"));
    QCOMPARE(about->ProductName->text(), U("Tintavo - "));
    QCOMPARE(about->Version->text(), U("Версия 0.7.1 Beta - от 24.01. 2006"));
    QCOMPARE(about->Comments->text(), U("Поддержка:"));
    QCOMPARE(about->OKButton->text(), QStringLiteral("OK"));
    // The wording of these labels is left open; they just must not be empty.
    QVERIFY(!about->Label2->text().isEmpty());
    QVERIFY(!about->Label3->text().isEmpty() && !about->Label4->text().isEmpty());
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY(!about->ProgramIcon->pixmap().isNull());
    QCOMPARE(Clipped(about), QStringList());
    QCOMPARE(about->focusWidget(), about->OKButton);
    Shot(about, "about");
    about->hide();

    // Made for this slot with the main window as parent. As a local it is destroyed at the end of
    // the slot, which also takes it off the parent's list, so the parent does not delete it again.
    TNewProjectDlg project(Main());
    QCOMPARE(project.windowTitle(), U("Новый проект"));
    const QStringList have = Texts(&project);
    for (const char* t :
         {"Исходное изображение", "Формат (дополнительно)", "OK", "Отмена", "Справка"})
      QVERIFY2(have.contains(U(t)), t);
    QVERIFY(project.OKBtn->isDefault());
    QVERIFY(!project.btnLoadSrc->icon().isNull() && !project.btnLoadMark->icon().isNull());
    project.show();
    QVERIFY(QTest::qWaitForWindowExposed(&project));
    QCOMPARE(Clipped(&project), QStringList());
    Shot(&project, "project");
    project.hide();

    TNameDialog* name = NameDialog;
    QVERIFY(name);
    QCOMPARE(name->windowTitle(), U("Имя"));
    // The window's title is "Имя" without a colon. Since whole entries are compared, it is the
    // label in front of the field that has to supply this text.
    QVERIFY(Texts(name).contains(U("Имя:")));
    QCOMPARE(name->btnOK->text(), QStringLiteral("OK"));
    QCOMPARE(name->btnCancel->text(), U("Отмена"));
    QVERIFY(name->btnOK->isDefault());
    name->show();
    QVERIFY(QTest::qWaitForWindowExposed(name));
    QCOMPARE(Clipped(name), QStringList());
    // The cursor starts in the field, unlike the other dialogs here, whose focus starts on a
    // button: the user can type a name straight away.
    QCOMPARE(name->focusWidget(), name->edtName);
    Shot(name, "name");
    name->hide();
  }

  void controlNames() {
    // Every control the other parts and the tests reach by name.
    TNewProjectDlg project(Main());
    // Objects and not widgets, because some of the names, such as Timer and UpDown1, need not
    // belong to something that is itself a visible control.
    const std::pair<QObject*, QStringList> windows[] = {
        {Main(),
         {"tbtMenu",         "ttbFile",   "tlbTools",         "ttbToolOptions", "ttbColors",
          "ttbColorPresets", "StatusBar", "TBSubmenuItem1",   "pnlBrush",       "edtBrushSize",
          "UpDown1",         "pnlShape",  "lblShape",         "pnlEyedrop",     "pnlZoom",
          "lblZoom",         "cbZoom",    "pnlColorReplacer", "pnlHand",        "imgPalette",
          "btnRGB",          "btnHSL",    "imgArrows",        "pnlBG",          "pnlFG"}},
        {frmOptions,
         {"trlOptions",
          "pnlGeneral",
          "pnlFile",
          "pnlColorization",
          "rbHS",
          "rbRGB",
          "edtUndoMem",
          "chkUndoCompr",
          "chkConfirmClose",
          "edtMRU",
          "btnClearMRU",
          "tbJPEGQ",
          "lblJPEGQ",
          "rbFast",
          "edtBlendFactor",
          "edtRelevenceFactor",
          "chkDenoise",
          "rbSlow",
          "edtBlockSize",
          "btnOK",
          "btnCancel",
          "btnHelp"}},
        {ColorDialog,
         {"HSLRingPicker", "edtRComp", "edtGComp", "edtBComp", "CurrentColor", "PreviousColor",
          "btnOK", "btnCancel"}},
        {ColorHint, {"lblR", "lblG", "lblB", "pnlColor"}},
        {frmProgress, {"ProgressBar", "btnCancel", "Timer"}},
        {AboutBox,
         {"ProgramIcon", "ProductName", "Label2", "Version", "Label3", "Label4", "Comments",
          "Label1", "OKButton"}},
        {&project,
         {"edtSrc", "btnLoadSrc", "edtMark", "btnLoadMark", "OKBtn", "CancelBtn", "HelpBtn",
          "OpenPictureDialog"}},
        {NameDialog, {"edtName", "btnOK", "btnCancel"}},
    };
    for (const auto& [window, names] : windows) {
      QVERIFY(window);
      // The search takes in all descendants, so a control may move to another panel inside its
      // window without breaking this. The message gives the window's class and the name that was
      // not found.
      for (const QString& n : names)
        QVERIFY2(window->findChild<QObject*>(n),
                 qPrintable(window->metaObject()->className() + QStringLiteral(": ") + n));
    }
  }

  void documentCaptions() {
    // The path serves for the caption, of which the file name is shown; no such file has to exist,
    // since the picture is handed over from memory.
    TMDIChild* c = Main()->NewDocumentWindow(QStringLiteral("/tmp/some/a.png"));
    TBitmap32 pic(40, 30);
    c->LoadPicture(&pic, nullptr);
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png (100%)"));
    // Zoom steps follow the table: up from 1:1 and down to the limits.
    const QStringList up = {"120", "150",  "200",  "250",  "300",  "400",  "500",  "600",
                            "800", "1000", "1200", "1500", "2000", "2500", "3000", "3000"};
    // From 100% there are 15 levels up to 3000%. The list has 16 steps and names 3000 twice, so
    // the last one proves that zooming in at the limit changes nothing.
    for (const QString& z : up) {
      c->ZoomIn();
      QCOMPARE(c->windowTitle(), QStringLiteral("a.png (%1%)").arg(z));
    }
    // 15 steps and not 16: the one at the limit did not move, so as many steps back as were really
    // taken lead to 100% again.
    for (int i = 0; i < 15; ++i) c->ZoomOut();
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png (100%)"));
    const QStringList down = {"80", "60", "50", "40", "30", "25", "20", "15", "12", "10", "10"};
    // The same at the lower end: ten steps lead from 100% to 10%, and the eleventh stays there.
    for (const QString& z : down) {
      c->ZoomOut();
      QCOMPARE(c->windowTitle(), QStringLiteral("a.png (%1%)").arg(z));
    }
    c->SetModified(true);
    // The mark for unsaved changes stands right after the file name, before the zoom, and the zoom
    // of the last step is kept.
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png* (10%)"));
    // Taken back before closing, so that closing does not turn into a question about unsaved
    // changes.
    c->SetModified(false);
    c->close();
    // The window may leave the list later than close() returns, so the check is repeated until it
    // holds or the time runs out. Slots further down rely on having no document open.
    QTRY_VERIFY(Main()->Children().isEmpty());
  }

  void zoomLevelsAndFixedDialogs() {
    const float levels[] = {0.1f, 0.12f, 0.15f, 0.2f, 0.25f, 0.3f, 0.4f, 0.5f, 0.6f,
                            0.8f, 1.f,   1.2f,  1.5f, 2.f,   2.5f, 3.f,  4.f,  5.f,
                            6.f,  8.f,   10.f,  12.f, 15.f,  20.f, 25.f, 30.f};
    QCOMPARE(ZoomLevels.size(), std::size(levels));
    for (std::size_t i = 0; i < ZoomLevels.size(); ++i) QCOMPARE(ZoomLevels[i], levels[i]);
    // ZoomIndexOne has to point at 1:1, the eleventh entry, index 10. If a level were inserted
    // below it, this index would have to move along.
    QCOMPARE(ZoomLevels[ZoomIndexOne], 1.f);
    // The dialogs have fixed borders: once laid out, they cannot be resized.
    TNewProjectDlg project(Main());
    for (QDialog* d : std::initializer_list<QDialog*>{frmOptions, ColorDialog, frmProgress,
                                                      AboutBox, NameDialog, &project}) {
      d->show();
      QVERIFY(QTest::qWaitForWindowExposed(d));
      // Equal minimum and maximum sizes are what takes away the resizing. They are compared after
      // showing, since a layout can set them as late as that.
      QVERIFY2(d->minimumSize() == d->maximumSize(), d->metaObject()->className());
      d->hide();
    }
  }

  void recentFileCaptions() {
    // The start value is 4 entries, so the field in the options and the list's own limit are both
    // raised to leave room for 38 files.
    frmOptions->edtMRU->setText(QStringLiteral("40"));
    Main()->MRUList.Clear();
    Main()->MRUList.SetLimit(40);
    QStringList paths;
    // 38 entries are enough to pass through the nine digits and 26 letters, 35 in all, and still
    // have three without a key. The files are never created, the list works on their paths.
    for (int i = 0; i < 38; ++i) paths << dir_.filePath(QStringLiteral("f%1.png").arg(i));
    paths[1] = dir_.filePath(QStringLiteral("b&w.png"));
    // Added from last to first, because the newest file stands at the top of the list; f0 goes in
    // last and becomes the first entry.
    for (int i = int(paths.size()) - 1; i >= 0; --i) Main()->MRUList.Add(paths[i]);
    QCOMPARE(Main()->TBSubmenuItem1->title(), U("Открыть снова"));
    // Emitting the signal lets its handler fill the menu as it would on opening, without a popup
    // appearing that would have to be closed again.
    emit Main()->TBSubmenuItem1->aboutToShow();
    const QList<QAction*> entries = Main()->TBSubmenuItem1->actions();
    QCOMPARE(entries.size(), qsizetype(38));
    QCOMPARE(entries[0]->text(), QStringLiteral("&1 f0.png"));
    // The ampersand after the blank belongs to the file name and has to be doubled, or the menu
    // would take it for an Alt key and show "bw.png".
    QCOMPARE(entries[1]->text(), QStringLiteral("&2 b&&w.png"));
    QCOMPARE(entries[8]->text(), QStringLiteral("&9 f8.png"));
    // After the nine digits the letters go on: index 9 gets A, and index 34 gets Z, as 34 - 9 = 25
    // letters further. From index 35 on there is no key left and the name stands alone.
    QCOMPARE(entries[9]->text(), QStringLiteral("&A f9.png"));
    QCOMPARE(entries[34]->text(), QStringLiteral("&Z f34.png"));
    QCOMPARE(entries[35]->text(), QStringLiteral("f35.png"));
    Main()->MRUList.Clear();
    frmOptions->edtMRU->setText(QStringLiteral("4"));
  }

  void fileDialogFilters() {
    QCOMPARE(FileDialogDescriptions(),
             QStringList({U("Точечный рисунок Windows (*.bmp)"), U("JPEG (*.jpg, *.jpeg)"),
                          U("Графические сетевые (*.png)"), U("Tintavo Project (*.tnv)"),
                          U("Файлы изображений")}));
    // Each entry offers the table's patterns.
    const QStringList patterns = {"*.bmp", "*.jpg *.jpeg", "*.png", "*.tnv",
                                  "*.bmp *.jpeg *.jpg *.png *.tnv"};
    // A filter is the string Qt's file dialog takes, with the patterns in brackets at its end and
    // blanks between them. The descriptions are what the user reads; there the JPEG patterns have
    // a comma.
    const QStringList filters = FileDialogFilters();
    QCOMPARE(filters.size(), qsizetype(5));
    for (int i = 0; i < 5; ++i) {
      // Start and end are compared separately, which leaves open what stands between the
      // description and the patterns.
      QVERIFY(filters[i].startsWith(FileDialogDescriptions()[i]));
      QVERIFY(filters[i].endsWith(QStringLiteral("(") + patterns[i] + QStringLiteral(")")));
    }
  }

  void fileDialogsAsShown() {
    // The open dialog starts on "all pictures", the save dialog on the project type, each
    // listing the five entries by their descriptions.
    struct Seen {
      // Filled while the dialog is open and compared after it has closed, as a failed check inside
      // the callback would return from the callback alone and not from the slot.
      QStringList entries;
      QString current, title;
    };
    // Read and rejected once it is up, however long it takes to appear.
    auto look = [](Seen& seen) {
      // The callback keeps a reference to seen, so the caller's variable has to outlive the
      // returned object. Below, open and save are declared outside the blocks that hold the
      // answerers.
      return std::make_unique<TModalAnswerer>([&seen](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return;
        // "fileTypeCombo" is the object name in Qt's own file dialog. If it is not found, the
        // entries stay empty and the comparisons at the end of the slot fail.
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
          for (int i = 0; i < types->count(); ++i) seen.entries << types->itemText(i);
          seen.current = types->currentText();
        }
        // Outside the inner condition, so the dialog is closed even when the box was not found;
        // otherwise the call that opened it would never return.
        d->reject();
      });
    };
    Seen open, save;
    {
      // Has to exist before the next line, which does not return until the dialog is closed. The
      // block ends its life before the second dialog, so the two do not answer for each other.
      const auto answer = look(open);
      QVERIFY(RunOpenDialog(Main()).isEmpty());
    }
    {
      const auto answer = look(save);
      // The suggested name has no extension, so the project type expected below is not taken from
      // the name.
      QVERIFY(RunSaveDialog(Main(), dir_.filePath(QStringLiteral("photo"))).isEmpty());
    }
    QCOMPARE(open.entries, FileDialogDescriptions());
    QCOMPARE(save.entries, FileDialogDescriptions());
    QCOMPARE(open.current, U("Файлы изображений"));
    QCOMPARE(save.current, U("Tintavo Project (*.tnv)"));
  }

  void mainWindowUnclipped() {
    QCoreApplication::processEvents();
    // Measured at the 1000 by 760 set in initTestCase, with the docks and bars that are open at
    // start-up.
    QCOMPARE(Clipped(Main()), QStringList());
    // At the starting size every long hint fits status panel 1.
    Main()->resize(960, 660);
    QCoreApplication::processEvents();
    QLabel* first = Main()->StatusPanels[0];
    for (QAction* a : Main()->actions()) {
      if (a->statusTip().isEmpty()) continue;
      QStatusTipEvent tip(a->statusTip());
      QCoreApplication::sendEvent(Main(), &tip);
      // The text is read back from the panel after each event, so what is measured is what the
      // panel really shows, and the width is the one it has at that moment.
      QVERIFY2(first->width() > first->fontMetrics().horizontalAdvance(first->text()),
               qPrintable(a->objectName()));
    }
    // Braces are needed: with round brackets this line would declare a function named none that
    // returns an event. The empty tip ends the last hint of the loop.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(Main(), &none);
    Main()->resize(1000, 760);
  }
};

// Supplies main() with a QApplication and runs the slots. The .moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TConformanceTest)
#include "Conformance_test.moc"
