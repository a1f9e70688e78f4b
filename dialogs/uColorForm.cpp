// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uColorForm.h"
#include "dialogs/DialogKit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "dialogs/HSLRingPicker.h"

// Edits one colour through a hue ring and three number fields that mirror each other. A change in
// the ring arrives in HSLRingPickerChange, a typed one in edtRCompChange; both update ChosenColor
// and end in ShowColorValues, which refreshes the fields and the current swatch. The flag
// showingValues_ keeps those refreshes from being taken for typing. SetChosenColor belongs before
// the showing, because showEvent copies the colour into both swatches.
TColorDialog* ColorDialog = nullptr;

namespace {

// A whole number clamped into 0..255; a run of digits too long for an integer is still a
// number and clamps too. False when the text is no number at all.
bool ParseChannel(const QString& text, int& value) {
  // Allows one sign and surrounding blanks: "+12" gives 12, while "1a" and an empty text are no
  // numbers.
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
  const auto m = number.match(text);
  if (!m.hasMatch()) return false;
  bool ok = false;
  // ok turns false when the digits overflow 64 bits, which counts as above 255 below. So "300"
  // gives 255, and "-5" gives 0.
  const qlonglong v = m.captured(2).toLongLong(&ok);
  const bool negative = m.captured(1) == "-";
  if (!ok || v > 255)
    value = negative ? 0 : 255;
  else
    value = negative ? 0 : int(v);
  return true;
}

// Bit position of a field's byte in 0x00BBGGRR. Other names than these two give 0, the place of
// red, so the object names set in the constructor matter here.
int ChannelShift(const QString& name) {
  if (name == "edtGComp") return 8;
  if (name == "edtBComp") return 16;
  return 0;
}

}  // namespace

TColorDialog::TColorDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ColorDialog");
  setWindowTitle(tr("Палитра цветов"));
  if (!ColorDialog) ColorDialog = this;
  // FormCreate: the pack's scales for everything that follows.
  THSLRingPicker::SetScales(360, 255, 255);

  HSLRingPicker = new THSLRingPicker(this);
  HSLRingPicker->setObjectName("HSLRingPicker");
  HSLRingPicker->setFixedSize(265, 249);
  HSLRingPicker->setAccessibleName(tr("Цветовое кольцо"));
  HSLRingPicker->setAccessibleDescription(
      tr("Кольцо выбирает тон, квадрат внутри него насыщенность и яркость"));
  auto makeEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setFrame(false);
    e->setFixedWidth(std::max(41, e->fontMetrics().horizontalAdvance("8888") + 8));
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, [this, e] {
      // textChanged also fires for setText, so texts set by the program are kept out by the flag.
      if (!showingValues_) edtRCompChange(e);
    });
    return e;
  };
  edtRComp = makeEdit("edtRComp");
  edtGComp = makeEdit("edtGComp");
  edtBComp = makeEdit("edtBComp");
  CurrentColor = new TColorSwatch(this);
  CurrentColor->setObjectName("CurrentColor");
  CurrentColor->setFixedSize(68, 32);
  PreviousColor = new TColorSwatch(this);
  PreviousColor->setObjectName("PreviousColor");
  PreviousColor->setFixedSize(68, 32);
  btnOK = MakeDialogButton(this, QStringLiteral("OK"), "btnOK", true);
  btnCancel = MakeDialogButton(this, tr("Отмена"), "btnCancel");

  auto* fields = new QGridLayout;
  const char* labels[] = {"&R:", "&G:", "&B:"};
  QLineEdit* edits[] = {edtRComp, edtGComp, edtBComp};
  const QString names[] = {tr("Красный"), tr("Зеленый"), tr("Синий")};
  for (int i = 0; i < 3; ++i) {
    edits[i]->setAccessibleName(names[i]);
    edits[i]->setAccessibleDescription(tr("Составляющая цвета, от 0 до 255"));
    auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
    label->setBuddy(edits[i]);
    fields->addWidget(label, i, 0, Qt::AlignRight);
    fields->addWidget(edits[i], i, 1);
  }
  fields->setColumnStretch(2, 1);
  auto* right = new QVBoxLayout;
  right->addSpacing(10);
  right->addLayout(fields);
  right->addSpacing(14);
  right->addWidget(new QLabel(tr("Текущий:"), this));
  right->addWidget(CurrentColor);
  right->addSpacing(6);
  right->addWidget(new QLabel(tr("Предыдущий:"), this));
  right->addWidget(PreviousColor);
  right->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(HSLRingPicker);
  top->addSpacing(12);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 6);
  main->addLayout(top);
  main->addLayout(buttons);
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(HSLRingPicker, &THSLRingPicker::Change, this, [this] { HSLRingPickerChange(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The same white as ChosenColor's initial value, so ring and result agree until SetChosenColor
  // is called.
  HSLRingPicker->SetSelectedColor(0xFFFFFF);
}

TColorDialog::~TColorDialog() {
  if (ColorDialog == this) ColorDialog = nullptr;
}

void TColorDialog::SetChosenColor(TColor Color) {
  ChosenColor = Color;
  HSLRingPicker->SetSelectedColor(Color);
  // Called directly, so that the fields are right whether or not the ring reports a change.
  ShowColorValues(Color);
}

void TColorDialog::showEvent(QShowEvent* event) {
  CurrentColor->SetColor(ChosenColor);
  // Set nowhere else, so this swatch keeps the opening colour for comparison while the user edits.
  PreviousColor->SetColor(ChosenColor);
  btnOK->setFocus();
  QDialog::showEvent(event);
}

void TColorDialog::HSLRingPickerChange() {
  // Before the dialog is visible a ring change refreshes the display but leaves ChosenColor as it
  // was set.
  if (isVisible()) ChosenColor = HSLRingPicker->SelectedColor();
  ShowColorValues(HSLRingPicker->SelectedColor());
}

void TColorDialog::ShowColorValues(TColor Color) {
  CurrentColor->SetColor(Color);
  // Without the flag the first setText would run edtRCompChange while the other two fields still
  // held the old colour.
  showingValues_ = true;
  edtRComp->setText(QString::number(Color & 0xFF));
  edtGComp->setText(QString::number((Color >> 8) & 0xFF));
  edtBComp->setText(QString::number((Color >> 16) & 0xFF));
  showingValues_ = false;
}

void TColorDialog::edtRCompChange(QLineEdit* Sender) {
  // An emptied field is left alone so that a new number can be typed; edtRCompExit fills in 0 if
  // it stays empty.
  if (Sender->text().isEmpty()) return;
  int value = 0;
  if (!ParseChannel(Sender->text(), value)) value = 0;
  const QString clamped = QString::number(value);
  if (Sender->text() != clamped) {
    // Running again on the clamped text would give the same outcome.
    showingValues_ = true;
    Sender->setText(clamped);
    showingValues_ = false;
  }
  const int shift = ChannelShift(Sender->objectName());
  // Replaces one byte and clears the top one. With 0x336699 and 255 typed for green, the mask
  // leaves 0x330099 and the result is 0x33FF99.
  const TColor color = TColor((std::uint32_t(ChosenColor) & ~(0xFFu << shift) & 0xFFFFFFu) |
                              std::uint32_t(value) << shift);
  HSLRingPicker->SetSelectedColor(color);
  // Stored after the ring was set, so that a colour reported back by the ring in the meantime
  // cannot replace the typed one.
  ChosenColor = color;
  ShowColorValues(color);
}

void TColorDialog::edtRCompExit(QLineEdit* Sender) {
  int value = 0;
  if (!ParseChannel(Sender->text(), value)) value = 0;
  const QString text = QString::number(value);
  if (Sender->text() != text) Sender->setText(text);  // through the change handler
}

bool TColorDialog::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed on the three line edits alone, which makes the cast valid.
  if (IsEditExit(event)) edtRCompExit(static_cast<QLineEdit*>(watched));
  return QDialog::eventFilter(watched, event);
}
