// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/about.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "Version.h"
#include "dialogs/HelpPage.h"
#include "platform/Translations.h"

// Builds a fixed-size dialog of labels around the application's icon. Two labels are drawn as
// links; a click on one passes through eventFilter to its click method and from there to OpenUrl,
// which can be replaced. The page and the address come from the static functions SiteUrl and
// SupportAddress, so tool tip, label and click draw on one source. The first instance built
// registers itself in the global pointer and clears it when destroyed.
TAboutBox* AboutBox = nullptr;

namespace {

// Gives a label the look of a link and nothing more; the click is caught by the event filter that
// the constructor installs.
QLabel* LinkLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont f = label->font();
  f.setUnderline(true);
  label->setFont(f);
  // The palette's link colour (blue on a light desktop), so that the link reads on a dark one
  // too; it follows a palette that changes later.
  label->setForegroundRole(QPalette::Link);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// A null name leaves the object name empty, as for the rights line.
QLabel* Plain(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(name);
  return label;
}

}  // namespace

// The page follows the interface language at the moment of the call.
QUrl TAboutBox::SiteUrl() {
  return HelpPageUrl(QString::fromLatin1(HelpPage(InterfaceLanguage())));
}

QString TAboutBox::SupportAddress() {
  return QString();
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(tr("О программе"));
  if (!AboutBox) AboutBox = this;
  // Must stay callable: the click methods call it without a check, and an empty std::function
  // throws.
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ProgramIcon = new QLabel(panel);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setFixedSize(65, 57);
  ProgramIcon->setAlignment(Qt::AlignCenter);
  ProductName = Plain("ProductName", QStringLiteral("Tintavo - "), panel);
  Label2 = LinkLabel("Label2",
                     QStringLiteral("Help/") + QString::fromLatin1(HelpPage(InterfaceLanguage())),
                     panel);
  Label2->setToolTip(SiteUrl().toString());
  Version = Plain(
      "Version", tr("Версия %1 Beta - от 24.01. 2006").arg(QStringLiteral(TINTAVO_VERSION)), panel);
  Label3 = Plain("Label3", tr("Справка на французском: участники проекта Tintavo"), panel);
  Label4 = Plain("Label4", tr("Перевод на русский: участники проекта Tintavo"), panel);
  auto* rights =
      Plain(nullptr, tr("© Участники проекта Tintavo. GNU GPL 3+, без гарантий."), panel);
  Comments = Plain("Comments", tr("Поддержка:"), panel);
  Comments->setWordWrap(true);
  Label1 = LinkLabel("Label1", SupportAddress(), panel);
  // QLabel has no clicked signal, so mouse releases are watched instead.
  for (QLabel* link : {Label1, Label2}) link->installEventFilter(this);
  // Without an address the line would read "Поддержка:" and nothing: it goes.
  for (QLabel* line : {Comments, Label1}) line->setVisible(!SupportAddress().isEmpty());

  auto* head = new QGridLayout;
  head->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
  auto* nameRow = new QHBoxLayout;
  // No gap, so that the product name and the link read as one line of text.
  nameRow->setSpacing(0);
  nameRow->addWidget(ProductName);
  nameRow->addWidget(Label2);
  nameRow->addStretch(1);
  head->addLayout(nameRow, 0, 1);
  head->addWidget(Version, 1, 1);
  // The empty third row takes the spare height beside the icon and keeps name and version at the
  // top.
  head->setRowStretch(2, 1);
  head->setColumnMinimumWidth(0, 72);
  auto* support = new QHBoxLayout;
  support->addWidget(Comments);
  support->addWidget(Label1);
  support->addStretch(1);
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(8, 8, 8, 8);
  pl->addLayout(head);
  pl->addSpacing(6);
  pl->addWidget(Label3);
  pl->addWidget(Label4);
  pl->addSpacing(6);
  pl->addWidget(rights);
  pl->addLayout(support);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  OKButton->setMinimumSize(65, 33);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->addWidget(panel);
  main->addWidget(OKButton, 0, Qt::AlignHCenter);
  main->setSizeConstraint(QLayout::SetFixedSize);
}

TAboutBox::~TAboutBox() {
  // A second box never registered, so destroying it must leave the pointer to the first alone.
  if (AboutBox == this) AboutBox = nullptr;
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Fetched at each showing, so that an icon set after construction is still picked up.
  ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(QSize(48, 48)));
  OKButton->setFocus();
  QDialog::showEvent(event);
}

void TAboutBox::Label2Click() {
  OpenUrl(SiteUrl());
}

void TAboutBox::Label1Click() {
  if (!SupportAddress().isEmpty()) OpenUrl(QUrl("mailto:" + SupportAddress()));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label2) Label2Click();
    if (watched == Label1) Label1Click();
  }
  // A click is handed on to the base filter rather than swallowed here.
  return QDialog::eventFilter(watched, event);
}
