// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The table of the marking tools, and what they share.
#include "document/Tools.h"

#include <QScrollBar>
#include <algorithm>

#include "document/CHILDWIN.h"

// Each tool lives in a file of its own (Tool*.cpp); adding one adds its row here.
const TMarkingTool& FreehandTool();
const TMarkingTool& EraseTool();
const TMarkingTool& EyedropTool();
const TMarkingTool& ColorReplacerTool();
const TMarkingTool& ZoomTool();
const TMarkingTool& HandTool();

namespace {

std::vector<const TMarkingTool*>& Table() {
  static std::vector<const TMarkingTool*> tools = {
      &FreehandTool(), &EraseTool(), &EyedropTool(), &ColorReplacerTool(), &ZoomTool(), &HandTool(),
  };
  return tools;
}

}  // namespace

const std::vector<const TMarkingTool*>& MarkingTools() {
  return Table();
}

const TMarkingTool* FindTool(int id) {
  for (const TMarkingTool* t : Table())
    if (t->Id() == id) return t;
  return nullptr;
}

const TMarkingTool* FindToolByCommand(const QString& command) {
  for (const TMarkingTool* t : Table())
    if (command == QLatin1String(t->Command())) return t;
  return nullptr;
}

bool AddMarkingTool(const TMarkingTool* tool) {
  if (!tool || FindTool(tool->Id())) return false;
  Table().push_back(tool);
  return true;
}

void RemoveMarkingTool(const TMarkingTool* tool) {
  auto& t = Table();
  t.erase(std::remove(t.begin(), t.end(), tool), t.end());
}

void PanView(TMDIChild& doc, const QPoint& pos) {
  QScrollBar* h = doc.ImgView->horizontalScrollBar();
  QScrollBar* v = doc.ImgView->verticalScrollBar();
  h->setValue(h->value() + doc.LastControlPos.x() - pos.x());
  v->setValue(v->value() + doc.LastControlPos.y() - pos.y());
}
