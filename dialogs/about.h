// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The about box.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  ~TAboutBox() override;

  // The product's page: the help index beside the program.
  static QUrl SiteUrl();
  // The support address; empty, as the project has none, so that nothing is opened and the
  // support line is not shown.
  static QString SupportAddress();

  void Label2Click();
  void Label1Click();
  // What opens a link; the desktop's default handler unless a test replaces it.
  std::function<void(const QUrl&)> OpenUrl;

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Version = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Comments = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The application's about box (made at start-up), or null.
extern TAboutBox* AboutBox;
