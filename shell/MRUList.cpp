// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/MRUList.h"

#include <QDir>
#include <QFileInfo>

// Keeps the recent files in memory and reconciles them with a key store that other instances write
// too. Load fills the list and remembers the section through Snapshot; Add, Remove, Clear and
// MoveToTop then change the list and pass each change to Record. Save takes a new snapshot,
// replays the recorded steps on the stored list if it differs, and writes the result. Cutting to
// the limit is not recorded as a change.
void TMRUList::SetLimit(int limit) {
  limit_ = std::max(0, limit);
  while (items_.size() > limit_) items_.removeLast();
}

void TMRUList::SetLimitFromText(const QString& text) {
  bool ok = false;
  // Spaces around the number are accepted; empty or overflowing text fails here and gives the
  // default, while a negative number becomes 0 in SetLimit.
  const int n = text.trimmed().toInt(&ok);
  SetLimit(ok ? n : DefaultLimit);
}

int TMRUList::IndexOf(const QString& path) const {
  return int(items_.indexOf(path));
}

void TMRUList::Add(const QString& path) {
  // The path is made absolute and tidied as text only: the file need not exist, and symbolic links
  // are not resolved.
  const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const int i = IndexOf(full);
  if (i >= 0) items_.removeAt(i);
  items_.prepend(full);
  Record({TChange::Add, full});
  while (items_.size() > limit_) items_.removeLast();
}

void TMRUList::Remove(const QString& path) {
  // The text is tried as given first, because Load keeps stored values unchanged and they may not
  // be in the tidied form that Add produces.
  int i = IndexOf(path);
  if (i < 0) i = IndexOf(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  if (i < 0) return;
  // Recorded before the removal, while the entry's own spelling can still be read.
  Record({TChange::Remove, items_[i]});
  items_.removeAt(i);
}

void TMRUList::Clear() {
  items_.clear();
  Record({TChange::Clear, QString()});
}

void TMRUList::MoveToTop(int index) {
  if (index <= 0 || index >= items_.size()) return;
  items_.move(index, 0);
  // Recorded as an Add, since replaying one takes the path out of wherever it is and puts it
  // first.
  Record({TChange::Add, items_[0]});
}

void TMRUList::Record(TStep step) {
  // Only the last change of each entry, after the last clear, tells the merge anything: the
  // record stays as short as the list of files this run touched.
  if (step.Change == TChange::Clear) steps_.clear();
  std::erase_if(steps_,
                [&](const TStep& s) { return s.Change != TChange::Clear && s.Path == step.Path; });
  steps_.push_back(std::move(step));
}

QStringList TMRUList::Snapshot(const TStore& store) const {
  QStringList values;
  // Keys past the limit are compared too, so with a limit of 4 a change another instance made to
  // MRU7 is still noticed.
  for (int pos = 1; pos <= std::max(limit_, ComparedKeys); ++pos)
    values << store.Read(QString::fromLatin1(KeyPrefix) + QString::number(pos));
  return values;
}

void TMRUList::Load(const TStore& store) {
  items_.clear();
  for (int pos = 1; pos <= limit_; ++pos) {
    const QString value = store.Read(QString::fromLatin1(KeyPrefix) + QString::number(pos));
    if (!value.isEmpty()) items_.append(value);
  }
  stored_ = Snapshot(store);
  steps_.clear();
}

void TMRUList::Save(const TStore& store) {
  // A store without a read function cannot be compared; the list is then written as it is.
  if (store.Read) {
    const QStringList now = Snapshot(store);
    if (now != stored_) {
      // Another instance's list, with this one's changes made to it in their order.
      QStringList merged;
      for (const QString& v : now)
        if (!v.isEmpty() && !merged.contains(v)) merged << v;
      // With b, c on disk, the steps Add a and Remove b give a, c.
      for (const TStep& s : steps_) {
        if (s.Change == TChange::Clear) {
          merged.clear();
        } else {
          merged.removeAll(s.Path);
          if (s.Change == TChange::Add) merged.prepend(s.Path);
        }
      }
      items_ = merged;
      while (items_.size() > limit_) items_.removeLast();
    }
  }
  for (int pos = 1; pos <= limit_; ++pos) {
    const QString key = QString::fromLatin1(KeyPrefix) + QString::number(pos);
    if (pos <= items_.size())
      store.Write(key, items_[pos - 1]);
    else
      store.Delete(key);
  }
  steps_.clear();
  // Read back after writing, so that the next Save does not take this one's own keys for another
  // instance's change.
  if (store.Read) stored_ = Snapshot(store);
}

QString TMRUList::DisplayName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // A path ending in a slash has no file name and is shown whole.
  return name.isEmpty() ? path : name;
}

QString TMRUList::Caption(int index, const QString& path) {
  QString title = DisplayName(path);
  title.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (index < 9) return QStringLiteral("&%1 %2").arg(index + 1).arg(title);
  // Index 9 gives A and index 34 gives Z.
  if (index < 35) return QStringLiteral("&%1 %2").arg(QChar('A' + (index - 9))).arg(title);
  return title;
}
