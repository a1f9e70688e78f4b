// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The open and save dialogs of the file commands: five filter entries, each dialog keeping
// the entry last chosen for the rest of the run, and the save dialog's type change.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The five entries as shown, in order (index 1..5 below): bmp, JPEG, png, project, all
// pictures; and as given to the dialog, each with its patterns in a last pair of parentheses.
QStringList FileDialogDescriptions();
QStringList FileDialogFilters();
// The entry (1..5) of a filter or description text, 5 for one not in the list.
int FileFilterIndex(const QString& filter);

// The name with its extension replaced by the type's (1 ".bmp", 2 ".jpg", 3 ".png",
// 4 ".tnv"; 5 leaves it), or appended when it has none. Only the file-name part is kept.
QString NameForFileType(const QString& name, int index);
// The name Save As writes to: unchanged when its extension is one the program writes,
// otherwise with the selected type's extension appended (the "all pictures" entry: "bmp").
QString CompleteSaveName(const QString& name, int index);
// The save dialog's type-change notification: the name box shows current (the name before
// the change) by the rule of NameForFileType.
void SaveDialogTypeChange(QFileDialog& dialog, int index, const QString& current);

// The open dialog (Open and Import); empty on Cancel.
QString RunOpenDialog(QWidget* parent);
// The save dialog with the proposed name; empty on Cancel. The result is already completed
// by CompleteSaveName, and a completed name that exists was confirmed by the user.
QString RunSaveDialog(QWidget* parent, const QString& proposed);
