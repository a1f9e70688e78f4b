// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/FileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "formats/FileFormats.h"

namespace {

// Entries last chosen, for the rest of the run: the open dialog starts on "all pictures",
// the save dialog on the project type.
int openIndex = 5;
int saveIndex = 4;
// The folder last chosen in either dialog, where the next one starts (empty: the current
// folder) unless the proposed name brings its own.
QString lastFolder;

// The types' entries (1..4); the fifth, "all pictures", follows them.
const int kTypeCount = int(FileTypes().size());

// The extension a new name of the type at entry index (1..kTypeCount) gets.
QString TypeExtension(int index) {
  return QString::fromUtf8(FileTypes()[std::size_t(index - 1)].Extensions[0]);
}

// The dialog's patterns of a type: "*.jpg *.jpeg".
QString Patterns(const TFileType& type) {
  QStringList patterns;
  for (std::string_view ext : type.Extensions)
    if (!ext.empty()) patterns << QStringLiteral("*") + QString::fromUtf8(ext);
  return patterns.join(QLatin1Char(' '));
}

// Every type's patterns in the order of their names.
QString AllPatterns() {
  QStringList patterns;
  for (const TFileType& type : FileTypes()) patterns << Patterns(type).split(QLatin1Char(' '));
  patterns.sort();
  return patterns.join(QLatin1Char(' '));
}

void PrepareDialog(QFileDialog& dialog, int index) {
  // The program's own dialog: the same on every desktop, and reachable from tests.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilters(FileDialogFilters());
  dialog.selectNameFilter(FileDialogFilters().at(index - 1));
}

}  // namespace

QStringList FileDialogDescriptions() {
  // The formats are Qt-free: their descriptions are the Russian source texts, listed for the
  // translation catalogue here.
  [[maybe_unused]] static const char* const sources[] = {
      QT_TRANSLATE_NOOP("FileDialogs", "Точечный рисунок Windows (*.bmp)"),
      QT_TRANSLATE_NOOP("FileDialogs", "JPEG (*.jpg, *.jpeg)"),
      QT_TRANSLATE_NOOP("FileDialogs", "Графические сетевые (*.png)"),
      QT_TRANSLATE_NOOP("FileDialogs", "Tintavo Project (*.tnv)"),
      QT_TRANSLATE_NOOP("FileDialogs", "Файлы изображений")};
  auto translated = [](const char* text) {
    return QCoreApplication::translate("FileDialogs", text);
  };
  QStringList descriptions;
  for (const TFileType& type : FileTypes()) descriptions << translated(type.Description);
  return descriptions << translated(kAllPicturesDescription);
}

QStringList FileDialogFilters() {
  // Qt reads the patterns from the last parentheses; the dialog hides them, so the entries
  // show their descriptions exactly.
  QStringList patterns;
  for (const TFileType& type : FileTypes()) patterns << Patterns(type);
  patterns << AllPatterns();
  QStringList filters;
  const QStringList descriptions = FileDialogDescriptions();
  for (int i = 0; i < descriptions.size(); ++i)
    filters << descriptions[i] + QStringLiteral(" (") + patterns[i] + QStringLiteral(")");
  return filters;
}

int FileFilterIndex(const QString& filter) {
  int i = int(FileDialogFilters().indexOf(filter));
  if (i < 0) i = int(FileDialogDescriptions().indexOf(filter));
  return i >= 0 ? i + 1 : 5;
}

QString NameForFileType(const QString& name, int index) {
  QString file = QFileInfo(name).fileName();
  if (index < 1 || index > kTypeCount) return file;
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) file.truncate(dot);
  return file + TypeExtension(index);
}

QString CompleteSaveName(const QString& name, int index) {
  // Every type of the table is written: pictures by WritePictureFile, projects whole.
  if (FileTypeOf(QFileInfo(name).fileName().toStdString())) return name;
  return name + TypeExtension(index >= 1 && index <= kTypeCount ? index : 1);
}

void SaveDialogTypeChange(QFileDialog& dialog, int index, const QString& current) {
  if (current.isEmpty()) return;
  const QString renamed = NameForFileType(current, index);
  if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    box->setText(renamed);
  else
    dialog.selectFile(renamed);
}

QString RunOpenDialog(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareDialog(dialog, openIndex);
  if (!lastFolder.isEmpty()) dialog.setDirectory(lastFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  openIndex = FileFilterIndex(dialog.selectedNameFilter());
  const QString name = dialog.selectedFiles().constFirst();
  lastFolder = QFileInfo(name).absolutePath();
  return name;
}

namespace {

// One showing of the save dialog: the name chosen as the dialog returns it, empty on Cancel.
QString RunSaveDialogOnce(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setSizeGripEnabled(true);
  PrepareDialog(dialog, saveIndex);
  if (!proposed.isEmpty()) {
    const QFileInfo info(proposed);
    if (info.isAbsolute() || proposed.contains(QLatin1Char('/')))
      dialog.setDirectory(info.absolutePath());
    else if (!lastFolder.isEmpty())
      dialog.setDirectory(lastFolder);
    dialog.selectFile(info.fileName());
  }
  // Qt's own dialog rewrites the name's extension when the type changes (and puts "bmp" for
  // the "all pictures" entry); the name as it stood before the change is kept here, and the
  // type change rule is applied to it once the change is complete.
  auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  QString before;
  if (box && types)
    QObject::connect(types, &QComboBox::currentIndexChanged, &dialog,
                     [&before, box](int) { before = box->text(); });
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &before](const QString& f) {
                     SaveDialogTypeChange(dialog, FileFilterIndex(f), before);
                   });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  saveIndex = FileFilterIndex(dialog.selectedNameFilter());
  const QString chosen = dialog.selectedFiles().constFirst();
  lastFolder = QFileInfo(chosen).absolutePath();
  return chosen;
}

}  // namespace

QString RunSaveDialog(QWidget* parent, const QString& proposed) {
  QString offer = proposed;
  for (;;) {
    const QString chosen = RunSaveDialogOnce(parent, offer);
    if (chosen.isEmpty()) return {};
    const QString name = CompleteSaveName(chosen, saveIndex);
    // The dialog asked about the name it returned; a completed name is asked about here, and
    // No goes back to the dialog with the name as typed, as after the dialog's own question.
    if (name == chosen || !QFileInfo::exists(name) ||
        QMessageBox::warning(parent, QApplication::applicationName(),
                             QFileInfo(name).fileName() +
                                 QStringLiteral(" already exists.\nDo you want to replace it?"),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) == QMessageBox::Yes)
      return name;
    offer = chosen;
  }
}
