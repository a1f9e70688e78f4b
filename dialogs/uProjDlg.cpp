// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uProjDlg.h"
#include "dialogs/DialogKit.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

// Builds a dialog that collects two file paths, each typed in or picked with a browse button. The
// constructor creates the fields and connects both browse buttons to their click methods, which
// share one file dialog and one remembered path through Browse. A picked path replaces the text of
// the matching field only when the user accepts a choice; cancelling leaves the field as it was.
// The outcome is the text held in the two fields.
TNewProjectDlg::TNewProjectDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("NewProjectDlg");
  setWindowTitle(tr("Новый проект"));

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setMinimumSize(297, 289);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // Fills the member pointers through references, so both calls must come before any line that
  // uses the fields or buttons.
  auto pathRow = [&](const char* edit, const char* button, QLineEdit*& e, QPushButton*& b) {
    e = new QLineEdit(frame);
    e->setObjectName(edit);
    e->setMinimumWidth(257);
    b = new QPushButton(open, QString(), frame);
    b->setObjectName(button);
    b->setFixedSize(25, 21);
    // Push buttons in a dialog are auto-default, so without this Enter on a focused browse button
    // would count as the dialog's default action.
    b->setAutoDefault(false);
  };
  pathRow("edtSrc", "btnLoadSrc", edtSrc, btnLoadSrc);
  pathRow("edtMark", "btnLoadMark", edtMark, btnLoadMark);
  edtSrc->setAccessibleDescription(tr("Файл фотографии, которую нужно окрасить"));
  edtMark->setAccessibleDescription(tr("Файл с цветной разметкой, если он есть"));
  btnLoadSrc->setAccessibleName(tr("Выбрать исходное изображение"));
  btnLoadMark->setAccessibleName(tr("Выбрать файл разметки"));
  for (QPushButton* b : {btnLoadSrc, btnLoadMark})
    b->setAccessibleDescription(tr("Открывает окно выбора файла"));
  auto* lblSrc = new QLabel(tr("&Исходное изображение"), frame);
  lblSrc->setBuddy(edtSrc);
  auto* lblMark = new QLabel(tr("&Формат (дополнительно)"), frame);
  lblMark->setBuddy(edtMark);
  auto* fl = new QGridLayout(frame);
  fl->setContentsMargins(8, 8, 8, 8);
  fl->setHorizontalSpacing(0);
  fl->addWidget(lblSrc, 0, 0, 1, 2);
  fl->addWidget(edtSrc, 1, 0);
  fl->addWidget(btnLoadSrc, 1, 1);
  // Row 2 holds no widget: it is an 88-pixel gap between the two groups, while row 5 takes the
  // spare height and keeps them at the top.
  fl->setRowMinimumHeight(2, 88);
  fl->addWidget(lblMark, 3, 0, 1, 2);
  fl->addWidget(edtMark, 4, 0);
  fl->addWidget(btnLoadMark, 4, 1);
  fl->setRowStretch(5, 1);

  OKBtn = MakeDialogButton(this, QStringLiteral("OK"), "OKBtn", true);
  CancelBtn = MakeDialogButton(this, tr("Отмена"), "CancelBtn");
  HelpBtn = MakeDialogButton(this, tr("Справка"), "HelpBtn");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same
  connect(btnLoadSrc, &QPushButton::clicked, this, [this] { btnLoadSrcClick(); });
  connect(btnLoadMark, &QPushButton::clicked, this, [this] { btnLoadMarkClick(); });

  OpenPictureDialog = new QFileDialog(this);
  OpenPictureDialog->setObjectName("OpenPictureDialog");
  // The click methods look up the child "fileNameEdit", which belongs to Qt's own dialog; a native
  // one would not show the name they set.
  OpenPictureDialog->setOption(QFileDialog::DontUseNativeDialog);
  OpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
  OpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The patterns stay outside tr(), so a translation cannot alter which files match.
  OpenPictureDialog->setNameFilters({tr("Все изображения") + " (*.bmp *.jpg *.jpeg *.png)",
                                     "Bitmaps (*.bmp)", "JPEG (*.jpg *.jpeg)", "PNG (*.png)"});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->addWidget(frame);
  main->addSpacing(8);
  main->addLayout(buttons);
  main->setSizeConstraint(QLayout::SetFixedSize);
}

QString TNewProjectDlg::Browse() {
  if (OpenPictureDialog->exec() != QDialog::Accepted) return QString();
  // Reached only on acceptance, so a cancelled browse keeps the earlier path; value(0) gives an
  // empty string if the list is empty.
  lastChosen_ = OpenPictureDialog->selectedFiles().value(0);
  return lastChosen_;
}

void TNewProjectDlg::btnLoadSrcClick() {
  // Starts with the file last chosen in either browse.
  if (!lastChosen_.isEmpty()) {
    const QFileInfo last(lastChosen_);
    // For /a/b.png this opens /a, and the name field then receives b.png.
    OpenPictureDialog->setDirectory(last.absolutePath());
    if (auto* name = OpenPictureDialog->findChild<QLineEdit*>("fileNameEdit"))
      name->setText(last.fileName());
  }
  const QString path = Browse();
  if (!path.isEmpty()) edtSrc->setText(path);
}

void TNewProjectDlg::btnLoadMarkClick() {
  // Always starts with an empty file name.
  if (auto* name = OpenPictureDialog->findChild<QLineEdit*>("fileNameEdit")) name->clear();
  // The folder is left as the shared dialog last had it, and a file accepted here becomes the
  // starting point of the next source browse.
  const QString path = Browse();
  if (!path.isEmpty()) edtMark->setText(path);
}
