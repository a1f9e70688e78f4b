// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The brush: either button paints a line of dabs in its colour.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"

namespace {

class TFreehandTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolFreehand; }
  const char* Command() const override { return "Freehand"; }
  unsigned Panels() const override { return PanelBrush; }
  bool ShowsBrushOutline() const override { return true; }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    if (doc.LeftDown || doc.RightDown) doc.BrushLineTo(e.Bitmap, false);
  }
};

}  // namespace

const TMarkingTool& FreehandTool() {
  static const TFreehandTool tool;
  return tool;
}
