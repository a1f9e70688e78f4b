// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The main window: the multiple-document frame, the whole command set, the toolbars and
// tool windows, and the state every document shares (tool, brush, colours, counter). Its code
// is split by concern over MAIN_*.cpp (docs/architecture.md lists them).
#pragma once

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "document/DocumentHost.h"
#include "platform/gr32/GR32.h"
#include "shell/DesktopRecent.h"
#include "shell/MRUList.h"

class QActionGroup;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;
class QFrame;
class TMDIChild;
class TChartPaintBox32;
class TColor32TreeView;
class QTreeWidgetItem;
class TShapeBrush;
class TLivePreview;
class TFastMemory;
class TPrintSetup;
struct THandOver;
struct TFastParams;
struct TColorizeRequest;

class TMainForm;
// The one main window of the program (set while it exists).
extern TMainForm* MainForm;

// Hosts every document window (the tools, TTool, are the host interface's).
class TMainForm : public QMainWindow, public TDocumentHost {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // -- Shared state -----------------------------------------------------------------------
  int CurrentTool = ToolFreehand;
  std::unique_ptr<TShapeBrush> CurrentBrush;
  TColor32 ForegroundColor = clBlack32;
  TColor32 BackgroundColor = clWhite32;
  bool LeftHeld = false, RightHeld = false;
  TMRUList MRUList;
  // The save dialog's proposed name, kept in step with the active document.
  QString SaveDialogFileName;

  // -- Operations used by the documents and other modules ---------------------------------
  TMDIChild* NewDocumentWindow(const QString& name);
  TMDIChild* ActiveChild() const;
  QList<TMDIChild*> Children() const;
  // Sets the enabled state of every command that needs something (the Needs column of
  // shell/Commands: the active document, its history, the clipboard) and of the tool options.
  void UpdateCommandStates();
  void ApplyToolSelection();
  // The commands of the marking tools, in the order of their table.
  QList<QAction*> ToolActions() const;
  // Shows the colour hint when the eyedropper is chosen over a picture, hides it otherwise.
  void SyncEyedropHint();
  void RecreateBrush();
  void ReactivateDocument();
  void SetChartMode(bool hs);

  // Opens a picture or project in a new document window; false when it could not.
  bool OpenDocumentFile(const QString& path);
  // Saves a document under a new name; true only when written.
  bool SaveDocumentAs(TMDIChild* child);
  bool WriteDocument(TMDIChild* child, const QString& path);
  // Paths to open one second after the window is shown.
  QStringList CommandLineFiles;
  // Files a later start of the program handed over: the window comes to the front and they
  // open as Open opens them (a file already open is activated), once no dialog and no wait of
  // a running command is under way.
  void OpenHandedFiles(const THandOver& handOver);
  // The desktop's recently-used list, which each file opened or saved joins.
  TDesktopRecent DesktopRecent;
  // How long a fast colorization runs before its progress dialog shows (tests shorten it).
  int FastProgressDelayMs = 500;
  // Imports a marks picture into doc (Import marks, and pictures dropped with Shift); false
  // when it did not, after telling why.
  bool ImportMarksFrom(TMDIChild* doc, const QString& path);
  // Dropped files, in order: each opened in its own window, or imported as the marks of
  // marksOf when given (MAIN_Drop.cpp).
  void OpenDroppedFiles(const QStringList& files, TMDIChild* marksOf);

  // -- The painting keys (MAIN_Painting.cpp) ---------------------------------------------
  // [ and ]: the brush size one step down or up, shown in the size box at once.
  void StepBrushSize(int direction);
  // Ctrl+= and Ctrl+-: the active document's zoom through the zoom levels.
  void ZoomActiveBy(int steps);
  // Ctrl+1: 100 %.
  void ZoomActiveToActualSize();
  // Ctrl+0: the largest zoom level at which the whole picture fits the document area.
  void FitActiveToArea();

  // -- Recovery copies of the modified documents (MAIN_Recovery.cpp) ----------------------
  // The pause after a document's last change before its copy is taken, and the longest a
  // document changing without a pause goes without one (tests shorten them).
  int RecoveryQuietMs = 5000;
  int RecoveryPeriodMs = 120000;
  // Offers back the copies a run that is over left, at start-up.
  void OfferRecovery();
  // Copies every modified document now and waits until they are written; the session
  // folder (empty when nothing was written).
  QString WriteRecoveryCopiesNow();

  // -- Settings of the options dialog, read live from its controls (defaults without it) --
  static bool OptConfirmClose();
  static bool OptUndoCompression();
  static qint64 OptMaxUndoMem();
  static int OptMRUCount();
  static bool OptPaletteHS();
  static int OptJPEGQuality();
  // The fast method's blend factor, relevance factor and denoise.
  static TFastParams OptFastParams();
  // The method and its options, the pictures left out: the fast method's options for the
  // fast method, or with withFast for either (the preview runs it first whatever is chosen).
  static TColorizeRequest OptColorizeRequest(bool withFast = false);
  // Bytes the fast method keeps from the last Process for the next one, and how many
  // Process runs took them over rather than allocating their own.
  std::size_t KeptFastMemory() const;
  std::size_t FastMemoryReuses() const;
  // The fast method's memory, Process's and the preview's, is given back after this long
  // with neither a Process nor a preview run, and whenever the machine's available memory
  // runs low, looked at this often while any is kept (tests shorten both; a change counts
  // from the next run).
  int FastMemoryQuietMs = 60000;
  int FastMemoryWatchMs = 5000;
  // Whether memory runs low for this many kept bytes; the machine's figures when empty
  // (tests replace it).
  std::function<bool(std::size_t kept)> FastMemoryRunsLow;
  // Gives the kept memory back now (the preview's as soon as its thread is idle); a run
  // under way keeps its own.
  void ReleaseFastMemory();
  // Runs a call on the user-interface thread from any thread.
  static void PostToMainThread(std::function<void()> call);

  // The settings file (Tintavo.ini) and key access to it.
  static QString SettingsPath();
  QString IniRead(const QString& section, const QString& key, const QString& fallback) const;
  // Many changes under one load and one save; write errors are ignored at shut-down.
  void IniUpdate(const std::function<void(class TIniText&)>& change);
  void LoadBarLayout();
  void SaveBarLayout();
  void LoadRecentFiles();
  void SaveRecentFiles();
  // The window's place and state, the brush and the colours of the last run (MAIN_Session).
  void LoadSession();
  void SaveSession();

  // Picture of an image-list index 0..28 (drawn by the program itself).
  static QIcon CommandIcon(int index);
  // The picture of a document window's frame (not in the command list).
  static constexpr int DocumentIconIndex = 100;

  // -- The documents' host (MAIN_Host.cpp, and where the main window has them already) -----
  TTool ActiveTool() const override;
  TShapeBrush* Brush() const override;
  TColor32 Foreground() const override;
  TColor32 Background() const override;
  void SetForegroundColor(TColor32 c) override;
  void SetBackgroundColor(TColor32 c) override;
  void ShowImageInfo(int x, int y, const TBitmap32& picture) override;
  void ShowColorHint(bool show) override;
  void ShowColorHintAt(const QPoint& screen, TColor32 c) override;
  QSize FreeArea() const override;
  QIcon DocumentIcon() const override;
  void ProposeSaveName(const QString& name) override;
  bool SaveDocument(TMDIChild* child) override;
  bool ConfirmClose() const override;
  bool UndoCompression() const override;
  qint64 MaxUndoMem() const override;
  TPostToUiThread MainThreadPost() const override;
  // Only the active document speaks for Undo, Redo and the zoom box.
  void HistoryChanged(TMDIChild& doc) override;
  void ZoomChanged(TMDIChild& doc) override;
  void DocumentPressed(TMDIChild& doc) override;
  // The live preview follows them.
  void MarksChanged(TMDIChild& doc, const TRect& area) override;
  void PictureChanged(TMDIChild& doc) override;
  void StrokeOpened(TMDIChild& doc) override;
  void StrokeClosed(TMDIChild& doc) override;

  // -- Commands (named as in the command table) -------------------------------------------
  QAction *FileNew1, *FileOpen1, *FileClose1, *FileSave1, *FileSaveAs1, *FileExit1, *EditCut1,
      *WindowCascade1, *WindowTileHorizontal1, *WindowTileVertical1, *WindowMinimizeAll1,
      *WindowArrangeAll1, *HelpAbout1, *Freehand, *Zoom, *Process, *Erase, *Eyedrop, *FileImport,
      *toCircle, *toSquare, *EditPaste1, *EditCopy1, *EditUndo, *EditRedo, *EditClear,
      *WindowFitToImage, *CollapseAll, *ExpandAll, *AddBackground, *AddForeground, *NewCategory,
      *EditCategory, *DeleteSelected, *ColorReplacer, *Options, *TintavoHelp, *TintavoHelpFr, *Hand,
      *CopyStrokes, *PasteStrokes, *FilePrint, *ShowColour, *ShowMarks, *CompareView, *LinkView;
  QActionGroup* ToolGroup = nullptr;
  QActionGroup* ShapeGroup = nullptr;
  QAction* actStatusBar = nullptr;

  // -- Controls ---------------------------------------------------------------------------
  QMdiArea* MDIArea = nullptr;
  QToolBar *ttbFile = nullptr, *tlbTools = nullptr, *ttbToolOptions = nullptr;
  QDockWidget *ttbColors = nullptr, *ttbColorPresets = nullptr;
  TLivePreview* ttbPreview = nullptr;
  // The result in the view of the documents that show it.
  class TColourViewer* ColourViewer = nullptr;
  QMenu* TBSubmenuItem1 = nullptr;  // "Открыть снова"
  std::array<QAction*, 9> ToolOptionItems{};
  // The tool panel (TToolPanel) each item belongs to.
  std::array<unsigned, 9> ToolOptionPanels{};
  QWidget *pnlBrush = nullptr, *pnlShape = nullptr, *pnlEyedrop = nullptr, *pnlZoom = nullptr,
          *pnlColorReplacer = nullptr, *pnlHand = nullptr;
  QLineEdit* edtBrushSize = nullptr;
  class TUpDown* UpDown1 = nullptr;
  QLabel *lblShape = nullptr, *lblZoom = nullptr;
  QComboBox* cbZoom = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  TChartPaintBox32* imgPalette = nullptr;
  QToolButton *btnRGB = nullptr, *btnHSL = nullptr;
  QLabel* imgArrows = nullptr;
  QLabel *pnlFG = nullptr, *pnlBG = nullptr;
  QTimer* tmrOpen = nullptr;

  // -- Colour presets (MAIN_Presets.cpp) --------------------------------------------------
  TColor32TreeView* tvColor = nullptr;
  QMenu* pmCTV = nullptr;
  QTimer* tmrAutoScroll = nullptr;
  // Reads colors.ini into the tree (a first start installs the shipped set); errors are
  // shown in a message box and the tree keeps what was read. A file not read whole is
  // kept aside first, and the box says where.
  void LoadColorPresets();
  // Writes the tree to colors.ini (unless it could be neither read whole nor kept aside);
  // errors are ignored.
  void SaveColorPresets();
  // Stores a colour under the selected node's category, or the last node's.
  void AddColorPreset(TColor32 color);
  void tvColorMouseDown(Qt::MouseButton button, QPoint pos);
  void tvColorMouseMove(QPoint pos);
  void tvColorMouseUp(Qt::MouseButton button, QPoint pos);
  void tvColorMouseLeave();
  void tvColorDragOver(QPoint pos);
  void tvColorDragDrop(QPoint pos);
  void tmrAutoScrollTimer();

 public slots:
  void FileNew1Execute();
  void FileOpen1Execute();
  void FileImportExecute();
  void FileSave1Execute();
  void FileSaveAs1Execute();
  void FileClose1Execute();
  void FileExit1Execute();
  void FilePrintExecute();
  // The printer, paper and orientation chosen in the print dialog, kept for the whole run.
  TPrintSetup& PrintSetup();
  void EditCopy1Execute();
  void EditPaste1Execute();
  void CopyStrokesExecute();
  void PasteStrokesExecute();
  // Paste and Paste strokes follow whether the clipboard holds a picture.
  void PBClipBoard1Change();
  void EditUndoExecute();
  void EditRedoExecute();
  void EditClearExecute();
  void OptionsExecute();
  void ProcessExecute();
  // The before-and-after checks, for the active document.
  void ShowColourExecute();
  void ShowMarksExecute();
  void CompareViewExecute();
  void LinkViewExecute();
  void ZoomExecute();
  void edtBrushSizeChange();
  void cbZoomSelect(int index);
  void EditCut1Execute();
  void WindowCascade1Execute();
  void WindowTileHorizontal1Execute();
  void WindowTileVertical1Execute();
  void WindowMinimizeAll1Execute();
  void WindowArrangeAll1Execute();
  void WindowFitToImageExecute();
  void TintavoHelpExecute();
  void TintavoHelpFrExecute();
  void HelpAbout1Execute();
  void CollapseAllExecute();
  void ExpandAllExecute();
  void AddBackgroundExecute();
  void AddForegroundExecute();
  void NewCategoryExecute();
  void EditCategoryExecute();
  void DeleteSelectedExecute();
  void TBSubmenuItem1Popup();
  void MRUListClick(int index);
  void tmrOpenTimer();
  void imgArrowsClick();
  void pnlFGClick();
  void pnlBGClick();
  void btnRGBClick();
  void btnHSLClick();
  void imgPaletteMouseDown(QMouseEvent* e);
  void imgPaletteMouseMove(QMouseEvent* e);
  void imgPaletteMouseUp(QMouseEvent* e);
  void imgPaletteMouseEnter();
  void imgPaletteMouseLeave();

 signals:
  // The colour presets are written when the main window closes.
  void aboutToWritePresets();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void CreateActions();
  void CreatePaintingKeys();
  void CreateMenus();
  void CreateToolBars();
  void CreateToolWindows();
  void CreatePreviewWindow();
  void CreateColourView();
  // The before-and-after checks show the active document's state.
  void SyncCompareCommands();
  void CreateStatusBar();
  void ListenToClipboard();
  // Looks whether the clipboard holds a picture, for Paste and Paste strokes.
  void CheckClipboard();
  QWidget* CreatePalettePanel();
  // On a screen too short for the tool windows' designed heights, shares the room so that
  // the preview keeps its Process button in view (at the first showing).
  void FitToolWindowHeights();
  bool toolWindowsFitted_ = false;
  QWidget* CreatePresetsPanel();
  // Asks for a name in the name dialog, starting from name; false on Cancel.
  bool AskName(QString& name);
  void RenameColorPreset(QTreeWidgetItem* item);
  QPoint tvMouseDown_;  // the last press in the presets tree
  // False when colors.ini could not be read whole nor kept aside: it is then left alone.
  bool presetsWritable_ = true;
  bool autoScrollUp_ = false;
  void RebuildRecentMenu();
  // The open documents at the end of the Window menu, the active one checked.
  void ListDocumentsIn(QMenu* windowMenu);
  void PaletteMove(const QPoint& pos);
  void ShowHelpPage(const QString& file);
  // Another document became active, or none is: the commands, the status bar's image
  // information and the zoom box follow it.
  void ActiveDocumentChanged();
  // The command an Undo step (Redo) or a Redo step (Undo) left enabled whatever the history
  // says, until the history or the active document next changes.
  QAction* keptEnabled_ = nullptr;
  bool clipboardHoldsImage_ = false;
  // The fast method's memory, kept from one Process for the next of the same size while a
  // document is open.
  std::unique_ptr<TFastMemory> fastMemory_;
  bool fastMemoryInUse_ = false;  // by the Process run under way
  QTimer* fastMemoryQuiet_ = nullptr;
  QTimer* fastMemoryWatch_ = nullptr;
  // A Process or preview run used the kept memory: the quiet spell starts again.
  void FastMemoryUsed();
  void WatchFastMemory();
  // A new document is watched for its recovery copies; its changes reach them.
  void WatchForRecovery(TMDIChild* child);
  void RecoveryDocumentChanged(TMDIChild& doc, bool picture);
  // A normal end: the copies are removed.
  void EndRecovery();
  struct TRecoveryKeeperEnd {
    void operator()(class TRecoveryKeeper* keeper) const;
  };
  std::unique_ptr<TRecoveryKeeper, TRecoveryKeeperEnd> recovery_;
  // Made at the first print; a child of this window.
  TPrintSetup* printSetup_ = nullptr;
  bool closing_ = false;
  bool listening_ = false;
  // Whether each bar and tool window showed when the close was accepted: closing takes the
  // floating ones off the screen before the layout is written.
  QHash<const QWidget*, bool> shownAtClose_;
  // Floating tool windows of the saved layout, shown once the main window shows.
  QList<QWidget*> floatingToShow_;
  // Handed-over files still to open, and whether a later look for a free moment is due.
  QStringList handedFiles_;
  bool handedWaiting_ = false;
  void OpenFilesHandedOver();
  // The preview's width of the default layout, set at the first show (0: none to set).
  int previewDefaultWidth_ = 0;
  friend class TMainFormTest;
};
