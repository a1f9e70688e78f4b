// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

// Builds two stacked arrow buttons and keeps a whole number in step with an associated line edit.
// Both buttons call StepBy, which reads the edit and hands the result to SetPosition, which clamps
// it and writes the text back. Typed text reaches position_ only on a step, so Position() can
// differ from what the edit shows.
TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setFixedSize(16, 11);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
  }
  up->setObjectName("btnUp");
  down->setObjectName("btnDown");
  up->setAccessibleName(tr("Больше"));
  up->setAccessibleDescription(tr("Увеличивает число на единицу"));
  down->setAccessibleName(tr("Меньше"));
  down->setAccessibleDescription(tr("Уменьшает число на единицу"));
  connect(up, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(down, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void TUpDown::SetAssociate(QLineEdit* edit) {
  edit_ = edit;
  if (edit_) edit_->setText(QString::number(position_));
}

void TUpDown::SetPosition(int p) {
  // std::clamp needs Min <= Max; both are public fields.
  position_ = std::clamp(p, Min, Max);
  if (edit_) edit_->setText(QString::number(position_));
}

void TUpDown::StepBy(int delta) {
  // The edit may have been typed into: step from what it shows when that is a number.
  bool ok = false;
  // With "abc" in the edit and position_ 5, a step up gives 6.
  const int shown = edit_ ? edit_->text().trimmed().toInt(&ok) : position_;
  SetPosition((ok ? shown : position_) + delta);
}
