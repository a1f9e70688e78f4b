// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The main window's command table: each command's name, caption, hint, shortcut, picture and
// group, and what it needs to be enabled. No Qt: the main window binds each row by its name
// to its action and handler (MAIN_Commands.cpp) and translates the texts in the TMainForm
// context; UpdateCommandStates enables the commands by their Needs column.
#pragma once

#include <span>
#include <string_view>

// A Russian source text with, where one Russian text has two meanings, the note that tells
// the translations apart ("Свернуть все" collapses the tree and minimises the windows).
struct TSourceText {
  constexpr TSourceText(const char* text, const char* disambiguation = nullptr)
      : Text(text), Disambiguation(disambiguation) {}
  const char* Text;
  const char* Disambiguation;
};

// What a command needs to be enabled, one bit each; a command needs all of its bits. A
// command that needs nothing keeps the state it was made with.
enum TCommandNeeds : unsigned {
  NeedsNothing = 0,
  NeedsDocument = 1,          // an active document
  NeedsWindows = 2,           // any document window, active or not
  NeedsClipboardPicture = 4,  // a picture on the clipboard, as last seen
  NeedsUndoStep = 8,          // a step to undo in the active document
  NeedsRedoStep = 16,         // a step to redo in the active document
};

// What there is now, for the Needs column.
struct TCommandContext {
  bool Document = false, Windows = false, ClipboardPicture = false, UndoStep = false,
       RedoStep = false;
};

// Whether a command that needs `needs` is enabled in `now`.
bool CommandAllowed(unsigned needs, const TCommandContext& now);

// One row of the command table. Captions and hints are the Russian source texts, translated
// when the actions are made.
struct TCommand {
  const char* Name;  // the action's object name, and the main window's member
  const char* Category;
  TSourceText Caption;
  const char* Shortcut;
  int Image;  // -1: none
  const char* Hint;
  int Group;  // 0 none, 1 tools, 2 shape, 3 a check of its own
  bool Checked, Hidden, Disabled;
  unsigned Needs;  // TCommandNeeds bits
  // Keys that run the command too, the ones desktop programs share (Ctrl+Q, Ctrl+W,
  // Ctrl+Shift+S), separated by "; ". Menus show the first key: Shortcut's, if any.
  const char* MoreShortcuts = "";
};

// Every command, in the order the actions are made.
std::span<const TCommand> CommandTable();
// The row of a command, or nullptr.
const TCommand* FindCommand(std::string_view name);
