// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The document window: one picture with its marks layer, brush outline, zoom, names,
// modified flag and undo history, shown in the main window's document area.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "document/BrushLayer.h"
#include "document/DocumentHost.h"
#include "formats/Metadata.h"
#include "platform/ImgView32.h"
#include "platform/gr32/GR32.h"

class TUndoRedo;
class TCompareLayer;

// The 26 zoom steps shared by the document windows and the main window's zoom box.
inline constexpr std::array<float, 26> ZoomLevels = {
    0.1f, 0.12f, 0.15f, 0.2f, 0.25f, 0.3f, 0.4f, 0.5f,  0.6f,  0.8f,  1.0f,  1.2f,  1.5f,
    2.0f, 2.5f,  3.0f,  4.0f, 5.0f,  6.0f, 8.0f, 10.0f, 12.0f, 15.0f, 20.0f, 25.0f, 30.0f};
inline constexpr int ZoomIndexOne = 10;

inline constexpr TColor32 CheckerColors[2] = {0xFFFFFFFFu, 0xFFB0B0B0u};

// The process-wide number for untitled documents ("Result" + n, "Image" + n).
extern int DocumentCounter;
// Returns the counter's value, then increases it.
int NextDocumentNumber();

// The proposal of the save dialog for a file name: up to the last "." when there is one.
QString SaveNameFor(const QString& fileName);
// The caption of a document: name, "*" when modified, then " (", percent, "%)".
QString DocumentCaption(const QString& docName, bool modified, float scale);

class TMDIChild : public QMdiSubWindow {
  Q_OBJECT
 public:
  // The host serves the window from the start (its icon, its history's posting function).
  explicit TMDIChild(TDocumentHost* host, QWidget* parent = nullptr);
  ~TMDIChild() override;

  TDocumentHost* Host() const { return host_; }
  // Null when the host goes first: the window then asks nothing more of it.
  void SetHost(TDocumentHost* host) { host_ = host; }

  TImgView32* ImgView = nullptr;
  TBitmapLayer* MarksLayer = nullptr;
  TBrushLayer* OutlineLayer = nullptr;
  QString DocName;
  QString FileName;
  // The file this document was read from or last written to, as a canonical path (links,
  // "." and ".." resolved); empty while it has none, as a result or a pasted picture.
  QString CanonicalFile;
  // What the photo it was opened from says about itself (EXIF, XMP, IPTC, ICC profile):
  // kept in memory for the pictures saved from it and for its results; empty for a project,
  // a BMP or a pasted picture.
  TMetadata Metadata;
  int ZoomIndex = ZoomIndexOne;
  qint64 LastWheelTick = 0;
  bool Modified = false;
  // The marks changed since they were last read from or written to a project: a picture
  // file, which holds the picture alone, leaves the document modified.
  bool MarksUnsaved = false;
  bool UndoPending = false;
  std::unique_ptr<TUndoRedo> UndoRedo;
  bool LeftDown = false, RightDown = false;
  QPoint LastBitmapPos;
  QPoint LastControlPos;

  TBitmap32& Picture() { return ImgView->Bitmap; }
  TBitmap32& Marks() { return MarksLayer->Bitmap; }

  // Copies both; the caller keeps what it passed.
  void LoadPicture(const TBitmap32* picture, const TBitmap32* marks);
  void SetFileName(const QString& path);
  void SetDocName(const QString& name);
  void SetModified(bool flag);
  void ZoomIn();
  void ZoomOut();
  void SetZoom(float scale);
  // The window's client area takes the picture's size at the current zoom, no larger than
  // the host's free area, and the window moves (up and left) as far as it needs to lie
  // wholly inside that area. A zoom step only shrinks it to what is left of the area.
  void FitToImage();
  void ClearMarks();
  void SetToolCursor();
  void UpdateCaption();
  // Both only tell the host: the name its save dialog proposes, the zoom step now shown.
  void SuggestSaveName();
  void SyncZoomCombo();

  // Records the whole marks layer, for changes that may reach anywhere in it.
  void RecordUndo();
  // A stroke's undo state: the layer is kept at the press, and at the release only the part
  // its dabs touched (TouchMarks) is stored.
  void BeginStrokeUndo();
  void TouchMarks(const TRect& area);
  // Ends the stroke of both buttons and its undo state.
  void EndStroke();
  // A stroke is open from a press on the picture until its last button is released (or
  // found up, or an undo step ends it); the host hears of both moments.
  bool StrokeOpen() const { return strokeOpen_; }
  void OpenStroke();
  void CloseStroke();
  // For the marking tools: a line of brush dabs from LastBitmapPos to a picture point, in the
  // colour of the button held or erasing; and the whole layer recorded once per press,
  // before its first change.
  void BrushLineTo(const QPoint& b, bool erase);
  void RecordUndoOnce();
  void UndoMarks();
  void RedoMarks();
  // Tells the host the history changed; the host sets Undo and Redo from it.
  void UpdateUndoCommands();

  // The brush outline: a copy of the dab centred on the picture point, shown; or hidden.
  void ShowBrushOutline(int bx, int by);
  void HideBrushOutline();

  // The Space key went down (the temporary hand) or up, whichever widget had the focus.
  void SpaceKeyChanged(bool down);

  // -- Before and after -------------------------------------------------------------------
  // The result in the view: the colour picture the host feeds (ColourPicture, of the
  // picture's size; empty until the first one) is shown over the grey picture, and the
  // tools go on working on the marks drawn over it.
  bool ColourShown() const { return colourShown_; }
  void SetColourShown(bool on);
  TBitmap32& ColourPicture();
  // The host changed ColourPicture's pixels (or emptied it).
  void ColourChanged();
  // The marks layer drawn, or hidden to see the colours alone.
  bool MarksShown() const { return marksShown_; }
  void SetMarksShown(bool on);
  // The grey original of a result window: the document it was made from (or none).
  TMDIChild* Original() const { return original_.data(); }
  void SetOriginal(TMDIChild* source);
  // Whether there is a before and after to compare: the result in the view, or a result
  // window whose original is open with the same size.
  bool CanCompare() const;
  // The compare mode: a divider across the picture, the original before it and the result
  // from it on, dragged with the mouse.
  bool Comparing() const { return comparing_; }
  void SetComparing(bool on);
  // The divider's picture column, 0 to the width; half the width at first.
  int CompareSplit() const { return split_; }
  void SetCompareSplit(int column);
  // The original shown whole while its key (O) is held.
  bool Flashing() const { return flashing_; }
  void SetFlashing(bool on);
  // Zoom and scroll follow the original's, and its follow this window's.
  bool Linked() const { return linked_; }
  void SetLinked(bool on);
  // Takes the other window's zoom step and scroll position.
  void FollowView(const TMDIChild& other);
  TCompareLayer* CompareLayer() const { return compareLayer_; }

 signals:
  // The zoom step or the scroll position changed.
  void ViewMoved();
  // The before-and-after state changed (colour shown, marks shown, compare, link).
  void CompareStateChanged();

 public:
  // The wheel rule with an explicit tick, so that bursts can be replayed exactly.
  void WheelAt(const QPoint& viewPos, int delta, qint64 tick);
  // Milliseconds of a monotonic clock.
  static qint64 TickCount();

 public slots:
  // Mouse handlers of the marking tools.
  void ImgViewMouseDown(QMouseEvent* e);
  void ImgViewMouseMove(QMouseEvent* e);
  void ImgViewMouseUp(QMouseEvent* e);
  void ImgViewMouseWheel(QWheelEvent* e);
  void ImgViewMouseEnter();
  void ImgViewMouseLeave();
  void ImgViewResize();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void FormActivate();
  void PaintStage(QPainter& p, const QRect& area);
  void ZoomStepped();
  void FitToImage(bool moveInside);
  bool CompressUndo() const;
  // Shows the marks after an undo or redo step changed the given part of them.
  void MarksRestored(const TRect& changed);
  void ReadUndoLimit();
  // Every change of the marks layer reaches the host.
  void WatchMarksLayer();
  // The compare layer under the marks, made again with the layers.
  void AddCompareLayer();
  // The compare layer's picture, side and visibility from the modes.
  void UpdateCompareLayer();
  // The divider's screen column, or -1 when none is shown.
  int DividerViewX() const;
  // The view's press, movement and release on the divider (true: taken from the tools).
  bool DividerMouse(QEvent* e);
  TCompareLayer* compareLayer_ = nullptr;
  bool colourShown_ = false, marksShown_ = true, comparing_ = false, flashing_ = false,
       linked_ = false, draggingDivider_ = false, following_ = false;
  int split_ = -1;
  QPointer<TMDIChild> original_;
  QMetaObject::Connection linkFrom_, linkTo_;
  TDocumentHost* host_ = nullptr;
  // The press under way activated the window (it paints nothing), and its release is not
  // the tools' either.
  bool activationPress_ = false;
  bool swallowRelease_ = false;
  bool strokeOpen_ = false;
  // A window that opened maximised has no size of its own until it is first fitted, which
  // happens when it is restored.
  bool fitted_ = false;
};
