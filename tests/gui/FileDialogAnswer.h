// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Answering the program's own file dialogs from a test: a file name and a filter entry, or
// Cancel; message boxes on the way are answered too and their texts kept.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>

#include "GuiTestUtil.h"
#include "shell/FileDialogs.h"

// Hands every modal dialog that shows up to answer, once each (marked by a property, since a
// later dialog may reuse an earlier one's address), until it goes out of scope.
class TDialogWatcher {
 public:
  explicit TDialogWatcher(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->property("tintavoAnswered").toBool()) return;
      w->setProperty("tintavoAnswered", true);
      answer_(w);
    });
    timer_.start(20);
  }

 private:
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
};

struct TDialogAnswers {
  explicit TDialogAnswers(QStringList names = {}, int filter = 0)
      : Names(std::move(names)), Filter(filter) {}
  // Names for the file dialogs in the order they appear; an empty name cancels.
  QStringList Names;
  // The filter entry (1..5) to choose first, 0 to keep the dialog's own.
  int Filter = 0;
  // How message boxes are answered, and what they said.
  QMessageBox::StandardButton Button = QMessageBox::Ok;
  QStringList Boxes;
  int FileDialogs = 0;
  // Filter entry the last file dialog started on.
  int StartFilter = 0;

  void operator()(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      Boxes << box->text();
      QAbstractButton* b = box->button(Button);
      if (!b) b = box->buttons().constFirst();
      b->click();
      return;
    }
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d) {
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
      return;
    }
    StartFilter = FileFilterIndex(d->selectedNameFilter());
    const QString name = FileDialogs < Names.size() ? Names[FileDialogs] : QString();
    ++FileDialogs;
    if (Filter) d->selectNameFilter(FileDialogFilters().at(Filter - 1));
    if (name.isEmpty()) {
      d->reject();
      return;
    }
    // Typed into the name box, as a user would: a full path is taken as it is.
    if (auto* box = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      box->setText(name);
    else
      d->selectFile(name);
    static_cast<QDialog*>(d)->accept();
  }
};
