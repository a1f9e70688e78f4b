// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The file commands: open with a missing or damaged file, Save and Save As deciding by the
// extension, names completed with the selected type, the type change of the save dialog,
// write errors, and the import rules of marks pictures.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>

#include "FileDialogAnswer.h"
#include "document/UndoRedo.h"
#include "formats/FileFormats.h"

// Drives the file commands through the main window's actions and compares what they leave on disk,
// in the document and in the recent files. Before a command that may open a dialog, a test sets up
// prepared answers and a watcher that passes each dialog to them, since a modal dialog holds the
// command until it is answered. The answers also record message texts and the number of file
// dialogs, which the checks read afterwards. File types are counted from 1: bmp, jpg, png,
// project, all pictures.
class TFileCommandsTest : public QObject {
  Q_OBJECT
  TMainFixture f;

 private slots:
  // Qt Test calls init and cleanup around each test function and each data row, so no window or
  // recent file carries over.
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void openMissingFileShowsNotFoundAndForgetsIt() {
    const QString gone = f.Path(QStringLiteral("gone.png"));
    // Listed beforehand, so that the empty list at the end proves the failed open removed the
    // entry.
    f.main->MRUList.Add(gone);
    QCOMPARE(f.main->MRUList.Items().size(), 1);
    TDialogAnswers ans;
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    QVERIFY(!f.main->OpenDocumentFile(gone));
    QCOMPARE(ans.Boxes, QStringList{QStringLiteral("File not found: \"") + gone + "\""});
    QVERIFY(f.main->MRUList.Items().isEmpty());
    QCOMPARE(f.Windows(), 0);
  }

  void damagedFilesAreReportedAndOpenNothing() {
    for (const char* name : {"bad.png", "bad.tnv", "bad.jpg", "bad.bmp"}) {
      const QString path = f.Path(QString::fromLatin1(name));
      // The same 16 bytes go out under all four extensions. The length is passed explicitly
      // because the text holds zero bytes, at which a plain C string would end; the - 1 drops the
      // terminator.
      static const char damaged[] = "TNVF\x01\x00\x00\x00 damaged";
      WriteBytes(path, QByteArray(damaged, sizeof damaged - 1));
      TDialogAnswers ans;
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      QVERIFY(!f.main->OpenDocumentFile(path));
      QCOMPARE(ans.Boxes.size(), 1);
      QVERIFY(!ans.Boxes[0].isEmpty());
      QCOMPARE(f.Windows(), 0);
    }
  }

  void openDialogStartsOnAllPictures() {
    const TBitmap32 pic = TestPicture(20, 10);
    WritePictureFile(f.Path("a.png").toStdString(), pic, 90);
    TDialogAnswers ans{{f.Path("a.png")}};
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileOpen1->trigger();
    // Entry 5 is the type that covers all pictures.
    QCOMPARE(ans.StartFilter, 5);
    QCOMPARE(f.Windows(), 1);
    QCOMPARE(f.main->ActiveChild()->FileName, f.Path("a.png"));
    QVERIFY(!f.main->ActiveChild()->Modified);
    QVERIFY(f.main->ActiveChild()->Picture().SamePixels(pic));
  }

  void saveWritesProjectsOnlyToProjectNames() {
    // A picture in a folder whose name looks like a project: Save asks for a name.
    QVERIFY(QDir(f.dir->path()).mkdir(QStringLiteral("work.tnv")));
    // The document only carries this name; no such file exists yet, so the later check on the disk
    // shows whether Save wrote one.
    TMDIChild* c = f.Open(f.Path(QStringLiteral("work.tnv/photo.bmp")));
    c->SetModified(true);
    // No file name is prepared, so the dialog yields none and the save must leave both the flag
    // and the disk as they were.
    TDialogAnswers ans;
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileSave1->trigger();
    QCOMPARE(ans.FileDialogs, 1);
    QCOMPARE(ans.StartFilter, 4);
    QVERIFY(c->Modified);
    QVERIFY(!QFile::exists(f.Path("work.tnv/photo.bmp")));

    // A project name is written at once, marks included.
    c->SetFileName(f.Path(QStringLiteral("p.tnv")));
    c->Marks().SetPixel(3, 4, 0xFFFF0000u);
    f.main->FileSave1->trigger();
    // The count runs on from the first save: still 1 means that this save opened no dialog.
    QCOMPARE(ans.FileDialogs, 1);
    QVERIFY(!c->Modified);
    TBitmap32 pic, marks;
    ReadProjectFile(f.Path("p.tnv").toStdString(), pic, marks);
    QVERIFY(pic.SamePixels(c->Picture()));
    QVERIFY(marks.SamePixels(c->Marks()));
  }

  void saveAsPictureWritesThePictureAlone() {
    TMDIChild* c = f.Open(QStringLiteral("Result1"));
    // Set directly in the bitmap rather than painted, so this mark does not keep the document
    // modified after the picture save, unlike the mouse click in the next test.
    c->Marks().SetPixel(1, 1, 0xFF00FF00u);
    c->SetModified(true);
    TDialogAnswers ans{{f.Path("photo.png")}};
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileSaveAs1->trigger();
    QCOMPARE(c->FileName, f.Path("photo.png"));
    // The title takes the file name without its folder, and has no star because the document is
    // unmodified.
    QCOMPARE(c->windowTitle(), QStringLiteral("photo.png (100%)"));
    QVERIFY(!c->Modified);
    QCOMPARE(f.main->MRUList.Items().value(0), f.Path("photo.png"));
    QVERIFY(ReadPictureFile(f.Path("photo.png").toStdString()).SamePixels(c->Picture()));
    // A picture name is no project: Save asks again.
    f.main->FileSave1->trigger();
    QCOMPARE(ans.FileDialogs, 2);
  }

  void marksNoProjectHoldsKeepTheDocumentModifiedAfterAPictureSave() {
    TMDIChild* c = f.Open(QStringLiteral("photo"));
    f.main->Freehand->trigger();
    const QPointF o = c->ImgView->PictureOrigin();
    // A real click with the freehand tool, at picture pixel (10, 10): at 100 % a picture pixel is
    // one view pixel, so adding the offset to the origin is enough.
    QTest::mouseClick(c->ImgView->viewport(), Qt::LeftButton, {}, (o + QPointF(10, 10)).toPoint());
    QVERIFY(c->Modified);
    {
      TDialogAnswers ans{{f.Path("photo.png")}};
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileSaveAs1->trigger();
      QVERIFY(ReadPictureFile(f.Path("photo.png").toStdString()).SamePixels(c->Picture()));
    }
    // The picture file holds no marks, so the painted mark is still unsaved although the save
    // itself succeeded.
    QVERIFY(c->Modified);
    QCOMPARE(c->windowTitle(), QStringLiteral("photo.png* (100%)"));

    // Closing asks; Yes saves, and a picture save again asks once more.
    {
      int boxes = 0;
      QStringList texts;
      TDialogAnswers names{{f.Path("again.png")}};
      // Message boxes are answered here because the two need different buttons; file dialogs go on
      // to the prepared names.
      TDialogWatcher watch([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
          texts << box->text();
          // Box 1 gets Yes, which saves as again.png and leaves the marks unsaved, so box 2
          // appears under the new name. Cancel there stops the close.
          box->button(++boxes == 1 ? QMessageBox::Yes : QMessageBox::Cancel)->click();
        } else {
          names(w);
        }
      });
      QVERIFY(!c->close());
      const QString asked = QStringLiteral("Save changes to \"%1\" before closing?");
      QCOMPARE(texts, (QStringList{asked.arg("photo.png"), asked.arg("again.png")}));
      QVERIFY(QFile::exists(f.Path("again.png")));
    }

    // Once a project holds the marks, a picture save leaves nothing unsaved.
    {
      // The names are used in order: the project first, then the picture.
      TDialogAnswers more{{f.Path("p.tnv"), f.Path("p.png")}};
      TDialogWatcher watch([&](QWidget* w) { more(w); });
      f.main->FileSaveAs1->trigger();
      QVERIFY(!c->Modified);
      // Raised again so that the picture save has a flag to clear; without this the check after it
      // would pass even if the save did nothing.
      c->SetModified(true);
      f.main->FileSaveAs1->trigger();
      QVERIFY(!c->Modified);
      QCOMPARE(more.FileDialogs, 2);
    }

    // A picture whose marks were never touched saves as before.
    TMDIChild* plain = f.Open(QStringLiteral("Result4"));
    plain->SetModified(true);
    TDialogAnswers one{{f.Path("r.png")}};
    TDialogWatcher watch([&](QWidget* w) { one(w); });
    f.main->FileSaveAs1->trigger();
    QVERIFY(!plain->Modified);
  }

  void overwriteNoForACompletedNameGoesBackToTheDialog() {
    const TBitmap32 old = TestPicture(5, 5);
    WritePictureFile(f.Path("taken.png").toStdString(), old, 90);
    TMDIChild* c = f.Open(QStringLiteral("Result5"));
    // With type 3, "taken" is completed to taken.png, which exists, so the question comes up.
    // After No, the second dialog takes "fresh" and writes fresh.png.
    TDialogAnswers ans{{f.Path("taken"), f.Path("fresh")}, 3};
    ans.Button = QMessageBox::No;
    QStringList shown;
    TDialogWatcher watch([&](QWidget* w) {
      // The box is read before the answers fill it in, so the list holds what the dialog itself
      // proposed each time.
      if (auto* d = qobject_cast<QFileDialog*>(w))
        if (auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          shown << box->text();
      ans(w);
    });
    f.main->FileSaveAs1->trigger();
    QCOMPARE(ans.Boxes,
             QStringList{QStringLiteral("taken.png already exists.\nDo you want to replace it?")});
    QCOMPARE(ans.FileDialogs, 2);
    // The second dialog shows the name as it was typed.
    QCOMPARE(shown.value(1), QStringLiteral("taken"));
    QCOMPARE(c->FileName, f.Path("fresh.png"));
    // The refused file still holds its old pixels.
    QVERIFY(ReadPictureFile(f.Path("taken.png").toStdString()).SamePixels(old));
  }

  void saveAsCompletesUnknownExtensions_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    // ".v2" is no known extension, so it stays part of the name and ".png" is appended instead of
    // replacing it.
    QTest::newRow("png type") << "photo.v2" << 3 << "photo.v2.png";
    QTest::newRow("project type") << "plain" << 4 << "plain.tnv";
    QTest::newRow("all pictures") << "plain" << 5 << "plain.bmp";
    // A known extension wins over the selected type: the bmp type leaves keep.jpeg alone.
    QTest::newRow("known kept") << "keep.jpeg" << 1 << "keep.jpeg";
  }
  void saveAsCompletesUnknownExtensions() {
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    TMDIChild* c = f.Open(QStringLiteral("Result2"));
    TDialogAnswers ans{{f.Path(typed)}, filter};
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileSaveAs1->trigger();
    QCOMPARE(ans.FileDialogs, 1);
    QCOMPARE(c->FileName, f.Path(written));
    QVERIFY(QFile::exists(f.Path(written)));
    // The name as typed must not appear as a second file beside the completed one.
    QVERIFY(!QFile::exists(f.Path(typed)) || typed == written);
    // This runs for the project row too, so ReadPictureFile has to return the picture of a .tnv
    // file as well.
    TBitmap32 back = ReadPictureFile(f.Path(written).toStdString());
    QCOMPARE(back.Width(), c->Picture().Width());
  }

  void typeChangeRewritesTheNameBox() {
    // Only the last extension is exchanged, a missing one is added, a folder is dropped, and type
    // 5 leaves the name as it is.
    QCOMPARE(NameForFileType(QStringLiteral("a.b.tnv"), 1), QStringLiteral("a.b.bmp"));
    QCOMPARE(NameForFileType(QStringLiteral("noext"), 3), QStringLiteral("noext.png"));
    QCOMPARE(NameForFileType(QStringLiteral("/some/dir/x.png"), 4), QStringLiteral("x.tnv"));
    QCOMPARE(NameForFileType(QStringLiteral("x.png"), 5), QStringLiteral("x.png"));

    f.Open(QStringLiteral("portrait.tnv"));
    // Name typed, entry it starts on, key presses on the type box, name shown afterwards.
    struct Case {
      QString typed;
      // Counted from 1 like the result of FileFilterIndex, hence the - 1 when it is set as a combo
      // box index.
      int start;
      std::vector<Qt::Key> keys;
      int end;
      // Two steps up from 4 pass png and end on jpg. In the last case the name passes through jpg
      // on its way to png and must not collect both extensions.
      QString shown;
    } cases[] = {{"portrait.tnv", 4, {Qt::Key_Up, Qt::Key_Up}, 2, "portrait.jpg"},
                 {"portrait.png", 4, {Qt::Key_Down}, 5, "portrait.png"},
                 {"noext", 1, {Qt::Key_Down, Qt::Key_Down}, 3, "noext.png"}};
    for (const Case& k : cases) {
      QString shown, type;
      TDialogWatcher watch([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        QVERIFY(d);
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(box && types);
        // The dialog keeps the entry last chosen; each case sets its own start.
        types->setCurrentIndex(k.start - 1);
        // Filled in after the start entry is set, so that this change of type cannot alter the
        // typed name.
        box->setText(k.typed);
        // The type is picked from the keyboard, as a user picks it.
        for (Qt::Key key : k.keys) QTest::keyClick(types, key);
        type = types->currentText();
        shown = box->text();
        // Rejected so that no case writes a file or renames the document for the next one.
        d->reject();
      });
      f.main->FileSaveAs1->trigger();
      QCOMPARE(shown, k.shown);
      QCOMPARE(FileFilterIndex(type), k.end);
    }
  }

  void writeErrorKeepsNameAndFlag() {
    // A "folder" that is a file: nothing can be created under it.
    WriteBytes(f.Path("plain"), "x");
    // A project name, so Save goes straight to writing and the only box is the error.
    TMDIChild* c = f.Open(f.Path(QStringLiteral("plain/p.tnv")));
    c->SetModified(true);
    // Emptied first, so that an entry found at the end could only come from the failed save.
    f.main->MRUList.Clear();
    TDialogAnswers ans;
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileSave1->trigger();
    QCOMPARE(ans.Boxes.size(), 1);
    QCOMPARE(c->FileName, f.Path("plain/p.tnv"));
    QVERIFY(c->Modified);
    QVERIFY(f.main->MRUList.Items().isEmpty());
  }

  void importRefusesProjectsAndPalettePictures() {
    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 40, 30);
    c->Marks().SetPixel(2, 2, 0xFF0000FFu);
    // A copy of the pixels, taken before either import, that later changes to the layer cannot
    // reach.
    const TBitmap32 before(c->Marks());
    WriteProjectFile(f.Path("m.tnv").toStdString(), c->Picture(), c->Marks());
    struct Case {
      QString file, message;
    } cases[] = {{f.Path("m.tnv"), "*.TNV files cannot be imported"},
                 {QStringLiteral(TINTAVO_TEST_DATA "/png/pal8.png"),
                  "Palletized PNG files are not supported"}};
    for (const Case& k : cases) {
      TDialogAnswers ans{{k.file}};
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileImport->trigger();
      QCOMPARE(ans.Boxes, QStringList{k.message});
      QVERIFY(c->Marks().SamePixels(before));
      QVERIFY(!c->Modified);
      // Both are checked because an undo step is captured in the background: CanUndo alone could
      // still be false while a capture is under way.
      QVERIFY(!c->UndoRedo->CanUndo() && !CaptureBusy());
    }
  }

  void importScalesAndKeepsFreePixels() {
    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 400, 200);
    // A colour that the imported picture does not contain, so untouched pixels can be told from
    // imported ones.
    c->Marks().Clear(0xFF123456u);
    // 100 × 50: a white column, a red pixel, black elsewhere (no mark).
    TBitmap32 m(100, 50, 0xFF000000u);
    for (int y = 0; y < 50; ++y) m.SetPixel(10, y, 0xFFFFFFFFu);
    m.SetPixel(50, 20, 0xFFFF0000u);
    WritePictureFile(f.Path("m.bmp").toStdString(), m, 90);
    {
      TDialogAnswers ans{{f.Path("m.bmp")}};
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileImport->trigger();
      QVERIFY(ans.Boxes.isEmpty());
    }
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) {
        // The document is four times as large each way, so every source pixel becomes a 4 × 4
        // block: the red one at (50, 20) covers x 200 to 203 and y 80 to 83. Opaque black leaves
        // the layer's colour.
        const TColor32 src = m.Pixel(x / 4, y / 4);
        QCOMPARE(c->Marks().Pixel(x, y), src == 0xFF000000u ? 0xFF123456u : src);
      }
    // Import is a change like a stroke: the document is modified, and one undo step takes
    // the marks back to what they were.
    QVERIFY(c->Modified);
    // The undo list is complete only once the background capture has ended, so the count has to
    // wait for it.
    QTRY_VERIFY(!CaptureBusy());
    QCOMPARE(c->UndoRedo->UndoList().size(), std::size_t(1));
    QVERIFY(f.main->EditUndo->isEnabled());
    f.main->EditUndo->trigger();
    QVERIFY(c->Marks().SamePixels(TBitmap32(400, 200, 0xFF123456u)));
    // Closing now asks.
    TDialogAnswers close;
    // Cancel keeps the document open, so close() returns false.
    close.Button = QMessageBox::Cancel;
    TDialogWatcher watchClose([&](QWidget* w) { close(w); });
    QVERIFY(!c->close());
    QCOMPARE(close.Boxes,
             QStringList{QStringLiteral("Save changes to \"doc.png\" before closing?")});
  }

  void importedAlphaZeroLeavesTheLayer() {
    TMDIChild* c = f.Open(QStringLiteral("doc.png"), 8, 8);
    c->Marks().Clear(0xFF123456u);
    // The same size as the document, so each pixel maps to itself, and in a format with alpha, so
    // that the transparent pixels reach the file.
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(QColor(0, 0, 0, 0));
    png.setPixel(3, 3, 0xFF00FF00u);
    QVERIFY(png.save(f.Path("a.png"), "PNG"));
    TDialogAnswers ans{{f.Path("a.png")}};
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    f.main->FileImport->trigger();
    // Only (3, 3) is opaque; the other 63 pixels must keep the layer's colour.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        QCOMPARE(c->Marks().Pixel(x, y), x == 3 && y == 3 ? 0xFF00FF00u : 0xFF123456u);
  }
};

// Supplies main() with the application object the widgets need, then runs the private slots as
// tests.
QTEST_MAIN(TFileCommandsTest)
#include "FileCommands_test.moc"
