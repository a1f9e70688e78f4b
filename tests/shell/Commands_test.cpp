// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CommandNeeds, ACommandNeedsEveryBitItNames) {
  TCommandContext none;
  TCommandContext document;
  // An active document implies an open window, so both flags are set; every flag not set here
  // relies on being false by default.
  document.Document = document.Windows = true;
  TCommandContext undo = document;
  undo.UndoStep = true;
  TCommandContext clipboardOnly;
  clipboardOnly.ClipboardPicture = true;
  // Windows open, none of them active (all minimised or the active one closing).
  TCommandContext windowsOnly;
  windowsOnly.Windows = true;
  struct Case {
    unsigned needs;
    const TCommandContext& now;
    bool allowed;
  };
  const Case cases[] = {
      {NeedsNothing, none, true},
      {NeedsDocument, none, false},
      {NeedsDocument, document, true},
      {NeedsWindows, windowsOnly, true},
      {NeedsDocument, windowsOnly, false},
      {NeedsDocument | NeedsUndoStep, document, false},
      {NeedsDocument | NeedsUndoStep, undo, true},
      {NeedsDocument | NeedsRedoStep, undo, false},
      {NeedsClipboardPicture, clipboardOnly, true},
      {NeedsDocument | NeedsClipboardPicture, clipboardOnly, false},
      {NeedsDocument | NeedsClipboardPicture, document, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandAllowed(c.needs, c.now), c.allowed) << c.needs;
}

TEST(CommandTable, NamesAndShortcutsAreUniqueAndFound) {
  std::set<std::string> names, shortcuts;
  for (const TCommand& c : CommandTable()) {
    EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
    // Commands without a shortcut hold an empty string and are left out, as a second empty one
    // would count as a duplicate.
    if (c.Shortcut[0]) {
      EXPECT_TRUE(shortcuts.insert(c.Shortcut).second) << c.Name;
    }
    // Comparing addresses demands the table's own entry, not an equal copy, so both functions must
    // work on the same storage.
    EXPECT_EQ(FindCommand(c.Name), &c);
  }
  EXPECT_EQ(FindCommand("NoSuchCommand"), nullptr);
  // Together with the lookup in the loop this rules out a table entry with an empty name.
  EXPECT_EQ(FindCommand(""), nullptr);
}

TEST(CommandTable, WhatWorksOnAPictureNeedsADocument) {
  // The tools, the brush shapes and the commands that read or write the active picture.
  for (const TCommand& c : CommandTable()) {
    if (c.Group != 0 || (c.Needs & (NeedsUndoStep | NeedsRedoStep))) {
      EXPECT_TRUE(c.Needs & NeedsDocument) << c.Name;
    }
    // A hidden command never counts as enabled, whatever it needs.
    if (c.Hidden) {
      // A hidden command must therefore have Group 0 and no undo or redo bit, since the check
      // above would otherwise ask it for NeedsDocument.
      EXPECT_EQ(c.Needs, unsigned(NeedsNothing)) << c.Name;
    }
  }
  for (const char* name : {"FileSave1", "FileSaveAs1", "FileClose1", "FilePrint", "Process",
                           "EditClear", "CopyStrokes", "PasteStrokes", "WindowFitToImage"}) {
    const TCommand* c = FindCommand(name);
    // Ends the test before a null pointer is followed when a name has gone from the table.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->Needs & NeedsDocument) << name;
  }
  for (const char* name : {"FileOpen1", "FileExit1", "Options", "HelpAbout1", "TintavoHelp"}) {
    const TCommand* c = FindCommand(name);
    ASSERT_NE(c, nullptr) << name;
    // Equality is stricter than the bit test above: these must work with no window open, so a
    // single extra bit fails.
    EXPECT_EQ(c->Needs, unsigned(NeedsNothing)) << name;
  }
}

}  // namespace
