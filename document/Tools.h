// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The marking tools as units: each tool is one class with its cursor, the panels of the tool
// options bar it shows, its kind of undo state and what a press, a movement and a release
// do in a document. The table in Tools.cpp lists them; the document window and the main
// window look tools up there instead of naming them.
#pragma once

#include <QCursor>
#include <QPoint>
#include <QString>
#include <vector>

class TMDIChild;

// The groups of the tool options bar; the host lays them out and shows those of the tool.
enum TToolPanel : unsigned {
  PanelBrush = 1u << 0,  // size, shape and the circle and square buttons
  PanelEyedrop = 1u << 1,
  PanelZoom = 1u << 2,
  PanelColorReplacer = 1u << 3,
  PanelHand = 1u << 4,
};

// What a press keeps for the undo history.
enum class TToolUndo {
  None,    // nothing: the tool changes no marks
  Stroke,  // the layer at the press; at the release only the part its dabs touched is stored
  Whole,   // the whole layer, recorded before the press's first change of the marks
};

// One mouse event as a tool sees it.
struct TToolEvent {
  QPoint Pos;     // in the view's drawing surface
  QPoint Bitmap;  // in the picture
  // The button pressed or released; none for a movement.
  Qt::MouseButton Button = Qt::NoButton;
  Qt::KeyboardModifiers Modifiers;
};

// A tool keeps no state of its own: what a stroke needs lives in the document, so one
// object serves every document window.
class TMarkingTool {
 public:
  virtual ~TMarkingTool() = default;
  // The number the host answers with (TDocumentHost::ActiveTool); no two tools share one.
  virtual int Id() const = 0;
  // The object name of the command that chooses the tool.
  virtual const char* Command() const = 0;
  virtual QCursor Cursor() const { return QCursor(Qt::CrossCursor); }
  // TToolPanel flags.
  virtual unsigned Panels() const { return 0; }
  virtual TToolUndo UndoKind() const { return TToolUndo::Stroke; }
  // The brush outline follows the pointer while no button is down.
  virtual bool ShowsBrushOutline() const { return false; }
  // The colour hint shows while the pointer is over a picture.
  virtual bool ShowsColorHint() const { return false; }

  // The buttons held are the document's LeftDown and RightDown. A press comes after its undo
  // state is set and is followed at once by a movement at the same point, so that a click
  // acts (one dab, one fill, one pick) without moving. Press and Move run only once the host
  // has a brush.
  virtual void Press(TMDIChild& doc, const TToolEvent& e) const {
    (void)doc;
    (void)e;
  }
  // Every movement over the picture, with buttons down or not.
  virtual void Move(TMDIChild& doc, const TToolEvent& e) const = 0;
  // Before the document ends the stroke and its undo state.
  virtual void Release(TMDIChild& doc, const TToolEvent& e) const {
    (void)doc;
    (void)e;
  }
};

// The tools in the order of the Tools menu and bar.
const std::vector<const TMarkingTool*>& MarkingTools();
// Null for a number or a command no tool has.
const TMarkingTool* FindTool(int id);
const TMarkingTool* FindToolByCommand(const QString& command);
// Adds a tool after the built-in ones while the program runs (a test's tool); the caller
// keeps it alive for as long as the table may be read. False when its number is taken.
bool AddMarkingTool(const TMarkingTool* tool);
// Takes such a tool out again.
void RemoveMarkingTool(const TMarkingTool* tool);

// The picture follows the pointer from the last movement's point: the hand's drag, and any
// tool's while the Space key is held.
void PanView(TMDIChild& doc, const QPoint& pos);
