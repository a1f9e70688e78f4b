// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The eyedropper: the left button picks the foreground colour, the right one the
// background, from what the view shows; the hint shows the colour under the pointer.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/CHILDWIN_Tools.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"
#include "platform/Cursors.h"

namespace {

class TEyedropTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolEyedrop; }
  const char* Command() const override { return "Eyedrop"; }
  QCursor Cursor() const override { return ToolCursor(crEyedrop); }
  unsigned Panels() const override { return PanelEyedrop; }
  bool ShowsColorHint() const override { return true; }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    TDocumentHost* host = doc.Host();
    const TColor32 c = ViewPixel(*doc.ImgView, e.Pos);
    if (doc.LeftDown) host->SetForegroundColor(c);
    if (doc.RightDown) host->SetBackgroundColor(c);
    host->ShowColorHintAt(doc.ImgView->viewport()->mapToGlobal(e.Pos), c);
  }
};

}  // namespace

const TMarkingTool& EyedropTool() {
  static const TEyedropTool tool;
  return tool;
}
