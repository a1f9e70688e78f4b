// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The hand: a drag with the left button scrolls the picture.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"
#include "platform/Cursors.h"

namespace {

class THandTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolHand; }
  const char* Command() const override { return "Hand"; }
  QCursor Cursor() const override { return ToolCursor(crHand); }
  unsigned Panels() const override { return PanelHand; }
  TToolUndo UndoKind() const override { return TToolUndo::None; }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    if (doc.LeftDown) PanView(doc, e.Pos);
  }
};

}  // namespace

const TMarkingTool& HandTool() {
  static const THandTool tool;
  return tool;
}
