// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The recent-files list: full paths, most recent first, compared exactly: file names on
// Linux differ by letter case, so /x/Photo.png and /x/photo.png are two entries.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/SettingsTable.h"

class TMRUList {
 public:
  // Key access to the "RecentFiles" section: read (empty when missing), write, delete.
  struct TStore {
    std::function<QString(const QString& key)> Read;
    std::function<void(const QString& key, const QString& value)> Write;
    std::function<void(const QString& key)> Delete;
  };

  static constexpr int DefaultLimit = settings::MRUNo.Default;
  static constexpr const char* Section = "RecentFiles";
  static constexpr const char* KeyPrefix = "MRU";

  const QStringList& Items() const { return items_; }
  int Limit() const { return limit_; }
  // Sets the limit (negative counts as 0) and cuts the list from the end.
  void SetLimit(int limit);
  // The integer text of the recent-files box, or 4 when it is not one.
  void SetLimitFromText(const QString& text);

  // Expands to a full path; an entry already listed moves to the top.
  void Add(const QString& path);
  void Remove(const QString& path);
  // Moves an entry to the top, keeping its spelling.
  void MoveToTop(int index);
  void Clear();

  // Empties the list, then reads MRU1 .. MRU<limit>, appending every non-empty value. What
  // the section held is remembered, to tell at Save whether another instance wrote since.
  void Load(const TStore& store);
  // Writes MRU1 .. MRU<limit>, deleting the keys of positions without an entry. When the
  // section changed since Load or the last Save (another instance of the program wrote its
  // own list), this list's changes since then are made to the list on disk instead, which
  // then becomes this list: neither instance drops the other's entries.
  void Save(const TStore& store);

  // Submenu caption of entry i: "&1 name" .. "&9 name", "&A name" .. "&Z name", then the
  // name alone; every "&" of the name doubled.
  static QString Caption(int index, const QString& path);
  static QString DisplayName(const QString& path);

 private:
  // The keys compared to tell whether the section changed: more than the options allow.
  static constexpr int ComparedKeys = 99;
  enum class TChange { Add, Remove, Clear };
  struct TStep {
    TChange Change;
    QString Path;
  };
  int IndexOf(const QString& path) const;
  void Record(TStep step);
  QStringList Snapshot(const TStore& store) const;
  QStringList items_;
  int limit_ = DefaultLimit;
  // The section as last read or written, and this list's changes since then.
  QStringList stored_;
  std::vector<TStep> steps_;
};
