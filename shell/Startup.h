// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Start-up: the application's identity and the program-wide windows in their fixed order.
#pragma once

#include <QApplication>
#include <QWidget>
#include <memory>
#include <vector>

class TMainForm;
class TAboutBox;

// The windows that live from start-up to the end of the program. The dialogs are children of
// the main window and go with it; the about box centres on the screen and has no parent.
struct TProgramWindows {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TAboutBox> About;
  // In the order of their creation, the main window first.
  std::vector<QWidget*> Order;

  ~TProgramWindows();
};

// The application's name, version and icon, and the interface language's catalogues.
void SetUpApplication(QApplication& app);

// The main window reads its own parts of the settings file; the options dialog, which reads
// all the others, comes after it.
std::unique_ptr<TProgramWindows> CreateProgramWindows();
