// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The desktop's list of recently used files, which file managers and other programs' file
// dialogs show: each file the editor opens or saves is recorded there, on a thread of its own
// so that a slow disk never holds up the window.
#pragma once

#include <QString>
#include <QThreadPool>

class TDesktopRecent {
 public:
  TDesktopRecent();
  // Waits for the records under way.
  ~TDesktopRecent();
  TDesktopRecent(const TDesktopRecent&) = delete;
  TDesktopRecent& operator=(const TDesktopRecent&) = delete;

  // Records a use of the file now; failures are silent (the list is the desktop's, not ours).
  void Add(const QString& path);
  // Waits until every record asked for so far is written (or given up).
  void Wait();

  // $XDG_DATA_HOME/recently-used.xbel, ~/.local/share/ without it.
  static QString ListPath();
  // The file's type as the desktop names it, by its extension.
  static QString MimeType(const QString& path);

 private:
  QThreadPool pool_;
};
