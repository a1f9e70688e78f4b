// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The eraser: either button clears the marks under a line of dabs.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"

namespace {

class TEraseTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolErase; }
  const char* Command() const override { return "Erase"; }
  unsigned Panels() const override { return PanelBrush; }
  bool ShowsBrushOutline() const override { return true; }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    if (doc.LeftDown || doc.RightDown) doc.BrushLineTo(e.Bitmap, true);
  }
};

}  // namespace

const TMarkingTool& EraseTool() {
  static const TEraseTool tool;
  return tool;
}
