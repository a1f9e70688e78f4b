// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The document window: captions, zoom steps and limits, the wheel's burst filter, save
// names, fitting to the free area, the close prompt, marks of another size, the counter.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>

#include <QMouseEvent>

#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "document/Brushes.h"
#include "document/UndoRedo.h"
#include "formats/FileFormats.h"

class TDocumentWindowTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  static bool WritingWorks(const QString& dir) {
    try {
      WriteProjectFile((dir + "/probe.tnv").toStdString(), TBitmap32(1, 1), TBitmap32(1, 1));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private slots:
  void init() { f.Start(); }
  void cleanup() { f.Stop(); }

  void captionThroughStrokeAndSave() {
    TMDIChild* c = f.Open("a.png");
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png (100%)"));
    // A stroke as the marking tools make it: undo state, dabs, modified.
    c->RecordUndo();
    f.main->CurrentBrush->Line(2, 2, 20, 10, c->Marks(), 0xFF00FF00u);
    c->SetModified(true);
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png* (100%)"));
    c->ZoomOut();
    c->ZoomOut();
    c->ZoomOut();
    QCOMPARE(c->windowTitle(), QStringLiteral("a.png* (50%)"));
    QCOMPARE(DocumentCaption("photo.jpg", true, 0.25f), QStringLiteral("photo.jpg* (25%)"));
    QCOMPARE(DocumentCaption("p", false, 0.12f), QStringLiteral("p (12%)"));
    if (!WritingWorks(f.dir->path())) QSKIP("project files cannot be written in this build");
    c->SetFileName(f.dir->path() + "/a.tnv");
    QVERIFY(f.main->SaveDocument(c));
    QCOMPARE(c->windowTitle(), QStringLiteral("a.tnv (50%)"));
  }

  void zoomLimits() {
    TMDIChild* c = f.Open("z.png", 10, 10);
    c->SetZoom(10.0f);
    QCOMPARE(c->ZoomIndex, 20);
    for (int i = 0; i < 10; ++i) c->ZoomIn();
    QCOMPARE(c->ZoomIndex, 25);
    QCOMPARE(c->ImgView->Scale(), double(30.0f));
    QCOMPARE(c->windowTitle(), QStringLiteral("z.png (3000%)"));
    QCOMPARE(f.main->cbZoom->currentIndex(), 25);
    c->SetZoom(0.1f);
    QCOMPARE(c->ZoomIndex, 0);
    c->ZoomOut();
    QCOMPARE(c->ZoomIndex, 0);
    QCOMPARE(c->windowTitle(), QStringLiteral("z.png (10%)"));
  }

  void wheelBurstsGiveOneStep() {
    TMDIChild* c = f.Open("w.png", 200, 100);
    const QPoint centre = c->ImgView->viewport()->rect().center();
    const qint64 t0 = 100000;
    c->WheelAt(centre, 120, t0);
    c->WheelAt(centre, 120, t0 + 10);
    QCOMPARE(c->ZoomIndex, 11);
    // 20 ms after the last notch: a second step.
    c->WheelAt(centre, 120, t0 + 30);
    QCOMPARE(c->ZoomIndex, 12);
    // 16 ms is the first gap that counts; 15 ms does not.
    c->WheelAt(centre, 120, t0 + 45);
    QCOMPARE(c->ZoomIndex, 12);
    c->WheelAt(centre, 120, t0 + 61);
    QCOMPARE(c->ZoomIndex, 13);
    c->SetZoom(1.5f);
    // Down: a zero delta counts as down too.
    c->WheelAt(centre, -120, t0 + 100);
    c->WheelAt(centre, 0, t0 + 120);
    QCOMPARE(c->ZoomIndex, 10);
    // The tick is kept also for events that were not acted on: a steady 10 ms stream is one
    // step however long it lasts.
    for (int i = 1; i <= 5; ++i) c->WheelAt(centre, 120, t0 + 1000 + i * 10);
    QCOMPARE(c->ZoomIndex, 11);
  }

  void wheelCentresThePointUnderThePointer() {
    TMDIChild* c = f.Open("big.png", 400, 300);
    c->showMaximized();
    QCoreApplication::processEvents();
    c->SetZoom(4.0f);
    QCoreApplication::processEvents();
    const QPoint target(200, 150);  // picture point
    const QPointF o = c->ImgView->PictureOrigin();
    const QPoint view(int(o.x() + target.x() * 4.0) + 1, int(o.y() + target.y() * 4.0) + 1);
    QCOMPARE(c->ImgView->ControlToBitmap(view), target);
    c->WheelAt(view, 120, 500000);
    QCOMPARE(c->ZoomIndex, 17);
    const QPoint centre = c->ImgView->ControlToBitmap(c->ImgView->viewport()->rect().center());
    QVERIFY(qAbs(centre.x() - target.x()) <= 1);
    QVERIFY(qAbs(centre.y() - target.y()) <= 1);
    // Panning moves the picture with the pointer and stops at the ends.
    const int h = c->ImgView->horizontalScrollBar()->value();
    c->ImgView->ScrollBy(40, 0);
    QCOMPARE(c->ImgView->horizontalScrollBar()->value(), h - 40);
    c->ImgView->ScrollBy(100000, 100000);
    QCOMPARE(c->ImgView->PictureOrigin(), QPointF(0, 0));
  }

  void saveNameProposals() {
    QCOMPARE(SaveNameFor("C:\\pics\\my.photo.jpg"), QStringLiteral("C:\\pics\\my.photo"));
    QCOMPARE(SaveNameFor("/home/u/my.photo.jpg"), QStringLiteral("/home/u/my.photo"));
    QCOMPARE(SaveNameFor("Result2"), QStringLiteral("Result2"));
    TMDIChild* c = f.Open("/tmp/x/a.b.png");
    QCOMPARE(c->DocName, QStringLiteral("a.b.png"));
    QCOMPARE(f.main->SaveDialogFileName, QStringLiteral("/tmp/x/a.b"));
    f.Open("Result7");
    QCOMPARE(f.main->SaveDialogFileName, QStringLiteral("Result7"));
  }

  void fitToImageClipsToFreeArea() {
    f.main->resize(800, 600);
    QCoreApplication::processEvents();
    TMDIChild* big = f.Open("big.png", 2000, 1500);
    const QSize room = f.main->FreeArea();
    const QRect g = big->geometry();
    QVERIFY(g.bottom() < room.height() && g.right() < room.width());
    QCOMPARE(g.top() + g.height(), room.height());
    QCOMPARE(g.left() + g.width(), room.width());
    QVERIFY(big->ImgView->horizontalScrollBar()->maximum() > 0);
    // A small picture: the client area is exactly the scaled picture.
    TMDIChild* small = f.Open("small.png", 301, 151);
    QCOMPARE(small->ImgView->size(), QSize(301, 151));
    small->SetZoom(1.5f);
    QCOMPARE(small->ImgView->size(), QSize(452, 226));  // 451.5 and 226.5: halves to even
    QCOMPARE(small->ImgView->horizontalScrollBar()->maximum(), 0);
    // A maximised window keeps its size when zooming.
    small->showMaximized();
    QCoreApplication::processEvents();
    const QSize maxSize = small->size();
    small->ZoomIn();
    QCOMPARE(small->size(), maxSize);
    f.main->WindowFitToImage->trigger();
    QCOMPARE(small->size(), maxSize);
  }

  void closePromptKeepsUnsavedWork() {
    TMDIChild* c = f.Open("Result1");
    c->SetModified(true);
    // Cancel keeps the window.
    QString asked;
    {
      TModalAnswerer a([&](QWidget* w) { AnswerBox(w, QMessageBox::Cancel, &asked); });
      QVERIFY(!c->close());
    }
    QCOMPARE(asked, QStringLiteral("Save changes to \"Result1\" before closing?"));
    // Yes with a Save As dialog that is cancelled keeps the window and its changes.
    {
      TModalAnswerer a([](QWidget* w) { AnswerBox(w, QMessageBox::Yes); });
      QVERIFY(!c->close());
    }
    QCOMPARE(f.main->Children().size(), 1);
    QVERIFY(c->Modified);
    // No closes without saving.
    {
      TModalAnswerer a([](QWidget* w) { AnswerBox(w, QMessageBox::No); });
      QVERIFY(c->close());
    }
    QTRY_VERIFY(f.main->Children().isEmpty());
  }

  void closePromptYesSavesFirst() {
    // A save that fails (the folder is gone) keeps the document; one that works closes it.
    TMDIChild* bad = f.Open(f.dir->path() + "/no/such/folder/p.tnv");
    bad->SetModified(true);
    QStringList texts;
    {
      TModalAnswerer a([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        texts << box->text();
        box->button(texts.size() == 1 ? QMessageBox::Yes : QMessageBox::Ok)->click();
      });
      QVERIFY(!bad->close());
    }
    QCOMPARE(texts.size(), 2);
    QVERIFY(bad->Modified);
    QCOMPARE(f.main->Children().size(), 1);
    const QString good = f.dir->path() + "/p.tnv";
    bad->SetFileName(good);
    {
      TModalAnswerer a([](QWidget* w) { AnswerBox(w, QMessageBox::Yes); });
      QVERIFY(bad->close());
    }
    QTRY_VERIFY(f.main->Children().isEmpty());
    QVERIFY(QFileInfo::exists(good));
  }

  void closeWithoutAsking() {
    TfrmOptions options(nullptr, f.dir->path() + "/Tintavo.ini");
    TMDIChild* clean = f.Open("clean.png");
    QVERIFY(clean->close());
    TMDIChild* dirty = f.Open("dirty.png");
    dirty->SetModified(true);
    options.chkConfirmClose->setChecked(false);
    int boxes = 0;
    TModalAnswerer a([&](QWidget* w) {
      ++boxes;
      AnswerBox(w, QMessageBox::Cancel);
    });
    QVERIFY(dirty->close());
    QTRY_VERIFY(f.main->Children().isEmpty());
    QCOMPARE(boxes, 0);
  }

  void closingDiscardsACaptureOnItsWay() {
    TMDIChild* c = f.Open("big.png", 1500, 1500);
    c->RecordUndo();
    c->close();
    QTRY_VERIFY(f.main->Children().isEmpty());
    QTRY_VERIFY(!CaptureBusy());
    // The next document can record again.
    TMDIChild* d = f.Open("next.png", 20, 20);
    d->RecordUndo();
    QTRY_VERIFY(f.main->EditUndo->isEnabled());
  }

  void marksOfAnotherSizeKeepTheirOwn() {
    TMDIChild* c = f.main->NewDocumentWindow("p.tnv");
    const TBitmap32 pic = TestPicture(100, 80);
    TBitmap32 marks(30, 20, 0xFFFF0000u);
    c->LoadPicture(&pic, &marks);
    QCOMPARE(c->Marks().Width(), 30);
    QCOMPARE(c->MarksLayer->Location(), (TRect{0, 0, 30, 20}));
    QVERIFY(c->Marks().DrawMode == TDrawMode::dmBlend);
    QVERIFY(!c->Modified);
    // Without marks: an empty layer of the picture's size.
    TMDIChild* d = f.Open("q.png", 33, 17);
    QCOMPARE(d->Marks().Width(), 33);
    QCOMPARE(d->Marks().Height(), 17);
    QCOMPARE(d->Marks().Pixel(5, 5), NoMarkColor);
  }

  void documentCounterIsShared() {
    QCOMPARE(DocumentCounter, 1);
    QCOMPARE(NextDocumentNumber(), 1);
    QCOMPARE(NextDocumentNumber(), 2);
    QCOMPARE(DocumentCounter, 3);
  }

  void brushOutlineFollowsThePointer() {
    TMDIChild* c = f.Open("o.png", 100, 80);
    c->ImgView->resize(100, 80);
    f.main->edtBrushSize->setText("6");
    const QPointF o = c->ImgView->PictureOrigin();
    const QPoint at(int(o.x()) + 40, int(o.y()) + 30);
    QTest::mouseMove(c->ImgView->viewport(), at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at),
                     c->ImgView->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(c->ImgView->viewport(), &move);
    QVERIFY(c->OutlineLayer->Visible());
    QCOMPARE(c->OutlineLayer->Location(), (TRect{37, 27, 43, 33}));
    // The outline darkens what lies under the dab to about half.
    const QImage shot = c->ImgView->viewport()->grab().toImage();
    const QColor under(shot.pixel(at)), beside(shot.pixel(at + QPoint(0, 10)));
    const QColor plain = QColor::fromRgba(c->Picture().Pixel(40, 30));
    QVERIFY(qAbs(under.blue() - plain.blue() / 2) <= 2);
    QVERIFY(qAbs(beside.blue() - QColor::fromRgba(c->Picture().Pixel(40, 40)).blue()) <= 1);
    // Other tools and the Space key hide it.
    f.main->Hand->trigger();
    QCoreApplication::sendEvent(c->ImgView->viewport(), &move);
    QVERIFY(!c->OutlineLayer->Visible());
    f.main->Freehand->trigger();
    QTest::keyPress(c->ImgView, Qt::Key_Space);
    QCoreApplication::sendEvent(c->ImgView->viewport(), &move);
    QVERIFY(!c->OutlineLayer->Visible());
    QTest::keyRelease(c->ImgView, Qt::Key_Space);
    QCoreApplication::sendEvent(c->ImgView->viewport(), &move);
    QVERIFY(c->OutlineLayer->Visible());
  }

  void viewCoordinatesAndCheckerboard() {
    TMDIChild* c = f.Open("v.png", 20, 10);
    c->showMaximized();
    QCoreApplication::processEvents();
    TImgView32* v = c->ImgView;
    // A small picture is centred; points left of it lie outside the picture.
    const QPointF o = v->PictureOrigin();
    QVERIFY(o.x() > 0 && o.y() > 0);
    QCOMPARE(v->ControlToBitmap(QPoint(int(o.x()) + 5, int(o.y()) + 3)), QPoint(5, 3));
    QVERIFY(v->ControlToBitmap(QPoint(int(o.x()) - 40, 0)).x() < 0);
    // The stage: grey squares where column and row agree in parity, white elsewhere.
    const QImage shot = v->viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(2, 2)), QColor(0xB0, 0xB0, 0xB0));
    QCOMPARE(QColor(shot.pixel(10, 2)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(10, 10)), QColor(0xB0, 0xB0, 0xB0));
  }
};

QTEST_MAIN(TDocumentWindowTest)
#include "DocumentWindow_test.moc"
