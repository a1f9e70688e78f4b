// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colour replacer: a press on a mark fills its connected area with the button's colour;
// with Ctrl, every mark of that colour takes it.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/CHILDWIN_Tools.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"
#include "document/uFloodFill.h"

namespace {

class TColorReplacerTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolColorReplacer; }
  const char* Command() const override { return "ColorReplacer"; }
  unsigned Panels() const override { return PanelColorReplacer; }
  // A fill may reach anywhere in the layer.
  TToolUndo UndoKind() const override { return TToolUndo::Whole; }
  void Move(TMDIChild& doc, const TToolEvent& e) const override {
    if (!doc.LeftDown && !doc.RightDown) return;
    TBitmap32& marks = doc.Marks();
    const int x = e.Bitmap.x(), y = e.Bitmap.y();
    const TColor32 p = marks.PixelS(x, y);
    if (p != NoMarkColor) {
      TDocumentHost* host = doc.Host();
      const TColor32 fill = doc.LeftDown ? host->Foreground() : host->Background();
      doc.RecordUndoOnce();
      if (e.Modifiers & Qt::ControlModifier)
        ReplaceColorEverywhere(fill, p, marks);
      else if (p != fill)
        FloodFill(marks, x, y, p, fill, fmBackground);
      doc.SetModified(true);
      doc.MarksLayer->Changed();
    }
    doc.LastBitmapPos = e.Bitmap;
  }
};

}  // namespace

const TMarkingTool& ColorReplacerTool() {
  static const TColorReplacerTool tool;
  return tool;
}
