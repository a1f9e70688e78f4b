// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

const QByteArray kHeader = QByteArrayLiteral("tintavo-open 1\n");
// A field ends with a zero byte; the message with an empty field.
const QByteArray kEnd = QByteArray("\0\0", 2);
constexpr int kMaxTokenBytes = 256;
// Connections at once; more are refused, so a local program cannot pile them up.
constexpr int kMaxConnections = 16;
// A connection that sends no whole message in this time is dropped.
constexpr int kConnectionTimeoutMs = 10000;

// A folder of this user's alone: not a link, owned by the user, closed to everyone else.
bool PrivateFolder(const QByteArray& path, bool followLink) {
  struct stat st {};
  if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The display's name as part of a file name: "xcb-_0" for DISPLAY=:0 or :0.0.
QString DisplayKey() {
  const QString platform = QGuiApplication::platformName();
  QString display;
  if (platform == QLatin1String("xcb")) {
    // The screen number names no other display.
    static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
    display = qEnvironmentVariable("DISPLAY");
    const auto m = screen.match(display);
    if (m.hasMatch()) display = display.left(m.capturedStart()) + m.captured(1);
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  }
  QString key = platform + QLatin1Char('-') + display;
  for (QChar& c : key)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
        c != QLatin1Char('-'))
      c = QLatin1Char('_');
  // Socket paths are short; a long name goes by its hash.
  if (key.size() > 40)
    key = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
  return key;
}

bool PrintableAscii(const QByteArray& s) {
  for (char c : s)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::optional<QString> Utf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return s;
}

}  // namespace

QByteArray EncodeHandOver(const QString& workingDir, const QString& token,
                          const QStringList& files) {
  QByteArray m = kHeader;
  m += workingDir.toUtf8() + '\0';
  // The token's field is never empty, so that the first empty field ends the message.
  m += 't' + token.toUtf8() + '\0';
  for (const QString& f : files)
    if (!f.isEmpty()) m += f.toUtf8() + '\0';
  return m + '\0';
}

std::optional<THandOver> DecodeHandOver(const QByteArray& message) {
  if (message.size() > kMaxHandOverBytes || !message.startsWith(kHeader)) return std::nullopt;
  const qsizetype end = message.indexOf(kEnd, kHeader.size());
  if (end < 0 || end + kEnd.size() != message.size()) return std::nullopt;
  const QList<QByteArray> fields =
      message.mid(kHeader.size(), end + 1 - kHeader.size()).split('\0');
  // The working folder, the token, the files, and the empty tail after the last zero.
  if (fields.size() < 3 || fields.size() - 3 > kMaxHandOverFiles) return std::nullopt;
  const auto cwd = Utf8(fields[0]);
  if (!cwd || !QDir::isAbsolutePath(*cwd) || fields[0].size() > kMaxHandOverPath)
    return std::nullopt;
  const QByteArray token = fields[1].mid(1);
  if (!fields[1].startsWith('t') || token.size() > kMaxTokenBytes || !PrintableAscii(token))
    return std::nullopt;
  THandOver h;
  h.ActivationToken = QString::fromLatin1(token);
  const QDir base(*cwd);
  for (qsizetype i = 2; i + 1 < fields.size(); ++i) {
    if (fields[i].size() > kMaxHandOverPath) return std::nullopt;
    auto name = Utf8(fields[i]);
    if (!name || name->isEmpty()) return std::nullopt;
    // A file: URL, as some launchers pass them, is a local path; nothing is ever fetched.
    if (name->startsWith(QLatin1String("file:"))) {
      const QUrl url(*name);
      const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
      if (!url.isLocalFile() || !here || url.toLocalFile().isEmpty()) return std::nullopt;
      name = url.toLocalFile();
    }
    h.Files << QDir::cleanPath(base.absoluteFilePath(*name));
  }
  return h;
}

TSingleInstance::TSingleInstance(QObject* parent) : QObject(parent) {}

TSingleInstance::~TSingleInstance() {
  // The socket goes before the lock, so that a start that takes the lock finds no server.
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString TSingleInstance::SocketPath() {
  const QString name = QStringLiteral("/tintavo-%1-%2").arg(::getuid()).arg(DisplayKey());
  // A socket's path has a short limit of its own.
  const auto fits = [&](const QByteArray& folder) {
    return std::size_t(folder.size() + QFile::encodeName(name).size()) <
           sizeof(sockaddr_un::sun_path);
  };
  QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !PrivateFolder(folder, true) || !fits(folder)) {
    folder = QFile::encodeName(QDir::tempPath()) + "/tintavo-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    if (!PrivateFolder(folder, false) || !fits(folder)) return {};
  }
  return QFile::decodeName(folder) + name;
}

TSingleInstance::TRole TSingleInstance::Start(const QStringList& files) {
  const QString path = SocketPath();
  if (path.isEmpty()) return role_ = TRole::Alone;
  const QByteArray lock = QFile::encodeName(path) + ".lock";
  lockFd_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return role_ = TRole::Alone;
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    // Whatever socket is there was left by an editor that is over.
    if (!Listen(path))
      std::fprintf(stderr, "tintavo: other starts cannot reach this one: %s\n",
                   server_->errorString().toLocal8Bit().constData());
    return role_ = TRole::First;
  }
  ::close(lockFd_);
  lockFd_ = -1;
  if (HandOver(path, files)) return role_ = TRole::Handed;
  std::fputs("tintavo: the running editor does not answer; this one runs on its own\n", stderr);
  return role_ = TRole::Alone;
}

bool TSingleInstance::Listen(const QString& path) {
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
  return server_->listen(path);
}

bool TSingleInstance::HandOver(const QString& path, const QStringList& files) {
  QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
  if (token.isEmpty()) token = qgetenv("DESKTOP_STARTUP_ID");
  if (token.size() > kMaxTokenBytes || !PrintableAscii(token)) token.clear();
  const QByteArray message = EncodeHandOver(QDir::currentPath(), QString::fromLatin1(token), files);
  if (message.size() > kMaxHandOverBytes) return false;
  // The editor that holds the lock may not be listening yet: it took the lock a moment ago.
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(2000)) {
      socket.write(message);
      while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(5000)) return false;
      QByteArray reply;
      while (!reply.contains('\n') && reply.size() < 64 && socket.waitForReadyRead(10000))
        reply += socket.readAll();
      return reply.startsWith("ok\n");
    }
    if (clock.elapsed() > 3000) return false;
    QThread::msleep(100);
  }
}

void TSingleInstance::Accept() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    if (received_.size() >= kMaxConnections) {
      s->abort();
      s->deleteLater();
      continue;
    }
    received_.insert(s, {});
    QTimer::singleShot(kConnectionTimeoutMs, s, [s] { s->abort(); });
    connect(s, &QLocalSocket::disconnected, this, [this, s] {
      received_.remove(s);
      s->deleteLater();
    });
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
      auto it = received_.find(s);
      if (it == received_.end()) return;
      QByteArray& buf = *it;
      buf += s->read(kMaxHandOverBytes + 1 - buf.size());
      const bool whole = buf.indexOf(kEnd, kHeader.size()) >= 0;
      if (!whole && buf.size() <= kMaxHandOverBytes) return;
      const std::optional<THandOver> h = whole ? DecodeHandOver(buf) : std::nullopt;
      received_.erase(it);
      s->write(h ? "ok\n" : "refused\n");
      s->disconnectFromServer();
      // Later, from the event loop: what opens the files may run loops of its own (an error
      // box), in which this connection ends and is freed while its read is still on the stack.
      if (h)
        QMetaObject::invokeMethod(
            this, [this, h] { emit filesHanded(*h); }, Qt::QueuedConnection);
    });
  }
}
