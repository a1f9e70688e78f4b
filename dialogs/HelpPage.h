// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Opening a page of the help that lives with the program's data.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What opens a help page's address: calls failed (at once or later, on the user-interface
// thread) when no viewer could be started or the viewer's launcher gave up. The desktop's
// launcher unless a test replaces it.
using THelpPageOpener = std::function<void(const QUrl& url, std::function<void()> failed)>;
extern THelpPageOpener HelpPageOpener;

// The page "Help/<file>" in the program's data folder, at the anchor section when one is
// given.
QUrl HelpPageUrl(const QString& file, const QString& section = {});

// Opens the page; a page that is missing, or one no viewer can be started for, is reported
// in a message box over parent that gives the page's path, so that it can be opened by hand.
void OpenHelpPage(QWidget* parent, const QString& file, const QString& section = {});
