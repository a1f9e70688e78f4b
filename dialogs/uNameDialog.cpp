// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uNameDialog.h"
#include "dialogs/DialogKit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Asks for one name in a line edit and closes with accept or reject. The text is not checked, so
// OK also accepts an empty one, and it stays in edtName after closing, where the caller can read
// it.
TNameDialog* NameDialog = nullptr;

TNameDialog::TNameDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("NameDialog");
  setWindowTitle(tr("Имя"));
  // The first instance becomes the global one; the destructor clears the pointer for that instance
  // only.
  if (!NameDialog) NameDialog = this;
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  edtName->setMinimumWidth(153);
  edtName->setAccessibleDescription(tr("Новое имя"));
  auto* label = new QLabel(tr("&Имя:"), this);
  label->setBuddy(edtName);
  btnOK = MakeDialogButton(this, QStringLiteral("OK"), "btnOK", true);
  btnCancel = MakeDialogButton(this, tr("Отмена"), "btnCancel");
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->addWidget(label);
  main->addWidget(edtName);
  main->addSpacing(4);
  main->addLayout(buttons);
  main->setSizeConstraint(QLayout::SetFixedSize);
}

TNameDialog::~TNameDialog() {
  if (NameDialog == this) NameDialog = nullptr;
}

void TNameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Typing can start at once. The text of an earlier showing is neither cleared nor selected here.
  edtName->setFocus();
}
