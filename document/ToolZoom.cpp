// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The zoom: a click of the left button zooms in, of the right one out, centred on the
// point clicked.
#include <QCursor>

#include "document/CHILDWIN.h"
#include "document/DocumentHost.h"
#include "document/Tools.h"
#include "platform/Cursors.h"

namespace {

class TZoomTool final : public TMarkingTool {
 public:
  int Id() const override { return TDocumentHost::ToolZoom; }
  const char* Command() const override { return "Zoom"; }
  QCursor Cursor() const override { return ToolCursor(crZoom); }
  unsigned Panels() const override { return PanelZoom; }
  void Move(TMDIChild&, const TToolEvent&) const override {}
  void Release(TMDIChild& doc, const TToolEvent& e) const override {
    if (e.Button == Qt::LeftButton && doc.LeftDown)
      doc.ZoomIn();
    else if (e.Button == Qt::RightButton && doc.RightDown)
      doc.ZoomOut();
    doc.ImgView->ScrollToCenter(e.Bitmap.x(), e.Bitmap.y());
  }
};

}  // namespace

const TMarkingTool& ZoomTool() {
  static const TZoomTool tool;
  return tool;
}
