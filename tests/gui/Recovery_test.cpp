// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Recovery copies: an editor with strokes killed with SIGKILL, then a new start offering the
// strokes back exactly; what a save, a close, a normal end and Discard leave behind; a
// damaged copy next to a good one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "GuiTestUtil.h"
#include "formats/FileFormats.h"
#include "platform/ConfigPaths.h"
#include "shell/Recovery.h"

namespace {

constexpr char kChildVariable[] = "TINTAVO_RECOVERY_TEST_CHILD";

void Move(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A stroke with the mouse, through the points given in picture coordinates.
void Stroke(TMDIChild* doc, std::initializer_list<QPoint> points, Qt::MouseButton button) {
  QWidget* vp = doc->ImgView->viewport();
  const QPoint first = ViewPoint(doc, points.begin()->x(), points.begin()->y());
  QTest::mousePress(vp, button, {}, first);
  QPoint last = first;
  for (const QPoint& p : points) {
    last = ViewPoint(doc, p.x(), p.y());
    Move(vp, last, button);
  }
  QTest::mouseRelease(vp, button, {}, last);
}

QStringList EntriesUnder(const QString& root) {
  QStringList out;
  for (const QString& session : QDir(root).entryList({QStringLiteral("session-*")}, QDir::Dirs))
    for (const QString& e : QDir(root + "/" + session).entryList({QStringLiteral("*.entry")}))
      out << root + "/" + session + "/" + e;
  return out;
}

// Whether process pid has a file of folder open (the editor's lock on a set it offers).
bool HoldsFileUnder(qint64 pid, const QString& folder) {
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System))
    if (QFileInfo(fds + "/" + fd).symLinkTarget().startsWith(folder + "/")) return true;
  return false;
}

// The child: an editor painted on with the mouse, its copies written by its own timers; then
// it tells the parent what it holds and waits to be killed.
int RunChild(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = qEnvironmentVariable("TINTAVO_CONFIG_DIR");
  TMainForm main;
  main.CommandLineFiles.clear();
  main.RecoveryQuietMs = 50;
  main.resize(1000, 800);
  main.show();
  if (!QTest::qWaitForWindowExposed(&main)) return 2;
  main.toCircle->trigger();
  main.edtBrushSize->setText(QStringLiteral("5"));
  main.Freehand->trigger();

  // A picture file, and a result that has no file.
  const QString photo = dir + "/photo.png";
  WritePictureFile(photo.toStdString(), TestPicture(90, 70), 90);
  if (!main.OpenDocumentFile(photo)) return 3;
  TMDIChild* fromFile = main.ActiveChild();
  main.SetForegroundColor(Color32(200, 10, 10));
  Stroke(fromFile, {{10, 10}, {40, 20}, {60, 50}}, Qt::LeftButton);
  main.SetBackgroundColor(Color32(10, 10, 220));
  Stroke(fromFile, {{80, 5}, {20, 60}}, Qt::RightButton);

  TMDIChild* result = main.NewDocumentWindow(QStringLiteral("Result7"));
  const TBitmap32 picture = TestPicture(50, 40);
  result->LoadPicture(&picture, nullptr);
  result->SetModified(true);
  Stroke(result, {{5, 5}, {45, 35}}, Qt::LeftButton);

  // The timers write both copies; a manifest comes last, so both are whole once both show.
  const QString root = RecoveryFolder();
  for (int i = 0; i < 1000 && EntriesUnder(root).size() < 2; ++i) QTest::qWait(20);
  if (EntriesUnder(root).size() != 2) return 4;
  for (TMDIChild* c : {fromFile, result})
    WriteProjectFile((dir + "/expected-" + c->DocName + ".tnv").toStdString(), c->Picture(),
                     c->Marks());
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

}  // namespace

class TRecoveryTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  // Answers the start-up offer with the button of that text.
  void Offer(const QString& button, QString* text = nullptr) {
    TModalAnswerer answer([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      if (text && text->isEmpty()) *text = box->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) b->click();
      // The report of a damaged copy.
      if (box->buttons().size() == 1) {
        if (text) *text += QStringLiteral("\n--\n") + box->text();
        box->buttons()[0]->click();
      }
    });
    f.main->OfferRecovery();
  }

  TMDIChild* Named(const QString& name) {
    for (TMDIChild* c : f.main->Children())
      if (c->DocName == name) return c;
    return nullptr;
  }

 private slots:
  void cleanup() { f.Stop(); }

  void killedEditorsStrokesComeBackExactly() {
    f.Start();
    const QString dir = f.dir->path();
    f.main.reset();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, QStringLiteral("1"));
    env.insert(QStringLiteral("TINTAVO_CONFIG_DIR"), dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    while (!said.contains("ready") && child.state() == QProcess::Running) {
      child.waitForReadyRead(1000);
      said += child.readAllStandardOutput();
    }
    QVERIFY2(said.contains("ready"), qPrintable(QString::number(child.exitCode())));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(EntriesUnder(RecoveryFolder()).size(), 2);

    // The editor itself, started over that folder, claims the set for its offer (it holds the
    // set's lock) and, killed while the offer shows, leaves it whole.
    const QString set = QFileInfo(EntriesUnder(RecoveryFolder())[0]).absolutePath();
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start(QStringLiteral(TINTAVO_GUI_PATH), {});
    QVERIFY(editor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(HoldsFileUnder(editor.processId(), set), 30000);
    ::kill(pid_t(editor.processId()), SIGKILL);
    QVERIFY(editor.waitForFinished());
    QCOMPARE(EntriesUnder(RecoveryFolder()).size(), 2);

    // The next start, over the same settings folder.
    f.Start(true);
    QString text;
    Offer(QStringLiteral("Восстановить все"), &text);
    QVERIFY2(text.contains("photo.png") && text.contains("Result7"), qPrintable(text));
    QCOMPARE(f.Windows(), 2);
    for (const QString& name : {QStringLiteral("photo.png"), QStringLiteral("Result7")}) {
      TMDIChild* c = Named(name);
      QVERIFY2(c, qPrintable(name));
      TBitmap32 picture, marks;
      ReadProjectFile((dir + "/expected-" + name + ".tnv").toStdString(), picture, marks);
      QVERIFY(c->Modified);
      QVERIFY(c->Marks().Width() == marks.Width() && c->Marks().Height() == marks.Height());
      QVERIFY(c->Marks().SamePixels(marks));
      QVERIFY(c->Picture().SamePixels(picture));
      // Strokes were painted: the test would prove nothing on empty marks.
      int painted = 0;
      for (std::size_t i = 0; i < marks.PixelCount(); ++i) painted += marks.Bits()[i] != 0;
      QVERIFY(painted > 50);
    }
    // The file document keeps its file, so that Save goes there; the result stays untitled.
    QCOMPARE(Named(QStringLiteral("photo.png"))->FileName, dir + "/photo.png");
    QCOMPARE(Named(QStringLiteral("Result7"))->FileName, QStringLiteral("Result7"));
    // The old set is gone; this run keeps copies of its own of the restored documents.
    const QStringList now = EntriesUnder(RecoveryFolder());
    QCOMPARE(now.size(), 2);
    // Nothing more is offered.
    text.clear();
    Offer(QStringLiteral("Удалить их"), &text);
    QVERIFY(text.isEmpty());
  }

  void saveCloseAndANormalEndLeaveNoCopy() {
    f.Start();
    const QString root = RecoveryFolder();
    TMDIChild* a = f.Open(QStringLiteral("Result1"));
    a->SetModified(true);
    TMDIChild* b = f.Open(QStringLiteral("Result2"));
    b->SetModified(true);
    f.main->WriteRecoveryCopiesNow();
    QCOMPARE(EntriesUnder(root).size(), 2);
    // Saved to a project: the copy goes.
    QVERIFY(f.main->WriteDocument(a, f.Path("a.tnv")));
    a->SetFileName(f.Path("a.tnv"));
    a->SetModified(false);
    f.main->WriteRecoveryCopiesNow();
    QCOMPARE(EntriesUnder(root).size(), 1);
    // Closed without saving.
    TModalAnswerer no([](QWidget* w) { AnswerBox(w, QMessageBox::No); });
    QPointer<TMDIChild> closing = b;
    b->close();
    QTRY_VERIFY(!closing);
    f.main->WriteRecoveryCopiesNow();
    QCOMPARE(EntriesUnder(root).size(), 0);
    // A normal end removes the session's folder.
    TMDIChild* c = f.Open(QStringLiteral("Result3"));
    c->SetModified(true);
    QVERIFY(!f.main->WriteRecoveryCopiesNow().isEmpty());
    QCOMPARE(EntriesUnder(root).size(), 1);
    f.Stop();
    QCOMPARE(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
  }

  // A photo replaced by another picture (or gone) since the run died: its marks are not cut
  // to what is there now, and their copy stays for a later start.
  void aCopyWhosePhotoChangedStaysForLater() {
    f.Start();
    const QString root = RecoveryFolder();
    const QString photo = QFileInfo(root).path() + "/photo.png";
    WritePictureFile(photo.toStdString(), TestPicture(20, 10), 90);
    auto* session = new TRecoverySession(root.toStdString());
    TRecoveryDoc doc;
    doc.DocName = "photo.png";
    doc.FileName = photo.toStdString();
    doc.Marks = TestPicture(20, 10);
    session->Write(1, doc);
    const QString folder = QString::fromStdString(session->Folder());
    const QString dead = root + "/session-dead9";
    QVERIFY(QDir().mkpath(dead));
    for (const QString& name : QDir(folder).entryList(QDir::Files))
      QVERIFY(QFile::copy(folder + "/" + name, dead + "/" + name));
    delete session;
    WritePictureFile(photo.toStdString(), TestPicture(15, 10), 90);
    QString text;
    Offer(QStringLiteral("Восстановить все"), &text);
    QCOMPARE(f.Windows(), 0);
    QVERIFY2(text.contains("the picture is 15 x 10 pixels, its marks were made on 20 x 10"),
             qPrintable(text));
    QCOMPARE(EntriesUnder(root).size(), 1);
  }

  void discardRemovesWhatWasLeftAndADamagedCopyIsReported() {
    f.Start();
    const QString root = RecoveryFolder();
    // Two sets of runs that are over, written by the file side directly.
    for (int run = 0; run < 2; ++run) {
      TRecoverySession* session = new TRecoverySession(root.toStdString());
      TRecoveryDoc doc;
      doc.DocName = doc.FileName = "Result" + std::to_string(10 + run);
      doc.PictureEmbedded = true;
      doc.Marks = TestPicture(20, 10);
      doc.Picture = TestPicture(20, 10);
      session->Write(1, doc);
      // Its lock dies with a copy of the folder: the original stays locked by this process,
      // the copy is what a dead run leaves.
      const QString folder = QString::fromStdString(session->Folder());
      const QString dead = root + "/session-dead" + QString::number(run);
      QVERIFY(QDir().mkpath(dead));
      for (const QString& name : QDir(folder).entryList(QDir::Files))
        QVERIFY(QFile::copy(folder + "/" + name, dead + "/" + name));
      delete session;
    }
    QCOMPARE(EntriesUnder(root).size(), 2);
    // One of them damaged.
    QFile marks(root + "/session-dead1/1.marks");
    QVERIFY(marks.open(QIODevice::ReadWrite));
    marks.resize(marks.size() / 2);
    marks.close();
    QString text;
    Offer(QStringLiteral("Восстановить все"), &text);
    QCOMPARE(f.Windows(), 1);
    QVERIFY(Named(QStringLiteral("Result10")));
    QVERIFY2(text.contains("session-dead1/1.marks") && text.contains("cut short"),
             qPrintable(text));
    f.Stop();
    // Discard.
    f.Start();
    for (const char* name : {"session-dead2", "session-dead3"}) {
      QVERIFY(QDir().mkpath(RecoveryFolder() + "/" + name));
      WriteBytes(RecoveryFolder() + "/" + name + "/lock", {});
      WriteBytes(RecoveryFolder() + "/" + name + "/1.entry", "Tintavo recovery 1\n");
    }
    Offer(QStringLiteral("Удалить их"));
    QCOMPARE(f.Windows(), 0);
    QCOMPARE(QDir(RecoveryFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(kChildVariable)) return RunChild(argc, argv);
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TRecoveryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "Recovery_test.moc"
