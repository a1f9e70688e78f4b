// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What a document window needs from the window that hosts it: the shared tool, brush and
// colours, a place to show image information and the colour hint, the room it may fill,
// saving, the options it reads, and notices of its own changes. The document never reaches
// into the main window itself; the main window implements this and decides what follows.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>

#include "document/UndoRedo.h"
#include "platform/gr32/GR32.h"

class TMDIChild;
class TShapeBrush;

class TDocumentHost {
 public:
  virtual ~TDocumentHost() = default;

  // The built-in tools' numbers; the tools themselves are in Tools.h, looked up by number.
  enum TTool : int {
    ToolFreehand = 0,
    ToolZoom = 1,
    ToolHand = 2,
    ToolErase = 3,
    ToolEyedrop = 4,
    ToolColorReplacer = 5
  };

  // -- What the marking tools use ---------------------------------------------------------
  virtual TTool ActiveTool() const = 0;
  // Null before the host has made one.
  virtual TShapeBrush* Brush() const = 0;
  virtual TColor32 Foreground() const = 0;
  virtual TColor32 Background() const = 0;
  // The eyedropper's picks.
  virtual void SetForegroundColor(TColor32 c) = 0;
  virtual void SetBackgroundColor(TColor32 c) = 0;

  // -- Display ----------------------------------------------------------------------------
  // The picture's size, with the pointer's picture position unless x or y is -1.
  virtual void ShowImageInfo(int x, int y, const TBitmap32& picture) = 0;
  virtual void ShowColorHint(bool show) = 0;
  // The colour hint beside a screen point, showing the colour.
  virtual void ShowColorHintAt(const QPoint& screen, TColor32 c) = 0;
  // The part of the document area a document window may fill, from its top-left corner.
  virtual QSize FreeArea() const = 0;
  virtual QIcon DocumentIcon() const = 0;

  // -- Saving -----------------------------------------------------------------------------
  // The name the save dialog proposes next.
  virtual void ProposeSaveName(const QString& name) = 0;
  // Saves the document as the Save command does; true only when the file was written.
  virtual bool SaveDocument(TMDIChild* doc) = 0;

  // -- Options, read as they stand at each use --------------------------------------------
  virtual bool ConfirmClose() const = 0;
  virtual bool UndoCompression() const = 0;
  virtual qint64 MaxUndoMem() const = 0;
  // Hands undo captures back to the user-interface thread; it must stay callable for as
  // long as a capture may run, so it may not depend on the host's lifetime.
  virtual TPostToUiThread MainThreadPost() const = 0;

  // -- Notices ----------------------------------------------------------------------------
  virtual void HistoryChanged(TMDIChild& doc) = 0;
  virtual void ZoomChanged(TMDIChild& doc) = 0;
  // A mouse press on the document's picture (which may be what activates it).
  virtual void DocumentPressed(TMDIChild& doc) = 0;
  // The marks changed within a rectangle of picture coordinates (a stroke's piece, a
  // replaced colour, an undo or redo, an import, pasted strokes, a clearing), or the
  // document took a new picture. A host that shows nothing of them need not listen.
  virtual void MarksChanged(TMDIChild& doc, const TRect& area) {
    (void)doc;
    (void)area;
  }
  virtual void PictureChanged(TMDIChild& doc) { (void)doc; }
  // A stroke opened (a button went down on the picture, with any tool) or closed (its last
  // button came up, or an undo or redo step ended it); each opening is closed once, in turn.
  virtual void StrokeOpened(TMDIChild& doc) { (void)doc; }
  virtual void StrokeClosed(TMDIChild& doc) { (void)doc; }
};
