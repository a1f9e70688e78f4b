// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// One editor per user and display: the first start takes a lock and listens on a local
// socket; a later start hands its files to it and ends. The lock, not the socket file, tells
// whether an editor runs (the kernel drops it with the process), so a socket left by a
// crashed editor is removed and taken over. What arrives on the socket comes from another
// process: a bounded message of paths only, checked before anything opens.
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

class QLocalServer;
class QLocalSocket;

// What a later start hands over: the files, made absolute from its working folder, and the
// window system's activation token it was started with, if any.
struct THandOver {
  QStringList Files;
  QString ActivationToken;
};

// The message's bounds: longer messages, more files or longer names are refused whole.
constexpr int kMaxHandOverBytes = 1 << 20;
constexpr int kMaxHandOverFiles = 1000;
constexpr int kMaxHandOverPath = 4096;

// The message a later start sends: the working folder the names are relative to, the token
// and the names as given.
QByteArray EncodeHandOver(const QString& workingDir, const QString& token,
                          const QStringList& files);
// The hand-over in a whole message; none for anything else: another or a damaged header, a
// working folder that is not absolute, a name too long or not UTF-8, a URL that is not a
// local file, a token with other than printable ASCII, a message not ended, or over the bounds.
std::optional<THandOver> DecodeHandOver(const QByteArray& message);

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class TRole {
    First,   // this process is the editor others hand their files to
    Handed,  // the running editor took the files: this process ends
    Alone,   // no editor could be reached nor this one be found: it runs on its own
  };

  explicit TSingleInstance(QObject* parent = nullptr);
  ~TSingleInstance() override;

  // The socket for this user, window system and display: in $XDG_RUNTIME_DIR when it is a
  // folder of this user's that no one else may enter, else in such a folder of ours under the
  // temporary folder; empty when neither can be had.
  static QString SocketPath();

  // Becomes the first editor, or hands the files (absolute paths) to the running one.
  TRole Start(const QStringList& files);
  TRole Role() const { return role_; }

 signals:
  // The files of a later start, its activation token with them; emitted from the event loop,
  // after the connection they came on is answered.
  void filesHanded(const THandOver& handOver);

 private:
  bool Listen(const QString& path);
  bool HandOver(const QString& path, const QStringList& files);
  void Accept();

  TRole role_ = TRole::Alone;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  QHash<QLocalSocket*, QByteArray> received_;
};
