// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour presets window: the shipped set, picking with either button, storing colours,
// naming and deleting, the drop table, the keys, and colors.ini at start-up and at close.
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "GuiTestUtil.h"
#include "dialogs/hint.h"
#include "dialogs/uNameDialog.h"
#include "platform/Cursors.h"
#include "platform/FileBackup.h"
#include "shell/Color32TreeView.h"
#include "shell/ColorPresets.h"

namespace {

// A tree as "a(b,c),d", children in parentheses, as the tree holds it.
QString Render(QTreeWidgetItem* parent, const QTreeWidget* tree) {
  QStringList parts;
  const int n = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < n; ++i) {
    QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
    QString s = item->text(0);
    if (item->childCount()) s += "(" + Render(item, tree) + ")";
    parts << s;
  }
  return parts.join(',');
}

// Two categories with two colours each.
const char* const kTwoByTwo =
    "A\r\n\t[10,20,30]\r\n\t[40,50,60]\r\nB\r\n\t[70,80,90]\r\n\t[1,2,3]\r\n";

// Answers every modal window while it lives; unlike TModalAnswerer it also answers a box
// that happens to reuse the address of the one before.
class TEveryModal {
 public:
  explicit TEveryModal(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) handler_(w);
    });
    timer_.start();
  }

 private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
};

}  // namespace

class TColorPresetsTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  TColor32TreeView* Tree() { return f.main->tvColor; }
  QString Shape() { return Render(nullptr, Tree()); }
  QString ColorsFile() { return f.dir->filePath("colors.ini"); }
  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QByteArray FileBytes() { return ReadBytes(ColorsFile()); }
  // A start over a colors.ini of these bytes.
  void StartWith(const QByteArray& bytes) {
    f.Stop();
    f.dir = std::make_unique<QTemporaryDir>();
    WriteBytes(ColorsFile(), bytes);
    f.Start(true);
    Tree()->expandAll();
  }
  // The item by its path of indices ("1/0": first colour of the second category).
  QTreeWidgetItem* At(int top, int child = -1) {
    QTreeWidgetItem* t = Tree()->topLevelItem(top);
    return child < 0 ? t : t->child(child);
  }
  QPoint Middle(QTreeWidgetItem* item) { return Tree()->RowRect(item).center(); }
  // A point in the empty space below the rows.
  QPoint BelowLastRow() {
    const QPoint p(20, Tree()->viewport()->height() - 3);
    return Tree()->itemAt(p) ? QPoint(-1, -1) : p;
  }
  void Mouse(QEvent::Type type, Qt::MouseButton b, QPoint p) {
    QWidget* vp = Tree()->viewport();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : b;
    QMouseEvent e(type, QPointF(p), vp->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &e);
  }
  void Click(Qt::MouseButton b, QPoint p) {
    Mouse(QEvent::MouseButtonPress, b, p);
    Mouse(QEvent::MouseButtonRelease, b, p);
  }
  void Select(QTreeWidgetItem* item) {
    Tree()->clearSelection();
    if (item) Tree()->setCurrentItem(item);
  }

 private slots:
  void init() { f.Start(); }
  void cleanup() {
    if (f.main) f.main->pmCTV->hide();
    f.Stop();
  }

  void firstStartInstallsTheDefaultSet() {
    QVERIFY(QFile::exists(ColorsFile()));
    QVERIFY(Tree()->topLevelItemCount() >= 5);
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* cat = At(i);
      QVERIFY(TColor32TreeView::IsCategory(cat));
      QVERIFY(!cat->isExpanded());
      QVERIFY(cat->childCount() >= 2);
      for (int k = 0; k < cat->childCount(); ++k)
        QCOMPARE(ColorToPresetText(TColor32TreeView::NodeColor(cat->child(k))),
                 cat->child(k)->text(0).toStdString());
    }
    QCOMPARE(At(0)->text(0), QStringLiteral("Кожа"));
    // Once there, the file is the user's: a later start reads it as it is.
    StartWith("Only\r\n");
    QCOMPARE(Shape(), QStringLiteral("Only"));
  }

  void treeSettings() {
    QCOMPARE(Tree()->indentation(), 15);
    QVERIFY(!Tree()->rootIsDecorated());
    QCOMPARE(Tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(Tree()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Tree()->font().pointSize(), 8);
    QCOMPARE(Tree()->Background().size(), QSize(1, 16));
    QCOMPARE(Tree()->Background().pixel(0, 0), qRgb(190, 184, 174));
    QCOMPARE(Tree()->Background().pixel(0, 15), qRgb(210, 205, 197));
    QVERIFY(Tree()->parentWidget() == f.main->ttbColorPresets->widget());
    // The popup's commands in order.
    QStringList names;
    for (QAction* a : f.main->pmCTV->actions()) names << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(names, QStringList({"ExpandAll", "CollapseAll", "-", "AddForeground", "AddBackground",
                                 "-", "NewCategory", "EditCategory", "DeleteSelected"}));
  }

  void drawsSwatchesAndCategoryBars() {
    StartWith(kTwoByTwo);
    Select(At(1, 1));
    QCoreApplication::processEvents();
    const QImage shot = Tree()->viewport()->grab().toImage();
    const QRect cat = Tree()->RowRect(At(0));
    const QRect colour = Tree()->RowRect(At(0, 0));
    const QRect selected = Tree()->RowRect(At(1, 1));
    auto px = [&](QPoint p) { return QColor(shot.pixel(p)); };
    // A colour row: its fill, a black frame from x = 1, the selected one framed twice.
    QCOMPARE(px(colour.center()), QColor(10, 20, 30));
    QCOMPARE(px(QPoint(1, colour.center().y())), QColor(Qt::black));
    QCOMPARE(px(QPoint(2, colour.center().y())), QColor(10, 20, 30));
    QCOMPARE(px(QPoint(2, selected.center().y())), QColor(Qt::black));
    // A category row: grey frame, gradient, the expand box with its minus (expanded).
    QCOMPARE(px(cat.topLeft()), QColor(128, 128, 128));
    QCOMPARE(px(cat.topLeft() + QPoint(1, 1)), QColor(190, 184, 174));
    QCOMPARE(px(cat.topLeft() + QPoint(3, 3)), QColor(128, 128, 128));
    QCOMPARE(px(cat.topLeft() + QPoint(4, 4)), QColor(Qt::white));
    QCOMPARE(px(cat.topLeft() + QPoint(7, 7)), QColor(Qt::black));
    QCOMPARE(px(cat.topLeft() + QPoint(7, 5)), QColor(Qt::white));
    At(0)->setExpanded(false);
    QCoreApplication::processEvents();
    const QImage collapsed = Tree()->viewport()->grab().toImage();
    QCOMPARE(QColor(collapsed.pixel(cat.topLeft() + QPoint(7, 5))), QColor(Qt::black));
  }

  void pickingWithEitherButton() {
    StartWith(kTwoByTwo);
    // Left takes the foreground colour, right the background colour and opens no menu.
    Click(Qt::LeftButton, Middle(At(0, 0)));
    QCOMPARE(f.main->ForegroundColor, 0xFF0A141Eu);
    QCOMPARE(f.main->pnlFG->palette().color(QPalette::Window), QColor(10, 20, 30));
    Click(Qt::RightButton, Middle(At(1, 0)));
    QCOMPARE(f.main->BackgroundColor, 0xFF46505Au);
    QVERIFY(!f.main->pmCTV->isVisible());
    QVERIFY(!f.main->LeftHeld && !f.main->RightHeld);
    // The colour under the pointer at release is the one taken.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Middle(At(0, 1)));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Middle(At(1, 1)));
    QCOMPARE(f.main->ForegroundColor, 0xFF010203u);
    QCOMPARE(f.main->BackgroundColor, 0xFF46505Au);
    // A release over a category takes nothing.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Middle(At(0, 0)));
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Middle(At(1)));
    QCOMPARE(f.main->ForegroundColor, 0xFF010203u);
    // A text that does not parse picks black.
    At(1, 1)->setText(0, "[x,1,2]");
    Click(Qt::LeftButton, Middle(At(1, 1)));
    QCOMPARE(f.main->ForegroundColor, clBlack32);
  }

  void rightClickOnCategoryOrEmptySpaceOpensTheMenu() {
    StartWith(kTwoByTwo);
    Select(At(0, 0));
    for (QPoint p : {Middle(At(1)), BelowLastRow()}) {
      Click(Qt::RightButton, p);
      QTRY_VERIFY(f.main->pmCTV->isVisible());
      f.main->pmCTV->hide();
      // The selection stays what it was: the menu's commands act on it.
      QCOMPARE(Tree()->selectedItems(), QList<QTreeWidgetItem*>({At(0, 0)}));
    }
    QCOMPARE(f.main->BackgroundColor, clWhite32);
  }

  void expandBox() {
    StartWith(kTwoByTwo);
    Tree()->collapseAll();
    const QPoint box = Tree()->RowRect(At(1)).topLeft() + QPoint(7, 7);
    QVERIFY(Tree()->IsOnExpandBox(box.x(), box.y()));
    QVERIFY(!Tree()->IsOnExpandBox(box.x() + 6, box.y()));
    Click(Qt::LeftButton, box);
    QVERIFY(At(1)->isExpanded());
    QVERIFY(!At(0)->isExpanded());
    QVERIFY(!Tree()->IsOnExpandBox(Middle(At(1, 0)).x(), Tree()->RowRect(At(1, 0)).top() + 7));
    Click(Qt::LeftButton, box);
    QVERIFY(!At(1)->isExpanded());
    // A click on the name leaves the category as it was.
    Click(Qt::LeftButton, Tree()->RowRect(At(1)).topLeft() + QPoint(40, 7));
    QVERIFY(!At(1)->isExpanded());
    f.main->ExpandAll->trigger();
    QVERIFY(At(0)->isExpanded() && At(1)->isExpanded());
    f.main->CollapseAll->trigger();
    QVERIFY(!At(0)->isExpanded() && !At(1)->isExpanded());
  }

  void hintAndCursorOverColours() {
    StartWith(kTwoByTwo);
    TColorHint hint(f.main.get());
    QVERIFY(ColorHint == &hint);
    Mouse(QEvent::MouseMove, Qt::NoButton, Middle(At(0, 1)));
    QVERIFY(hint.isVisible());
    QCOMPARE(hint.lblR->text(), QStringLiteral("R: 40"));
    QCOMPARE(Tree()->viewport()->cursor().shape(), ToolCursor(crEyedrop).shape());
    Mouse(QEvent::MouseMove, Qt::NoButton, Middle(At(1)));
    QVERIFY(!hint.isVisible());
    QCOMPARE(Tree()->viewport()->cursor().shape(), Qt::ArrowCursor);
    Mouse(QEvent::MouseMove, Qt::NoButton, Middle(At(1, 0)));
    QVERIFY(hint.isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Tree()->viewport(), &leave);
    QVERIFY(!hint.isVisible());
  }

  void storingAColour() {
    StartWith(kTwoByTwo);
    f.main->SetForegroundColor(0xFF112233u);
    f.main->SetBackgroundColor(0xFF445566u);
    QString shown;
    TEveryModal ok([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &shown); });
    // A colour selected: the new colour ends its category, not after the selection.
    Tree()->collapseAll();
    Select(At(0, 0));
    f.main->AddForeground->trigger();
    QCOMPARE(shown, QStringLiteral("[10,20,30]"));
    QCOMPARE(Shape(), QStringLiteral("A([10,20,30],[40,50,60],[17,34,51]),B([70,80,90],[1,2,3])"));
    QVERIFY(At(0)->isExpanded());
    // A category selected: its last colour.
    Select(At(1));
    f.main->AddBackground->trigger();
    QCOMPARE(shown, QStringLiteral("B"));
    QCOMPARE(At(1)->child(2)->text(0), QStringLiteral("[68,85,102]"));
    // Nothing selected: the category of the last node.
    Select(nullptr);
    f.main->AddForeground->trigger();
    QCOMPARE(shown, QStringLiteral("[68,85,102]"));
    QCOMPARE(Shape(), QStringLiteral("A([10,20,30],[40,50,60],[17,34,51]),"
                                     "B([70,80,90],[1,2,3],[68,85,102],[17,34,51])"));
    // An empty tree: nothing happens and no box shows.
    StartWith("");
    shown.clear();
    f.main->AddForeground->trigger();
    QTest::qWait(100);
    QCOMPARE(shown, QString());
    QCOMPARE(Tree()->topLevelItemCount(), 0);
  }

  void namingCategories() {
    StartWith(kTwoByTwo);
    TNameDialog dialog(f.main.get());
    QString seen = "<none>";
    auto answer = [&](const QString& typed, bool ok) {
      return [&, typed, ok](QWidget* w) {
        if (w != &dialog) return AnswerBox(w, QMessageBox::Ok);
        seen = dialog.edtName->text();
        dialog.edtName->setText(typed);
        ok ? dialog.btnOK->click() : dialog.btnCancel->click();
      };
    };
    dialog.edtName->setText("left over");
    {
      TEveryModal a(answer(" \t Небо", true));
      f.main->NewCategory->trigger();
    }
    // The field starts empty; leading blanks would read back as a level, so they go.
    QCOMPARE(seen, QString());
    QCOMPARE(At(2)->text(0), QStringLiteral("Небо"));
    QCOMPARE(Tree()->currentItem(), At(2));
    {
      TEveryModal a(answer("Nothing", false));
      f.main->NewCategory->trigger();
    }
    QCOMPARE(Tree()->topLevelItemCount(), 3);
    {
      TEveryModal a(answer("", true));
      f.main->NewCategory->trigger();
    }
    QVERIFY(Shape().endsWith(QStringLiteral("),Небо,")));
    // Edit renames the node last pressed in the tree, starting from its name.
    Click(Qt::RightButton, Middle(At(1)));
    f.main->pmCTV->hide();
    {
      TEveryModal a(answer("Wood", true));
      f.main->EditCategory->trigger();
    }
    QCOMPARE(seen, QStringLiteral("B"));
    QCOMPARE(At(1)->text(0), QStringLiteral("Wood"));
    // F2 renames the selection.
    Select(At(0));
    Tree()->setFocus();
    {
      TEveryModal a(answer("Skin", true));
      QTest::keyClick(Tree(), Qt::Key_F2);
    }
    QCOMPARE(At(0)->text(0), QStringLiteral("Skin"));
    // A name given a "[" is a colour from then on.
    {
      TEveryModal a(answer("[5,6,7]", true));
      QTest::keyClick(Tree(), Qt::Key_F2);
    }
    QVERIFY(!TColor32TreeView::IsCategory(At(0)));
    QCOMPARE(TColor32TreeView::NodeColor(At(0)), 0xFF050607u);
  }

  void deleteAsksOnlyForCategories() {
    StartWith(kTwoByTwo);
    QString shown;
    Select(At(0));
    {
      TEveryModal no([&](QWidget* w) { AnswerBox(w, QMessageBox::No, &shown); });
      f.main->DeleteSelected->trigger();
    }
    QCOMPARE(shown, QStringLiteral("All colors in \"A\" will be deleted, continue?"));
    QCOMPARE(Tree()->topLevelItemCount(), 2);
    {
      TEveryModal yes([&](QWidget* w) { AnswerBox(w, QMessageBox::Yes, &shown); });
      f.main->DeleteSelected->trigger();
    }
    QCOMPARE(Shape(), QStringLiteral("B([70,80,90],[1,2,3])"));
    // A colour goes without a box (a box would stay unanswered and fail the comparison).
    shown.clear();
    {
      TEveryModal none([&](QWidget* w) { AnswerBox(w, QMessageBox::No, &shown); });
      Select(At(0, 1));
      Tree()->setFocus();
      QTest::keyClick(Tree(), Qt::Key_Delete);
      QTest::qWait(100);
    }
    QCOMPARE(shown, QString());
    QCOMPARE(Shape(), QStringLiteral("B([70,80,90])"));
    // Nothing selected: nothing happens.
    Select(nullptr);
    f.main->DeleteSelected->trigger();
    QCOMPARE(Shape(), QStringLiteral("B([70,80,90])"));
  }

  void dropTable() {
    const QByteArray three = "A\r\n\t[1,1,1]\r\n\t[2,2,2]\r\nB\r\n\t[3,3,3]\r\nC\r\n\t[4,4,4]\r\n";
    struct Row {
      int dragTop, dragChild;
      int onTop, onChild;  // onTop -1: below the last row
      const char* result;
    } rows[] = {
        // category on a category: just before it
        {2, -1, 0, -1, "C([4,4,4]),A([1,1,1],[2,2,2]),B([3,3,3])"},
        // category on a colour: before the colour's category
        {2, -1, 1, 0, "A([1,1,1],[2,2,2]),C([4,4,4]),B([3,3,3])"},
        // colour on a colour: just before it, in its category
        {0, 0, 1, 0, "A([2,2,2]),B([1,1,1],[3,3,3]),C([4,4,4])"},
        {0, 1, 0, 0, "A([2,2,2],[1,1,1]),B([3,3,3]),C([4,4,4])"},
        // colour on a category: its first colour
        {2, 0, 0, -1, "A([4,4,4],[1,1,1],[2,2,2]),B([3,3,3]),C"},
        // category below the last row: the last top-level node
        {0, -1, -1, -1, "B([3,3,3]),C([4,4,4]),A([1,1,1],[2,2,2])"},
        // colour below the last row: the last colour of the last node's category
        {0, 0, -1, -1, "A([2,2,2]),B([3,3,3]),C([4,4,4],[1,1,1])"},
        // onto itself, or a category into its own colours: nothing moves
        {1, -1, 1, -1, "A([1,1,1],[2,2,2]),B([3,3,3]),C([4,4,4])"},
        {0, -1, 0, 1, "A([1,1,1],[2,2,2]),B([3,3,3]),C([4,4,4])"},
    };
    for (const Row& r : rows) {
      StartWith(three);
      QTreeWidgetItem* dragged = At(r.dragTop, r.dragChild);
      Select(dragged);
      QPoint at;
      if (r.onTop < 0)
        at = BelowLastRow();
      else if (r.onChild < 0)
        at = Middle(At(r.onTop));
      else
        at = Middle(At(r.onTop, r.onChild));
      f.main->tvColorDragDrop(at);
      QCOMPARE(Shape(), QString::fromUtf8(r.result));
      // The dragged node stays selected, and its new category is open.
      QCOMPARE(Tree()->selectedItems(), QList<QTreeWidgetItem*>({dragged}));
      if (dragged->parent()) QVERIFY(dragged->parent()->isExpanded());
    }
    // A collapsed category keeps its state when moved.
    StartWith(three);
    Tree()->collapseAll();
    Select(At(0));
    f.main->tvColorDragDrop(BelowLastRow());
    QCOMPARE(Tree()->topLevelItem(2)->text(0), QStringLiteral("A"));
    QVERIFY(!Tree()->topLevelItem(2)->isExpanded());
    // Without a selection nothing is dragged.
    Select(nullptr);
    f.main->tvColorDragDrop(Middle(At(0)));
    QCOMPARE(Tree()->topLevelItem(0)->text(0), QStringLiteral("B"));
  }

  void autoScrollNearTheEdges() {
    QTimer* timer = f.main->tmrAutoScroll;
    QCOMPARE(timer->interval(), 70);
    const int h = Tree()->viewport()->height();
    f.main->tvColorDragOver(QPoint(10, 14));
    QVERIFY(timer->isActive());
    f.main->tvColorDragOver(QPoint(10, h / 2));
    QVERIFY(!timer->isActive());
    f.main->tvColorDragOver(QPoint(10, h - 14));
    QVERIFY(timer->isActive());
    // Ticks after the drag has ended stop the timer and scroll nothing.
    const int before = Tree()->verticalScrollBar()->value();
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(Tree()->verticalScrollBar()->value(), before);
  }

  void keysAfterAClickInTheTree() {
    StartWith(kTwoByTwo);
    f.Open("a.png");
    // Through the window system, which gives the focus on a click.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, Middle(At(0, 1)));
    QCOMPARE(f.main->focusWidget(), Tree());
    QCOMPARE(Tree()->currentItem(), At(0, 1));
    // The tool letters still select tools; none moves the tree's selection.
    const std::pair<Qt::Key, QAction*> keys[] = {
        {Qt::Key_E, f.main->Erase},         {Qt::Key_I, f.main->Eyedrop},
        {Qt::Key_R, f.main->ColorReplacer}, {Qt::Key_Z, f.main->Zoom},
        {Qt::Key_H, f.main->Hand},          {Qt::Key_B, f.main->Freehand}};
    for (auto [key, action] : keys) {
      QTest::keyClick(Tree(), key);
      QVERIFY2(action->isChecked(), qPrintable(action->objectName()));
      QCOMPARE(Tree()->currentItem(), At(0, 1));
    }
    // Enter takes the selected colour as the foreground colour.
    f.main->SetForegroundColor(clWhite32);
    QTest::keyClick(Tree(), Qt::Key_Return);
    QCOMPARE(f.main->ForegroundColor, 0xFF28323Cu);
    // The menu key opens the popup at the current node.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QCoreApplication::sendEvent(Tree()->viewport(), &menu);
    QTRY_VERIFY(f.main->pmCTV->isVisible());
  }

  void loadErrorsKeepWhatWasRead() {
    f.Stop();
    f.dir = std::make_unique<QTemporaryDir>();
    WriteBytes(ColorsFile(), "Sky\r\n\t[1,2,3]\r\nWood\r\n\t\t\t[4,5,6]\r\nLost\r\n");
    QString shown;
    {
      TEveryModal a([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &shown); });
      f.Start(true);
    }
    QCOMPARE(shown, ColorsFile() + ", line 4: invalid level 3 for \"[4,5,6]\"\n\n" +
                        "Исходный файл сохранён без изменений как " + ColorsFile() + ".bak.");
    QCOMPARE(Shape(), QStringLiteral("Sky([1,2,3]),Wood"));
    QVERIFY(!At(0)->isExpanded());

    // A settings folder where no file can be made: the missing file is reported.
    f.Stop();
    f.dir = std::make_unique<QTemporaryDir>();
    QFile blocker(f.dir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TINTAVO_CONFIG_DIR", blocker.fileName().toLocal8Bit());
    shown.clear();
    {
      TEveryModal a([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &shown); });
      f.main = std::make_unique<TMainForm>();
    }
    QVERIFY2(shown.startsWith("Cannot read " + blocker.fileName() + "/colors.ini: "),
             qPrintable(shown));
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    // Its close still goes ahead, the write error unseen.
    QVERIFY(f.main->close());
  }

  void aFileNotReadWholeIsKeptAsideBeforeTheClose() {
    // A long line, then the user's 40 colours.
    QByteArray damaged = "Sky\r\n\t[1,2,3]\r\nLong\r\n\t" + QByteArray(1500, 'x') + "\r\n";
    for (int i = 0; i < 40; ++i) damaged += "\t[" + QByteArray::number(i) + ",0,0]\r\n";
    struct TShown {
      QString text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
    } shown;
    const auto start = [&](const QByteArray& bytes) {
      f.Stop();
      WriteBytes(ColorsFile(), bytes);
      shown = {};
      TEveryModal ok([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) shown = {box->text(), box->icon()};
        AnswerBox(w, QMessageBox::Ok);
      });
      f.Start(true);
    };
    const QString kept = "\n\nИсходный файл сохранён без изменений как ";
    start(damaged);
    QCOMPARE(shown.text,
             ColorsFile() + ", line 4: longer than 1024 bytes" + kept + ColorsFile() + ".bak.");
    QCOMPARE(shown.icon, QMessageBox::Critical);
    QCOMPARE(Shape(), QStringLiteral("Sky([1,2,3]),Long"));
    // The close writes what was read; the original stays whole where the box said.
    QVERIFY(f.main->close());
    QCOMPARE(FileBytes(), QByteArray("Sky\r\n\t[1,2,3]\r\nLong\r\n"));
    QCOMPARE(ReadBytes(ColorsFile() + ".bak"), damaged);
    // Read whole now: no box, and the next close writes it as it is.
    start(FileBytes());
    QCOMPARE(shown.text, QString());
    QVERIFY(f.main->close());
    QCOMPARE(FileBytes(), QByteArray("Sky\r\n\t[1,2,3]\r\nLong\r\n"));

    // A second damaged file is kept beside the first backup, not over it; text in the
    // 8-bit encoding lost nothing in the tree, which the box tells as a warning.
    const QByteArray cp1251 = "\xCA\xEE\xE6\xE0\r\n\t[1,2,3]\r\n";
    start(cp1251);
    QCOMPARE(shown.text, ColorsFile() +
                             ": not UTF-8 text; read as Windows-1251, to be written as UTF-8" +
                             kept + ColorsFile() + ".bak.1.");
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(Shape(), QStringLiteral("Кожа([1,2,3])"));
    QVERIFY(f.main->close());
    QCOMPARE(FileBytes(), QByteArray("Кожа\r\n\t[1,2,3]\r\n"));
    QCOMPARE(ReadBytes(ColorsFile() + ".bak"), damaged);
    QCOMPARE(ReadBytes(ColorsFile() + ".bak.1"), cp1251);

    // No backup can be made: the file stays as it is at every close request.
    for (int i = 2; i < kMaxFileBackups; ++i)
      WriteBytes(ColorsFile() + ".bak." + QString::number(i), "");
    start(damaged);
    QVERIFY2(shown.text.contains("\n\nCannot keep a backup of " + ColorsFile() + ": "),
             qPrintable(shown.text));
    QVERIFY2(shown.text.endsWith(
                 "Файл останется как есть: изменения предустановок цвета в этом сеансе не будут "
                 "записаны."),
             qPrintable(shown.text));
    Select(At(0, 0));
    {
      TEveryModal ok([](QWidget* w) { AnswerBox(w, QMessageBox::Ok); });
      f.main->AddForeground->trigger();
    }
    QVERIFY(f.main->close());
    QCOMPARE(FileBytes(), damaged);
  }

  void writtenAtEveryCloseRequest() {
    StartWith(kTwoByTwo);
    delete At(1);
    TMDIChild* doc = f.Open("keep.png");
    doc->SetModified(true);
    {
      TEveryModal cancel([](QWidget* w) { AnswerBox(w, QMessageBox::Cancel); });
      QVERIFY(!f.main->close());
    }
    QCOMPARE(FileBytes(), QByteArray("A\r\n\t[10,20,30]\r\n\t[40,50,60]\r\n"));
    // A close that goes ahead writes too, and the next start reads it back.
    doc->SetModified(false);
    Select(At(0, 0));
    {
      TEveryModal ok([](QWidget* w) { AnswerBox(w, QMessageBox::Ok); });
      f.main->AddForeground->trigger();
    }
    QVERIFY(f.main->close());
    QCOMPARE(FileBytes(), QByteArray("A\r\n\t[10,20,30]\r\n\t[40,50,60]\r\n\t[0,0,0]\r\n"));
    f.Stop();
    f.Start(true);
    QCOMPARE(Shape(), QStringLiteral("A([10,20,30],[40,50,60],[0,0,0])"));
  }
};

QTEST_MAIN(TColorPresetsTest)
#include "ColorPresets_test.moc"
