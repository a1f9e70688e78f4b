// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// One editor per user and display: a second start of the real program hands its two files to
// the editor in this process, which opens them in two windows; --new-instance runs on its own;
// a crashed editor's socket is taken over; what arrives on the socket is checked; handed files
// wait for a modal dialog to close. The files
// opened join the desktop's recently-used list beside another program's entry.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include "GuiTestUtil.h"
#include "formats/FileFormats.h"
#include "shell/CommandLine.h"
#include "shell/DesktopRecent.h"
#include "shell/SingleInstance.h"

Q_DECLARE_METATYPE(THandOver)

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kOtherList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\" "
    "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2026-01-01T10:00:00Z\"/>\n"
    "</xbel>\n";

}  // namespace

class TSingleInstanceTest : public QObject {
  Q_OBJECT
  // The runtime and data folders of this test alone, so that no editor of the user's is
  // reached and no list of the user's written.
  QTemporaryDir runtime_, data_, config_;

  // The program started as a later start would be, in the folder it names its files from.
  void StartEditor(QProcess& p, const QStringList& args, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TINTAVO_CONFIG_DIR", config_.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(TINTAVO_GUI_PATH), args);
    QVERIFY(p.waitForStarted());
  }

 private slots:
  void initTestCase() {
    qRegisterMetaType<THandOver>();
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    qputenv("TINTAVO_CONFIG_DIR", config_.path().toLocal8Bit());
  }

  void theSocketIsPerUserAndDisplayInTheRuntimeFolder() {
    const QString path = TSingleInstance::SocketPath();
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(runtime_.path()).absoluteFilePath());
    QVERIFY2(path.contains(QStringLiteral("-%1-offscreen").arg(getuid())), qPrintable(path));
    // A runtime folder others may enter is not used: our own folder under the temporary one.
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
    qputenv("XDG_RUNTIME_DIR", open.path().toLocal8Bit());
    const QString fallback = TSingleInstance::SocketPath();
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    QVERIFY2(fallback.startsWith(QDir::tempPath() + QStringLiteral("/tintavo-%1/").arg(getuid())),
             qPrintable(fallback));
    QCOMPARE(QFileInfo(QFileInfo(fallback).absolutePath()).permissions() & 0x0077, 0);
  }

  void secondStartHandsTwoFilesToTheFirst() {
    QTemporaryDir pics;
    QDir(pics.path()).mkdir("sub");
    const QString one = pics.filePath("one.bmp"), two = pics.filePath("sub/two.bmp");
    WritePictureFile(one.toStdString(), TestPicture(30, 20), 90);
    WritePictureFile(two.toStdString(), TestPicture(40, 10), 90);
    const QString list = TDesktopRecent::ListPath();
    QVERIFY(list.startsWith(data_.path()));
    WriteBytes(list, kOtherList);

    TSingleInstance first;
    QCOMPARE(first.Start({}), TSingleInstance::TRole::First);
    TMainFixture f;
    f.Start();
    connect(&first, &TSingleInstance::filesHanded, f.main.get(), &TMainForm::OpenHandedFiles);
    QSignalSpy handed(&first, &TSingleInstance::filesHanded);

    // Names relative to the later start's working folder, one of them as a file: URL.
    QProcess second;
    StartEditor(second, {"one.bmp", QUrl::fromLocalFile(two).toString()}, pics.path());
    QSignalSpy ended(&second, &QProcess::finished);
    QVERIFY(ended.wait(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(handed.count(), 1);
    QCOMPARE(handed[0][0].value<THandOver>().Files, QStringList({one, two}));
    QCOMPARE(f.Windows(), 2);
    QCOMPARE(f.main->ActiveChild()->DocName, QStringLiteral("two.bmp"));

    // A file already open is activated, not opened twice.
    f.main->OpenHandedFiles({{one}, {}});
    QCOMPARE(f.Windows(), 2);
    QCOMPARE(f.main->ActiveChild()->DocName, QStringLiteral("one.bmp"));

    // Both joined the desktop's list; the other program's entry stays as it was.
    f.main->DesktopRecent.Wait();
    const QByteArray text = ReadAll(list);
    QVERIFY(text.contains(kOtherList.left(kOtherList.indexOf("</xbel>"))));
    QVERIFY(text.contains("href=\"" + QUrl::fromLocalFile(one).toEncoded() + "\""));
    QVERIFY(text.contains("href=\"" + QUrl::fromLocalFile(two).toEncoded() + "\""));
    QVERIFY(text.contains("count=\"2\"/>"));  // one.bmp, opened and then activated
    f.Stop();
  }

  void handedFilesWaitForAModalDialogToClose() {
    QTemporaryDir pics;
    const QString one = pics.filePath("one.bmp");
    WritePictureFile(one.toStdString(), TestPicture(30, 20), 90);
    TMainFixture f;
    f.Start();
    int whileOpen = -1;
    {
      QDialog dialog(f.main.get());
      QTimer::singleShot(0, &dialog, [&] {
        f.main->OpenHandedFiles({{one}, {}});
        // Long enough for the editor to have looked again for a free moment.
        QTimer::singleShot(600, &dialog, [&] {
          whileOpen = f.Windows();
          dialog.accept();
        });
      });
      dialog.exec();
    }
    QCOMPARE(whileOpen, 0);
    QTRY_COMPARE(f.Windows(), 1);
    f.Stop();
  }

  void aFileNotFoundBoxOutlivesTheConnection() {
    // A window brought forward and then an error box: both run loops of their own while the
    // later start ends and its connection goes, which must not be freed under the code that
    // read the files from it.
    QTemporaryDir pics;
    const QString one = pics.filePath("one.bmp"), two = pics.filePath("two.bmp");
    WritePictureFile(one.toStdString(), TestPicture(30, 20), 90);
    WritePictureFile(two.toStdString(), TestPicture(40, 10), 90);
    TSingleInstance first;
    QCOMPARE(first.Start({}), TSingleInstance::TRole::First);
    TMainFixture f;
    f.Start();
    connect(&first, &TSingleInstance::filesHanded, f.main.get(), &TMainForm::OpenHandedFiles);
    f.main->OpenHandedFiles({{one, two}, {}});
    QCOMPARE(f.Windows(), 2);
    QString text;
    QProcess second;
    TModalAnswerer answerer([&](QWidget* w) {
      // Answered once the later start is over, as a user reads the box first.
      QTimer::singleShot(1500, w, [w, &text] { AnswerBox(w, QMessageBox::Ok, &text); });
    });
    StartEditor(second, {"one.bmp", "missing.bmp"}, pics.path());
    QSignalSpy ended(&second, &QProcess::finished);
    QVERIFY(ended.wait(30000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(text.contains(QStringLiteral("missing.bmp")), 30000);
    QTest::qWait(300);
    QCOMPARE(f.main->ActiveChild()->DocName, QStringLiteral("one.bmp"));
    f.Stop();
  }

  void newInstanceRunsOnItsOwn() {
    QTemporaryDir pics;
    const QString three = pics.filePath("three.bmp");
    WritePictureFile(three.toStdString(), TestPicture(20, 20), 90);
    TSingleInstance first;
    QCOMPARE(first.Start({}), TSingleInstance::TRole::First);
    QSignalSpy handed(&first, &TSingleInstance::filesHanded);
    QVERIFY(NewInstanceRequested({"tintavo", "--new-instance", "x.png"}));
    QVERIFY(!NewInstanceRequested({"tintavo", "x.png"}));

    QProcess own;
    StartEditor(own, {"--new-instance", "three.bmp"}, pics.path());
    // It opens the file itself, which then shows in the desktop's list.
    const QByteArray uri = QUrl::fromLocalFile(three).toEncoded();
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(TDesktopRecent::ListPath()).contains(uri), 30000);
    QCOMPARE(own.state(), QProcess::Running);
    QCOMPARE(handed.count(), 0);
    own.kill();
    QVERIFY(own.waitForFinished());
  }

  void aCrashedEditorsSocketIsTakenOver() {
    // A socket file that no one listens on, as a killed editor leaves it.
    const QString path = TSingleInstance::SocketPath();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    QVERIFY(size_t(p.size()) < sizeof addr.sun_path);
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));

    TSingleInstance first;
    QCOMPARE(first.Start({}), TSingleInstance::TRole::First);
    QLocalSocket client;
    client.connectToServer(path);
    QVERIFY(client.waitForConnected(5000));
  }

  void hostileSendersAreRefused() {
    TSingleInstance first;
    QCOMPARE(first.Start({}), TSingleInstance::TRole::First);
    QSignalSpy handed(&first, &TSingleInstance::filesHanded);
    const auto send = [&](const QByteArray& bytes) {
      QLocalSocket client;
      client.connectToServer(TSingleInstance::SocketPath());
      if (!client.waitForConnected(5000)) return QByteArray("no connection");
      client.write(bytes);
      QByteArray reply;
      (void)QTest::qWaitFor(
          [&] {
            reply += client.readAll();
            return reply.contains('\n') || client.state() != QLocalSocket::ConnectedState;
          },
          10000);
      return reply + client.readAll();
    };
    QCOMPARE(send("GET / HTTP/1.0\r\n\r\n" + QByteArray(2, '\0')), QByteArray("refused\n"));
    // Endless bytes with no end of message: cut off at the bound.
    QCOMPARE(send(QByteArray(kMaxHandOverBytes + 10, 'a')), QByteArray("refused\n"));
    QCOMPARE(handed.count(), 0);
    QCOMPARE(send(EncodeHandOver("/w", "", {"a.png"})), QByteArray("ok\n"));
    QCOMPARE(handed.count(), 1);
  }

  void messagesAreCheckedWhole() {
    const QByteArray h = "tintavo-open 1\n";
    const QByteArray z(1, '\0');
    const auto good = [&](const QByteArray& m, const QStringList& files) {
      const auto d = DecodeHandOver(m);
      QVERIFY2(d, m.constData());
      QCOMPARE(d->Files, files);
    };
    good(EncodeHandOver("/w", "tok", {"a.png", "/abs/b.png", "../c.png", "file:///u/d%20e.png"}),
         {"/w/a.png", "/abs/b.png", "/c.png", "/u/d e.png"});
    good(EncodeHandOver("/w", "", {}), {});
    QCOMPARE(DecodeHandOver(EncodeHandOver("/w", "tok-1.2_3", {}))->ActivationToken,
             QStringLiteral("tok-1.2_3"));
    // A name that looks like a URL of another kind is a file name, never fetched.
    good(EncodeHandOver("/w", "", {"http://example.org/x.png"}), {"/w/http:/example.org/x.png"});

    const QList<std::pair<const char*, QByteArray>> refused = {
        {"another header", "tintavo-open 2\n/w" + z + "t" + z + z},
        {"not ended", h + "/w" + z + "t" + z + "a.png" + z},
        {"bytes after the end", h + "/w" + z + "t" + z + z + "x"},
        {"relative working folder", h + "w" + z + "t" + z + z},
        {"no token field", h + "/w" + z + z},
        {"token with a blank", h + "/w" + z + "ta b" + z + z},
        {"token too long", h + "/w" + z + "t" + QByteArray(300, 'x') + z + z},
        {"not UTF-8", h + "/w" + z + "t" + z + "\xff\xfe.png" + z + z},
        {"name too long", h + "/w" + z + "t" + z + QByteArray(kMaxHandOverPath + 1, 'a') + z + z},
        {"remote file URL", h + "/w" + z + "t" + z + "file://host/x.png" + z + z},
        {"over the size bound", EncodeHandOver("/w", "", {QString(kMaxHandOverBytes, 'a')})},
    };
    for (const auto& [name, m] : refused) QVERIFY2(!DecodeHandOver(m), name);
    QStringList many;
    for (int i = 0; i <= kMaxHandOverFiles; ++i) many << QStringLiteral("%1.png").arg(i);
    QVERIFY(!DecodeHandOver(EncodeHandOver("/w", "", many)));
    many.removeLast();
    QVERIFY(DecodeHandOver(EncodeHandOver("/w", "", many)));
  }
};

QTEST_MAIN(TSingleInstanceTest)
#include "SingleInstance_test.moc"
