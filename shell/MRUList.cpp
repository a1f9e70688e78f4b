#include "shell/MRUList.h"

#include <QDir>
#include <QFileInfo>

void TMRUList::SetLimit(int limit) {
  limit_ = std::max(0, limit);
  while (items_.size() > limit_) items_.removeLast();
}

void TMRUList::SetLimitFromText(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  SetLimit(ok ? n : DefaultLimit);
}

int TMRUList::IndexOf(const QString& path) const {
  return int(items_.indexOf(path));
}

void TMRUList::Add(const QString& path) {
  const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const int i = IndexOf(full);
  if (i >= 0) items_.removeAt(i);
  items_.prepend(full);
  while (items_.size() > limit_) items_.removeLast();
}

void TMRUList::Remove(const QString& path) {
  int i = IndexOf(path);
  if (i < 0) i = IndexOf(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  if (i >= 0) items_.removeAt(i);
}

void TMRUList::MoveToTop(int index) {
  if (index <= 0 || index >= items_.size()) return;
  items_.move(index, 0);
}

void TMRUList::Load(const TStore& store) {
  items_.clear();
  for (int pos = 1; pos <= limit_; ++pos) {
    const QString value = store.Read(QString::fromLatin1(KeyPrefix) + QString::number(pos));
    if (!value.isEmpty()) items_.append(value);
  }
}

void TMRUList::Save(const TStore& store) const {
  for (int pos = 1; pos <= limit_; ++pos) {
    const QString key = QString::fromLatin1(KeyPrefix) + QString::number(pos);
    if (pos <= items_.size())
      store.Write(key, items_[pos - 1]);
    else
      store.Delete(key);
  }
}

QString TMRUList::DisplayName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

QString TMRUList::Caption(int index, const QString& path) {
  QString title = DisplayName(path);
  title.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (index < 9) return QStringLiteral("&%1 %2").arg(index + 1).arg(title);
  if (index < 35) return QStringLiteral("&%1 %2").arg(QChar('A' + (index - 9))).arg(title);
  return title;
}
