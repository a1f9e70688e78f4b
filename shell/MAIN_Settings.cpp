// The settings the main window reads: live controls of the options dialog, and the
// sections of the settings file it owns (bar layout, recent files, palette type).
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "shell/MAIN.h"

QWidget* TMainForm::OptionsDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmOptions") ||
        QLatin1String(w->metaObject()->className()) == QLatin1String("TfrmOptions"))
      return w;
  return nullptr;
}

bool TMainForm::OptionChecked(const char* name, bool fallback) {
  QWidget* dlg = OptionsDialog();
  auto* b = dlg ? dlg->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
  return b ? b->isChecked() : fallback;
}

QString TMainForm::OptionText(const char* name, const QString& fallback) {
  QWidget* dlg = OptionsDialog();
  if (!dlg) return fallback;
  if (auto* e = dlg->findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text();
  if (auto* s = dlg->findChild<QAbstractSlider*>(QString::fromLatin1(name)))
    return QString::number(s->value());
  return fallback;
}

void TMainForm::PostToMainThread(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

QString TMainForm::ConfigDir() {
  const QByteArray env = qgetenv("TINTAVO_CONFIG_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  const QString own = QCoreApplication::applicationDirPath();
  if (QFileInfo::exists(own + "/Tintavo.ini")) return own;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return dir + "/Tintavo";
}

QString TMainForm::SettingsPath() { return ConfigDir() + "/Tintavo.ini"; }

namespace {

using TSections = QList<QPair<QString, QList<QPair<QString, QString>>>>;

TSections ReadIni(const QString& path) {
  TSections out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      out.append({line.mid(1, line.size() - 2), {}});
    } else if (!out.isEmpty() && line.contains('=') && !line.startsWith(';')) {
      const int eq = line.indexOf('=');
      out.last().second.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
  }
  return out;
}

void WriteIni(const QString& path, const TSections& sections) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  QTextStream out(&f);
  for (const auto& [name, keys] : sections) {
    out << '[' << name << "]\n";
    for (const auto& [k, v] : keys) out << k << '=' << v << '\n';
    out << '\n';
  }
  out.flush();
  f.commit();
}

}  // namespace

QString TMainForm::IniRead(const QString& section, const QString& key,
                           const QString& fallback) const {
  for (const auto& [name, keys] : ReadIni(SettingsPath()))
    if (name.compare(section, Qt::CaseInsensitive) == 0)
      for (const auto& [k, v] : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  return fallback;
}

void TMainForm::IniWrite(const QString& section, const QString& key, const QString& value) {
  TSections s = ReadIni(SettingsPath());
  for (auto& [name, keys] : s) {
    if (name.compare(section, Qt::CaseInsensitive) != 0) continue;
    for (auto& [k, v] : keys)
      if (k.compare(key, Qt::CaseInsensitive) == 0) {
        v = value;
        WriteIni(SettingsPath(), s);
        return;
      }
    keys.append({key, value});
    WriteIni(SettingsPath(), s);
    return;
  }
  s.append({section, {{key, value}}});
  WriteIni(SettingsPath(), s);
}

void TMainForm::IniDeleteKey(const QString& section, const QString& key) {
  TSections s = ReadIni(SettingsPath());
  for (auto& [name, keys] : s)
    if (name.compare(section, Qt::CaseInsensitive) == 0)
      for (int i = 0; i < keys.size(); ++i)
        if (keys[i].first.compare(key, Qt::CaseInsensitive) == 0) {
          keys.removeAt(i);
          WriteIni(SettingsPath(), s);
          return;
        }
}

void TMainForm::LoadRecentFiles() {
  TMRUList::TStore store;
  store.Read = [this](const QString& k) { return IniRead(TMRUList::Section, k, QString()); };
  MRUList.Load(store);
}

void TMainForm::SaveRecentFiles() {
  TMRUList::TStore store;
  store.Write = [this](const QString& k, const QString& v) { IniWrite(TMRUList::Section, k, v); };
  store.Delete = [this](const QString& k) { IniDeleteKey(TMRUList::Section, k); };
  MRUList.Save(store);
}
