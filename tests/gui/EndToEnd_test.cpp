// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The whole job on a real photo: open it through the open dialog, paint strokes with the
// mouse, process by both methods, save the result as a picture and the work as a project,
// and open both again.
#include <QMdiArea>
#include <QMouseEvent>
#include <QRadioButton>

#include "FileDialogAnswer.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "formats/FileFormats.h"

namespace {

void Drag(TMDIChild* c, Qt::MouseButton button, std::initializer_list<QPoint> points) {
  QWidget* vp = c->ImgView->viewport();
  const QPoint first = ViewPoint(c, points.begin()->x(), points.begin()->y());
  QTest::mousePress(vp, button, {}, first);
  QPoint last = first;
  for (const QPoint& p : points) {
    last = ViewPoint(c, p.x(), p.y());
    QMouseEvent e(QEvent::MouseMove, QPointF(last), QPointF(vp->mapToGlobal(last)), Qt::NoButton,
                  button, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
  QTest::mouseRelease(vp, button, {}, last);
}

// Hue check: the stroke's own channel leads the other two by a margin.
bool Reddish(TColor32 c) {
  return RedComponent(c) > GreenComponent(c) + 20 && RedComponent(c) > BlueComponent(c) + 20;
}
bool Bluish(TColor32 c) {
  return BlueComponent(c) > GreenComponent(c) + 20 && BlueComponent(c) > RedComponent(c) + 20;
}

}  // namespace

class TEndToEndTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  std::unique_ptr<TfrmOptions> options;
  std::unique_ptr<TfrmProgress> progress;

 private slots:
  void init() {
    f.Start();
    options = std::make_unique<TfrmOptions>(nullptr, f.dir->filePath("Tintavo.ini"));
    progress = std::make_unique<TfrmProgress>();
  }
  void cleanup() {
    f.Stop();
    progress.reset();
    options.reset();
  }

  void openPaintProcessSaveAndReopen() {
    const QString photo = QStringLiteral(TINTAVO_TEST_DATA "/chelsea.png");
    {
      TDialogAnswers ans({photo});
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileOpen1->trigger();
    }
    TMDIChild* doc = f.main->ActiveChild();
    QVERIFY(doc);
    QCOMPARE(doc->FileName, photo);
    QCOMPARE(doc->Picture().Width(), 451);
    QCOMPARE(doc->Picture().Height(), 300);

    // A red stroke with the left button, a blue one with the right.
    f.main->Freehand->trigger();
    f.main->edtBrushSize->setText(QStringLiteral("7"));
    f.main->SetForegroundColor(0xFFE02020u);
    f.main->SetBackgroundColor(0xFF2040E0u);
    Drag(doc, Qt::LeftButton, {{40, 40}, {120, 50}, {200, 40}});
    Drag(doc, Qt::RightButton, {{260, 260}, {330, 250}, {420, 270}});
    QVERIFY(doc->Modified);
    QCOMPARE(doc->Marks().Pixel(120, 50), 0xFFE02020u);
    QCOMPARE(doc->Marks().Pixel(330, 250), 0xFF2040E0u);

    const struct {
      bool fast;
      QString name;
    } runs[] = {{true, "Result1"}, {false, "Result2"}};
    for (const auto& run : runs) {
      (run.fast ? options->rbFast : options->rbSlow)->setChecked(true);
      f.main->MDIArea->setActiveSubWindow(doc);
      f.main->Process->trigger();
      TMDIChild* r = f.main->ActiveChild();
      QVERIFY(r != doc);
      QCOMPARE(r->FileName, run.name);
      QCOMPARE(r->Picture().Width(), 451);
      QCOMPARE(r->Picture().Height(), 300);
      QVERIFY2(Reddish(r->Picture().Pixel(120, 50)), qPrintable(run.name));
      QVERIFY2(Bluish(r->Picture().Pixel(330, 250)), qPrintable(run.name));
      // Luminance comes from the photo: the result is not a flat colour.
      QVERIFY(r->Picture().Pixel(10, 150) != r->Picture().Pixel(440, 150));
    }

    // The slow result as a picture, then the marked photo as a project.
    TMDIChild* result = f.main->ActiveChild();
    {
      TDialogAnswers ans({f.Path("result.png")});
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileSave1->trigger();
      QCOMPARE(ans.FileDialogs, 1);
    }
    QVERIFY(!result->Modified);
    f.main->MDIArea->setActiveSubWindow(doc);
    {
      TDialogAnswers ans({f.Path("work")}, 4);
      TDialogWatcher watch([&](QWidget* w) { ans(w); });
      f.main->FileSaveAs1->trigger();
    }
    QCOMPARE(doc->FileName, f.Path("work.tnv"));

    QVERIFY(f.main->OpenDocumentFile(f.Path("result.png")));
    QVERIFY(f.main->ActiveChild()->Picture().SamePixels(result->Picture()));
    QVERIFY(f.main->OpenDocumentFile(f.Path("work.tnv")));
    TMDIChild* project = f.main->ActiveChild();
    QVERIFY(project->Picture().SamePixels(doc->Picture()));
    QVERIFY(project->Marks().SamePixels(doc->Marks()));
    QVERIFY(!project->Modified);
    QCOMPARE(f.main->MRUList.Items().value(0), f.Path("work.tnv"));
  }
};

QTEST_MAIN(TEndToEndTest)
#include "EndToEnd_test.moc"
