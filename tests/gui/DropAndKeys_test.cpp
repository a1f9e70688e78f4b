// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What a desktop user does beyond the commands: files dropped on the window (opened as
// through Open, or imported as marks with Shift), files handed over on the command line, a
// file already open (its window comes forward, however the file is named), and
// the painting keys ([ and ] for the brush size, Ctrl+0, Ctrl+1, Ctrl+= and Ctrl+- for the
// zoom).
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

#include "FileDialogAnswer.h"
#include "document/Brushes.h"
#include "document/UndoRedo.h"
#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "shell/CommandLine.h"
#include "shell/PaintSteps.h"

class TDropAndKeysTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  static std::unique_ptr<QMimeData> Urls(const QStringList& urls) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& u : urls) list << QUrl(u);
    data->setUrls(list);
    return data;
  }
  // Drags data over the main window at pos (its own coordinates) and drops it there; false
  // when the window refused the drag.
  bool Drop(const QMimeData& data, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(f.main.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(f.main.get(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  }
  // A point inside the picture of c, in the main window's coordinates.
  QPoint OnPicture(TMDIChild* c) const {
    QWidget* surface = c->ImgView->viewport();
    return surface->mapTo(f.main.get(), surface->rect().center());
  }
  QPoint OnEmptyArea() const {
    QWidget* area = f.main->MDIArea->viewport();
    return area->mapTo(f.main.get(), QPoint(area->width() - 5, area->height() - 5));
  }
  // The message boxes Open itself shows for path.
  QStringList OpenBoxes(const QString& path) {
    TDialogAnswers ans;
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->OpenDocumentFile(path);
    return ans.Boxes;
  }
  void Activate(TMDIChild* c) {
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    f.main->MDIArea->setActiveSubWindow(c);
    c->ImgView->setFocus();
  }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void droppedFilesOpenEachInItsOwnWindowInOrder() {
    const TBitmap32 pic = TestPicture(30, 20), other = TestPicture(12, 34);
    TBitmap32 marks(12, 34, 0);
    marks.SetPixel(3, 4, 0xFFFF0000u);
    WritePictureFile(f.Path("a.png").toStdString(), pic, 90);
    WriteProjectFile(f.Path("b.tnv").toStdString(), other, marks);
    const auto data = Urls({QUrl::fromLocalFile(f.Path("a.png")).toString(),
                            QUrl::fromLocalFile(f.Path("b.tnv")).toString()});
    QVERIFY(Drop(*data, OnEmptyArea()));
    QTRY_COMPARE(f.Windows(), 2);
    // Opened in the order dropped: the last one is active and heads the recent files.
    QCOMPARE(f.main->MRUList.Items(), QStringList({f.Path("b.tnv"), f.Path("a.png")}));
    TMDIChild* b = f.main->ActiveChild();
    QCOMPARE(b->FileName, f.Path("b.tnv"));
    QVERIFY(b->Picture().SamePixels(other));
    QCOMPARE(b->Marks().Pixel(3, 4), 0xFFFF0000u);
    // A drop over a document opens as well when Shift is not held.
    WritePictureFile(f.Path("c.png").toStdString(), pic, 90);
    QVERIFY(Drop(*Urls({QUrl::fromLocalFile(f.Path("c.png")).toString()}), OnPicture(b)));
    QTRY_COMPARE(f.Windows(), 3);
  }

  void aFileAlreadyOpenActivatesItsWindowHoweverItIsNamed() {
    QVERIFY(QDir().mkpath(f.Path("sub")));
    WritePictureFile(f.Path("a.bmp").toStdString(), TestPicture(30, 20), 90);
    WritePictureFile(f.Path("other.bmp").toStdString(), TestPicture(10, 10), 90);
    QVERIFY(QFile::link(f.Path("a.bmp"), f.Path("sub/link.bmp")));
    QVERIFY(f.main->OpenDocumentFile(f.Path("a.bmp")));
    TMDIChild* a = f.main->ActiveChild();
    // Work not yet saved, which a second copy's save would overwrite.
    a->Marks().SetPixel(2, 3, 0xFF00FF00u);
    a->SetModified(true);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(f.Path("sub"));
    const struct {
      const char* how;
      std::function<void()> open;
      QStringList dialogNames;
    } ways[] = {
        {"the same path", [&] { f.main->OpenDocumentFile(f.Path("a.bmp")); }, {}},
        {"with . and ..", [&] { f.main->OpenDocumentFile(f.Path("sub/./../a.bmp")); }, {}},
        {"a relative path", [&] { f.main->OpenDocumentFile(QStringLiteral("../a.bmp")); }, {}},
        {"a symbolic link", [&] { f.main->OpenDocumentFile(f.Path("sub/link.bmp")); }, {}},
        {"a doubled slash", [&] { f.main->OpenDocumentFile(f.dir->path() + "//a.bmp"); }, {}},
        {"the open dialog", [&] { f.main->FileOpen1->trigger(); }, {f.Path("a.bmp")}},
        {"a drop",
         [&] {
           QVERIFY(Drop(*Urls({QUrl::fromLocalFile(f.Path("sub/link.bmp")).toString()}),
                        OnEmptyArea()));
           QTest::qWait(20);
         },
         {}},
        {"the command line",
         [&] {
           f.main->CommandLineFiles = FilesOnCommandLine({"tintavo", "../a.bmp", "link.bmp"});
           f.main->tmrOpenTimer();
         },
         {}},
        {"the recent files",
         [&] {
           f.main->MRUList.Add(f.Path("sub/../a.bmp"));
           f.main->MRUListClick(0);
         },
         {}},
    };
    for (const auto& way : ways) {
      QVERIFY(f.main->OpenDocumentFile(f.Path("other.bmp")));
      QCOMPARE(f.Windows(), 2);
      QVERIFY(f.main->ActiveChild() != a);
      a->showMinimized();
      TDialogAnswers ans(way.dialogNames);
      {
        TDialogWatcher watch([&](QWidget* w) { ans(w); });
        way.open();
      }
      QVERIFY2(ans.Boxes.isEmpty(), way.how);
      QCOMPARE(ans.FileDialogs, int(way.dialogNames.size()));
      QVERIFY2(f.Windows() == 2, way.how);
      QVERIFY2(f.main->ActiveChild() == a, way.how);
      QVERIFY2(!a->isMinimized(), way.how);
      QVERIFY(a->Modified);
      QCOMPARE(a->Marks().Pixel(2, 3), 0xFF00FF00u);
    }
    QDir::setCurrent(cwd);
    QCOMPARE(f.main->MRUList.Items()[0], f.Path("a.bmp"));
    // Names that differ in letter case are other files.
    WritePictureFile(f.Path("A.bmp").toStdString(), TestPicture(30, 20), 90);
    QVERIFY(f.main->OpenDocumentFile(f.Path("A.bmp")));
    QCOMPARE(f.Windows(), 3);
    // A document saved under a name holds that file from then on.
    TMDIChild* result = f.Open(QStringLiteral("Result7"));
    {
      TDialogAnswers ans({f.Path("saved.bmp")});
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      QVERIFY(f.main->SaveDocumentAs(result));
    }
    QVERIFY(f.main->OpenDocumentFile(f.Path("a.bmp")));
    QVERIFY(f.main->OpenDocumentFile(f.Path("sub/../saved.bmp")));
    QCOMPARE(f.main->ActiveChild(), result);
    QCOMPARE(f.Windows(), 4);
  }

  void dragsWithoutLocalFilesAreRefused() {
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.png"));
    QVERIFY(!Drop(text, OnEmptyArea()));
    QVERIFY(!Drop(*Urls({QStringLiteral("https://example.org/a.png")}), OnEmptyArea()));
    QTest::qWait(20);
    QCOMPARE(f.Windows(), 0);
  }

  void unreadableFilesGiveOpensMessageWhetherDroppedOrNamedOnTheCommandLine() {
    WriteBytes(f.Path("notes.txt"), "not a picture");
    WriteBytes(f.Path("bad.png"), QByteArray("\x89PNG\r\n\x1a\n damaged", 17));
    QDir().mkpath(f.Path("folder.png"));
    const QStringList files = {f.Path("notes.txt"), f.Path("bad.png"), f.Path("folder.png"),
                               f.Path("gone.jpg")};
    for (const QString& file : files) {
      const QStringList expected = OpenBoxes(file);
      QCOMPARE(expected.size(), 1);
      QVERIFY(!expected[0].isEmpty());

      TDialogAnswers dropped;
      {
        TDialogWatcher watch([&](QWidget* w) { dropped(w); });
        QVERIFY(Drop(*Urls({QUrl::fromLocalFile(file).toString()}), OnEmptyArea()));
        QTRY_COMPARE(dropped.Boxes, expected);
      }
      // As a file manager's double-click hands it over: on the command line.
      TDialogAnswers named;
      {
        TDialogWatcher watch([&](QWidget* w) { named(w); });
        f.main->CommandLineFiles = FilesOnCommandLine({QStringLiteral("tintavo"), file});
        f.main->tmrOpenTimer();
        QCOMPARE(named.Boxes, expected);
      }
      QCOMPARE(f.Windows(), 0);
    }
  }

  void shiftDropImportsPicturesAsMarksOfTheDocumentUnderIt() {
    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 40, 30);
    const TBitmap32 picture(c->Picture());
    TBitmap32 m(40, 30, 0xFF000000u);
    m.SetPixel(5, 6, 0xFF00FF00u);
    WritePictureFile(f.Path("m.png").toStdString(), m, 90);
    const auto data = Urls({QUrl::fromLocalFile(f.Path("m.png")).toString()});
    QVERIFY(Drop(*data, OnPicture(c), Qt::ShiftModifier));
    QTRY_COMPARE(c->Marks().Pixel(5, 6), 0xFF00FF00u);
    QCOMPARE(f.Windows(), 1);
    QVERIFY(c->Picture().SamePixels(picture));
    // As Import marks: one undo step, and the document is modified.
    QVERIFY(c->Modified);
    QTRY_VERIFY(c->UndoRedo->CanUndo());

    // A project cannot be imported: the Import command's message.
    WriteProjectFile(f.Path("p.tnv").toStdString(), c->Picture(), c->Marks());
    TDialogAnswers ans;
    {
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      QVERIFY(Drop(*Urls({QUrl::fromLocalFile(f.Path("p.tnv")).toString()}), OnPicture(c),
                   Qt::ShiftModifier));
      QTRY_COMPARE(ans.Boxes, QStringList{QStringLiteral("*.TNV files cannot be imported")});
    }
    QCOMPARE(f.Windows(), 1);
    // With Shift but away from any document, the picture opens.
    QVERIFY(Drop(*data, OnEmptyArea(), Qt::ShiftModifier));
    QTRY_COMPARE(f.Windows(), 2);
  }

  void turnedPhotosOpenAndImportUpright() {
    // Stored 3 x 2 with EXIF orientations 6 and 8: shown, and read, 2 x 3.
    const std::string data = TINTAVO_TEST_DATA;
    const QString photo = QString::fromStdString(data + "/exif/orient-6.jpg"),
                  marksPhoto = QString::fromStdString(data + "/exif/orient-8.jpg");
    QVERIFY(Drop(*Urls({QUrl::fromLocalFile(photo).toString()}), OnEmptyArea()));
    QTRY_COMPARE(f.Windows(), 1);
    TMDIChild* c = f.main->ActiveChild();
    QCOMPARE(c->Picture().Width(), 2);
    QVERIFY(c->Picture().SamePixels(ReadPictureFile(photo.toStdString())));
    QVERIFY(
        Drop(*Urls({QUrl::fromLocalFile(marksPhoto).toString()}), OnPicture(c), Qt::ShiftModifier));
    TBitmap32 expected(2, 3, NoMarkColor);
    ImportMarksFile(marksPhoto.toStdString(), expected);
    QTRY_VERIFY(c->Marks().SamePixels(expected));
  }

  void commandLineFilesAreAbsoluteAndUrlsLocal() {
    const QString cwd = QDir::currentPath();
    QCOMPARE(FilesOnCommandLine(
                 {"tintavo", "/tmp/a.png", "rel/b.tnv", "file:///tmp/c%20d.jpg", "--", "-e.bmp"}),
             QStringList({"/tmp/a.png", cwd + "/rel/b.tnv", "/tmp/c d.jpg", cwd + "/-e.bmp"}));
    QCOMPARE(FilesOnCommandLine({"tintavo"}), QStringList());
  }

  void bracketKeysStepTheBrushSizeShownInTheBox() {
    // No document: the size box is off, and so are the keys.
    QTest::keyClick(f.main.get(), Qt::Key_BracketRight);
    QCOMPARE(f.main->edtBrushSize->text(), QStringLiteral("2"));

    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 200, 100);
    Activate(c);
    f.main->edtBrushSize->setText(QStringLiteral("8"));
    c->ShowBrushOutline(50, 40);
    const struct {
      Qt::Key key;
      int size;
    } steps[] = {{Qt::Key_BracketRight, 10}, {Qt::Key_BracketRight, 13}, {Qt::Key_BracketRight, 16},
                 {Qt::Key_BracketLeft, 13},  {Qt::Key_BracketLeft, 10},  {Qt::Key_BracketLeft, 8},
                 {Qt::Key_BracketLeft, 6},   {Qt::Key_BracketLeft, 5}};
    for (const auto& s : steps) {
      QTest::keyClick(c->ImgView, s.key);
      QCOMPARE(f.main->edtBrushSize->text(), QString::number(s.size));
      QCOMPARE(f.main->CurrentBrush->Size, s.size);
      // The outline shows the new dab where it stood.
      const TRect at = c->OutlineLayer->Location();
      QCOMPARE(at.Width(), f.main->CurrentBrush->Dab.Width());
      QCOMPARE(at.Left + at.Width() / 2, 50);
      QCOMPARE(at.Top + at.Height() / 2, 40);
      const TBitmap32& dab = f.main->CurrentBrush->Dab;
      for (int y = 0; y < dab.Height(); ++y)
        for (int x = 0; x < dab.Width(); ++x)
          QCOMPARE(c->OutlineLayer->Covers(x, y), dab.Pixel(x, y) != 0);
    }
    for (int i = 0; i < 10; ++i) QTest::keyClick(c->ImgView, Qt::Key_BracketLeft);
    QCOMPARE(f.main->edtBrushSize->text(), QStringLiteral("1"));
  }

  void zoomKeysStepFitAndReset() {
    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 64, 48);
    Activate(c);
    QCOMPARE(c->ZoomIndex, ZoomIndexOne);
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
      int index;
    } steps[] = {{Qt::Key_Equal, Qt::ControlModifier, ZoomIndexOne + 1},
                 {Qt::Key_Plus, Qt::ControlModifier, ZoomIndexOne + 2},
                 {Qt::Key_Minus, Qt::ControlModifier, ZoomIndexOne + 1},
                 {Qt::Key_Minus, Qt::ControlModifier, ZoomIndexOne},
                 {Qt::Key_Minus, Qt::ControlModifier, ZoomIndexOne - 1},
                 {Qt::Key_1, Qt::ControlModifier, ZoomIndexOne}};
    for (const auto& s : steps) {
      QTest::keyClick(c->ImgView, s.key, s.mods);
      QCOMPARE(c->ZoomIndex, s.index);
      QCOMPARE(f.main->cbZoom->currentIndex(), s.index);
    }

    // Ctrl+0: the largest level at which the window still fits the area.
    c->move(300, 200);
    QTest::keyClick(c->ImgView, Qt::Key_0, Qt::ControlModifier);
    const QSize area = f.main->FreeArea();
    const QSize frame = c->size() - c->widget()->size();
    QCOMPARE(c->pos(), QPoint(0, 0));
    QVERIFY(c->ZoomIndex > ZoomIndexOne);
    QVERIFY(QRect(QPoint(0, 0), area).contains(c->geometry()));
    const float next = ZoomLevels[std::size_t(c->ZoomIndex) + 1];
    QVERIFY(64 * next + frame.width() > area.width() || 48 * next + frame.height() > area.height());
    // No scroll bars once the view has laid out.
    QTRY_COMPARE(c->ImgView->viewport()->size(),
                 QSize(int(std::lrint(64 * ZoomLevels[c->ZoomIndex])),
                       int(std::lrint(48 * ZoomLevels[c->ZoomIndex]))));
    // A picture larger than the area comes down below 100 %.
    TMDIChild* big = f.Open(QStringLiteral("big.png"), 4000, 3000);
    Activate(big);
    QTest::keyClick(big->ImgView, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(big->ZoomIndex < ZoomIndexOne);
    QVERIFY(QRect(QPoint(0, 0), area).contains(big->geometry()));
  }
};

QTEST_MAIN(TDropAndKeysTest)
#include "DropAndKeys_test.moc"
