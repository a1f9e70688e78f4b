// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/MAIN.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "Version.h"
#include "dialogs/ChartPaintBox32.h"
#include "dialogs/hint.h"
#include "document/Brushes.h"
#include "document/CHILDWIN.h"
#include "document/CHILDWIN_Tools.h"
#include "document/Tools.h"
#include "engine/FastColorize.h"
#include "platform/Cursors.h"
#include "platform/SettingsTable.h"
#include "platform/UpDown.h"
#include "shell/CommandLine.h"
#include "shell/Commands.h"
#include "shell/LivePreview.h"

TMainForm* MainForm = nullptr;

namespace {

// Panel 1 is 500 wide and panel 3 210; a longer hint grows panel 1 over the empty panel 2
// (which takes what they leave) rather than being cut off. On a narrow window panel 1 gives
// way first.
void LayoutStatusPanels(const std::array<QLabel*, 3>& panels, int width) {
  // Measured from the text: the label's own size hint lags behind a new text.
  const int hint = panels[0]->fontMetrics().horizontalAdvance(panels[0]->text()) + 8;
  // Panel 3 likewise grows past 210 for a position over a large picture, so that the
  // picture's size is never cut off (it would read "2400 x 160").
  const int third = std::max(210, panels[2]->fontMetrics().horizontalAdvance(panels[2]->text()) +
                                      2 * panels[2]->frameWidth() + 2 * panels[2]->margin() + 8);
  const int first = std::max(0, std::min(std::max(500, hint), width - third));
  panels[0]->setFixedWidth(first);
  panels[2]->setFixedWidth(third);
}

// The least client height of a tool window: a few rows of the presets, a strip of the
// palette or the preview, with the rest a scroll away. Three of them, the menu, two rows of
// bars and the status bar fit a screen of 540 logical pixels (1080 at twice the scale).
constexpr int kLeastToolWindowHeight = 48;
// The heights the palette, the presets and the preview start with where there is room (the
// preview: a picture of some 120 pixels under its status line and its button).
constexpr int kToolWindowHeights[3] = {222, 200, 180};

// Room for the window manager's title bar and borders around a window that is to fit a screen.
constexpr QSize kFrameAllowance(16, 48);

QLabel* CaptionPanel(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(objectName);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(110);
  l->setMargin(4);
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return l;
}

// A tool window's content in a scroll area: the window can then shrink below the content's
// least size on a small screen, and what no longer fits stays reachable by scrolling. Only
// vertically: the area is as wide as the content beside a scroll bar.
QWidget* ScrollingContent(QWidget* content, const QString& objectName) {
  auto* area = new QScrollArea;
  area->setObjectName(objectName);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setWidget(content);
  area->setMinimumSize(
      content->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width(),
      kLeastToolWindowHeight);
  return area;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  MainForm = this;
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tintavo BETA " TINTAVO_VERSION));
  // The window shows the application's icon, the one of the desktop entry.
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

  MDIArea = new QMdiArea(this);
  MDIArea->setObjectName(QStringLiteral("MDIArea"));
  // Scroll bars when a window lies partly outside the area, so that it can still be reached.
  MDIArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MDIArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MDIArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(MDIArea);
  // A click on the empty area keeps the active document active (FormClick).
  MDIArea->viewport()->installEventFilter(this);

  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateToolWindows();
  CreateStatusBar();
  CreatePaintingKeys();
  setAcceptDrops(true);
  tmrOpen = new QTimer(this);
  tmrOpen->setObjectName(QStringLiteral("tmrOpen"));
  tmrOpen->setInterval(1000);
  // Precise: the files open a full second after the window appears, never early.
  tmrOpen->setTimerType(Qt::PreciseTimer);
  tmrOpen->setSingleShot(false);
  connect(tmrOpen, &QTimer::timeout, this, &TMainForm::tmrOpenTimer);

  // Start-up, in order.
  LoadBarLayout();
  LoadRecentFiles();
  SetChartMode(IniRead("General", "PaletteType", "hs").toLower() == QLatin1String("hs"));
  RegisterToolCursors();
  TrackSpaceKey();
  imgPalette->setCursor(ToolCursor(crEyedrop));
  pnlFG->setCursor(ToolCursor(crEyedrop));
  pnlBG->setCursor(ToolCursor(crEyedrop));
  CurrentBrush = std::make_unique<TShapeBrush>();
  SetBackgroundColor(clWhite32);
  SetForegroundColor(clBlack32);
  for (float z : ZoomLevels) cbZoom->addItem(QString::number(double(z) * 100, 'g', 5) + "%");
  connect(MDIArea, &QMdiArea::subWindowActivated, this, [this] { ActiveDocumentChanged(); });
  ListenToClipboard();
  listening_ = true;
  Freehand->trigger();
  DocumentCounter = 1;
  LoadColorPresets();

  CommandLineFiles = FilesOnCommandLine(QCoreApplication::arguments());

  // The design's client area is 604 × 506; toolbars and tool windows with this desktop's
  // fonts need more, so the window starts large enough to show every button, the palette and
  // the longest hint in the status bar.
  // No larger than the screen, though, title bar included: a small or scaled screen (960 ×
  // 540 logical) gets a window that fits it whole.
  QSize start = QSize(604, 506).expandedTo(
      QSize(settings::WindowWidth.Default, settings::WindowHeight.Default));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    start = start.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
  resize(start.expandedTo(minimumSizeHint()));
  // The palette keeps its designed height; the presets and the preview share the rest.
  resizeDocks({ttbColors, ttbColorPresets, ttbPreview},
              {kToolWindowHeights[0], kToolWindowHeights[1], kToolWindowHeights[2]}, Qt::Vertical);
  LoadSession();
  ActiveDocumentChanged();
}

TMainForm::~TMainForm() {
  listening_ = false;
  EndRecovery();
  // The documents and the area go with the QWidget part of this window, after this body:
  // nothing of theirs may call back into the part that is gone by then.
  MDIArea->disconnect(this);
  for (TMDIChild* w : MDIArea->findChildren<TMDIChild*>()) {
    w->disconnect(this);
    w->SetHost(nullptr);
  }
  CurrentBrush.reset();
  SaveRecentFiles();
  SaveBarLayout();
  SaveSession();
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("tbtMenu"));
  bar->setWindowTitle(tr("Главное меню"));
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"))) {
    more->setAccessibleName(tr("Другие меню"));
    more->setAccessibleDescription(tr("Меню, которым не хватило места"));
  }
  auto menu = [&](const char* name, const QString& title, const QString& hint) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setStatusTip(hint);
    m->setToolTipsVisible(true);
    return m;
  };
  QMenu* file = menu("mnuFile", tr("&Файл"), tr("Файловые команды"));
  file->addAction(FileOpen1);
  TBSubmenuItem1 = file->addMenu(tr("Открыть снова"));
  TBSubmenuItem1->setObjectName(QStringLiteral("TBSubmenuItem1"));
  connect(TBSubmenuItem1, &QMenu::aboutToShow, this, &TMainForm::TBSubmenuItem1Popup);
  file->addAction(FileImport);
  file->addSeparator();
  file->addAction(FileSave1);
  file->addAction(FileSaveAs1);
  file->addAction(FileClose1);
  file->addSeparator();
  file->addAction(FilePrint);
  file->addSeparator();
  file->addAction(FileExit1);

  QMenu* edit = menu("mnuEdit", tr("&Правка"), tr("Команды редактирования"));
  edit->addActions({EditUndo, EditRedo});
  edit->addSeparator();
  edit->addActions({EditCopy1, EditPaste1});
  edit->addSeparator();
  edit->addActions({CopyStrokes, PasteStrokes, EditClear});
  edit->addSeparator();
  edit->addAction(Options);

  QMenu* view = menu("mnuView", tr("&Вид"), QString());
  QMenu* bars = view->addMenu(tr("Панель инструментов"));
  bars->setObjectName(QStringLiteral("mnuToolbars"));
  bars->setProperty("barsMenu", true);
  view->addSeparator();
  actStatusBar = view->addAction(tr("Строка состояния"));
  actStatusBar->setObjectName(QStringLiteral("actStatusBar"));
  actStatusBar->setCheckable(true);
  actStatusBar->setChecked(true);
  connect(actStatusBar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

  QMenu* tools = menu("mnuTools", tr("&Инструменты"), tr("Команды редактирования"));
  tools->addActions(ToolActions());
  tools->addSeparator();
  tools->addAction(Process);

  QMenu* window = menu("mnuWindow", tr("&Окно"), tr("Управление окнами"));
  window->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1,
                      WindowMinimizeAll1, WindowArrangeAll1});
  window->addSeparator();
  window->addAction(WindowFitToImage);
  connect(window, &QMenu::aboutToShow, this, [this, window] { ListDocumentsIn(window); });

  QMenu* help = menu("mnuHelp", tr("&Справка"), tr("Разделы помощи"));
  help->addActions({TintavoHelp, TintavoHelpFr});
  help->addSeparator();
  help->addAction(HelpAbout1);
}

void TMainForm::CreateToolBars() {
  auto makeBar = [&](const char* name, const QString& caption) {
    auto* tb = new QToolBar(caption, this);
    tb->setObjectName(QString::fromLatin1(name));
    tb->setIconSize(QSize(24, 24));
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tb->installEventFilter(this);
    // Qt's button for what does not fit the bar has no name of its own.
    if (auto* more = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
      more->setAccessibleName(tr("Другие кнопки"));
      more->setAccessibleDescription(tr("Кнопки панели, которым не хватило места"));
    }
    return tb;
  };
  ttbFile = makeBar("ttbFile", tr("Файл / Правка / Окно"));
  ttbFile->addActions({FileNew1, FileOpen1, FileSave1, FilePrint});
  ttbFile->addSeparator();
  ttbFile->addActions({EditUndo, EditRedo});
  ttbFile->addSeparator();
  ttbFile->addActions({EditCut1, EditCopy1, EditPaste1});
  ttbFile->addSeparator();
  ttbFile->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1});

  tlbTools = makeBar("tlbTools", tr("Инструменты"));
  tlbTools->addActions(ToolActions());
  tlbTools->addSeparator();
  tlbTools->addAction(Process);
  tlbTools->addActions({ShowColour, CompareView});
  // The command the marks are for: its caption stands beside its picture, so that it is
  // found at once.
  if (auto* b = qobject_cast<QToolButton*>(tlbTools->widgetForAction(Process))) {
    b->setObjectName(QStringLiteral("btnProcess"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }

  ttbToolOptions = makeBar("ttbToolOptions", tr("Опции инструмента"));
  ttbToolOptions->setIconSize(QSize(20, 20));
  // Each item of the bar belongs to one tool panel (TToolPanel); a tool shows its panels.
  std::size_t items = 0;
  auto place = [&](QAction* item, unsigned panel) {
    ToolOptionItems[items] = item;
    ToolOptionPanels[items++] = panel;
  };
  // Item 0: the brush size box with its up-down control.
  pnlBrush = new QWidget(ttbToolOptions);
  pnlBrush->setObjectName(QStringLiteral("pnlBrush"));
  pnlBrush->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  {
    auto* l = new QHBoxLayout(pnlBrush);
    l->setContentsMargins(4, 0, 4, 0);
    l->setSpacing(3);
    auto* label = new QLabel(tr("Размер"), pnlBrush);
    label->setObjectName(QStringLiteral("lblSize"));
    edtBrushSize = new QLineEdit(QStringLiteral("2"), pnlBrush);
    edtBrushSize->setObjectName(QStringLiteral("edtBrushSize"));
    edtBrushSize->setFixedWidth(40);
    // Digits only: a tool letter typed while the box has the focus must not turn the
    // brush into the size-1 fallback of a text that is no number.
    edtBrushSize->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}")), edtBrushSize));
    edtBrushSize->setToolTip(tr("Размер кисти "));
    edtBrushSize->setStatusTip(tr(" Устанавка  размера  кисти"));
    edtBrushSize->setAccessibleName(tr("Размер кисти"));
    edtBrushSize->setAccessibleDescription(tr("Размер кисти в точках; клавиши [ и ] меняют его"));
    auto* ud = new TUpDown(pnlBrush);
    ud->setObjectName(QStringLiteral("UpDown1"));
    ud->Min = 1;
    ud->SetPosition(2);
    ud->SetAssociate(edtBrushSize);
    UpDown1 = ud;
    l->addWidget(label);
    l->addWidget(edtBrushSize);
    l->addWidget(ud);
    connect(edtBrushSize, &QLineEdit::textChanged, this, &TMainForm::edtBrushSizeChange);
  }
  place(ttbToolOptions->addWidget(pnlBrush), PanelBrush);
  place(ttbToolOptions->addSeparator(), PanelBrush);
  pnlShape = new QWidget(ttbToolOptions);
  pnlShape->setObjectName(QStringLiteral("pnlShape"));
  pnlShape->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  {
    auto* l = new QHBoxLayout(pnlShape);
    l->setContentsMargins(4, 0, 2, 0);
    lblShape = new QLabel(tr("Форма"), pnlShape);
    lblShape->setObjectName(QStringLiteral("lblShape"));
    l->addWidget(lblShape);
  }
  place(ttbToolOptions->addWidget(pnlShape), PanelBrush);
  ttbToolOptions->addAction(toCircle);
  place(toCircle, PanelBrush);
  ttbToolOptions->addAction(toSquare);
  place(toSquare, PanelBrush);
  pnlEyedrop = CaptionPanel("pnlEyedrop", tr("Пипетка"), ttbToolOptions);
  place(ttbToolOptions->addWidget(pnlEyedrop), PanelEyedrop);
  pnlZoom = new QWidget(ttbToolOptions);
  pnlZoom->setObjectName(QStringLiteral("pnlZoom"));
  pnlZoom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  {
    auto* l = new QHBoxLayout(pnlZoom);
    l->setContentsMargins(4, 0, 4, 0);
    lblZoom = new QLabel(tr("Масштаб"), pnlZoom);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    cbZoom = new QComboBox(pnlZoom);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(false);
    cbZoom->setMaxVisibleItems(26);
    cbZoom->setMinimumWidth(80);
    cbZoom->setAccessibleDescription(tr("Масштаб активного документа"));
    lblZoom->setBuddy(cbZoom);
    l->addWidget(lblZoom);
    l->addWidget(cbZoom);
    connect(cbZoom, &QComboBox::activated, this, &TMainForm::cbZoomSelect);
  }
  place(ttbToolOptions->addWidget(pnlZoom), PanelZoom);
  pnlColorReplacer = CaptionPanel("pnlColorReplacer", tr("Замена цвета"), ttbToolOptions);
  place(ttbToolOptions->addWidget(pnlColorReplacer), PanelColorReplacer);
  pnlHand = CaptionPanel("pnlHand", tr("Рука"), ttbToolOptions);
  place(ttbToolOptions->addWidget(pnlHand), PanelHand);

  // Default layout: file bar and tools in one row, the tool options in the next.
  addToolBar(Qt::TopToolBarArea, ttbFile);
  addToolBar(Qt::TopToolBarArea, tlbTools);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, ttbToolOptions);
  // The bar is as tall as with its tallest items (the brush's), whichever panel shows, so
  // that a tool change never moves the document area and the picture under the pointer.
  ttbToolOptions->setMinimumHeight(ttbToolOptions->sizeHint().height());
  menuBar()->installEventFilter(this);
}

void TMainForm::CreateToolWindows() {
  ttbColors = new QDockWidget(tr("Палитра цветов"), this);
  ttbColors->setObjectName(QStringLiteral("ttbColors"));
  ttbColors->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  ttbColors->setWidget(ScrollingContent(CreatePalettePanel(), QStringLiteral("scrPalette")));
  addDockWidget(Qt::RightDockWidgetArea, ttbColors);

  ttbColorPresets = new QDockWidget(tr("Предв. установки цвета"), this);
  ttbColorPresets->setObjectName(QStringLiteral("ttbColorPresets"));
  ttbColorPresets->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  QWidget* presets = CreatePresetsPanel();
  // At least 152 wide, and wide enough for the whole caption beside the title bar's buttons.
  const int captionWidth =
      ttbColorPresets->fontMetrics().horizontalAdvance(ttbColorPresets->windowTitle());
  // The tree scrolls by itself: a few rows at least.
  presets->setMinimumSize(std::max(152, captionWidth + 56), kLeastToolWindowHeight);
  ttbColorPresets->setWidget(presets);
  addDockWidget(Qt::RightDockWidgetArea, ttbColorPresets);
  splitDockWidget(ttbColors, ttbColorPresets, Qt::Vertical);

  // "Вид" > "Панель инструментов": one show/hide toggle per bar.
  if (auto* bars = menuBar()->findChild<QMenu*>(QStringLiteral("mnuToolbars"))) {
    const std::pair<QWidget*, const char*> toggles[] = {
        {ttbFile, QT_TR_NOOP("Файл / Правка / Окно")},
        {tlbTools, QT_TR_NOOP("Инструменты")},
        {ttbToolOptions, QT_TR_NOOP("Опции инструмента")},
        {ttbColors, QT_TR_NOOP("Палитра цветов")},
        {ttbColorPresets, QT_TR_NOOP("Предв. установки цвета")}};
    for (auto [w, caption] : toggles) {
      QAction* t = qobject_cast<QToolBar*>(w) ? static_cast<QToolBar*>(w)->toggleViewAction()
                                              : static_cast<QDockWidget*>(w)->toggleViewAction();
      t->setText(tr(caption));
      t->setObjectName(QStringLiteral("show_") + w->objectName());
      bars->addAction(t);
    }
  }
  CreatePreviewWindow();
  CreateColourView();
}

void TMainForm::CreateStatusBar() {
  QStatusBar* sb = statusBar();
  sb->setObjectName(QStringLiteral("StatusBar"));
  sb->setSizeGripEnabled(true);
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(sb);
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(0);
    StatusPanels[i] = l;
  }
  StatusPanels[0]->setText(tr("Сохранить все"));
  StatusPanels[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusPanels[2]->setFrameShape(QFrame::StyledPanel);
  StatusPanels[2]->setText(QStringLiteral("Image: None"));
  sb->addWidget(StatusPanels[0], 0);
  sb->addWidget(StatusPanels[1], 1);
  sb->addPermanentWidget(StatusPanels[2], 0);
  // Panels 1 and 3 keep the widths they are given and panel 2 takes the rest: the status
  // bar's layout places a panel of an ignored size as if it had none, which pushed panel 3
  // past the right edge once the window was maximised.
  for (QLabel* l : {StatusPanels[0], StatusPanels[2]})
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  StatusPanels[0]->setFixedWidth(500);
  StatusPanels[2]->setFixedWidth(210);
}

// -- Commands and states --------------------------------------------------------------------

TMDIChild* TMainForm::ActiveChild() const {
  return qobject_cast<TMDIChild*>(MDIArea->currentSubWindow());
}

QList<TMDIChild*> TMainForm::Children() const {
  QList<TMDIChild*> out;
  for (QMdiSubWindow* w : MDIArea->subWindowList())
    if (auto* c = qobject_cast<TMDIChild*>(w)) out << c;
  return out;
}

TMDIChild* TMainForm::NewDocumentWindow(const QString& name) {
  auto* child = new TMDIChild(this);
  MDIArea->addSubWindow(child);
  connect(child, &QObject::destroyed, this, [this] {
    // The window is gone only after this returns; ask once the area has forgotten it.
    // Documents that go with the main window itself need no states any more.
    if (listening_)
      QTimer::singleShot(0, this, [this] {
        ActiveDocumentChanged();
        if (Children().isEmpty()) {
          // Nothing left to process or preview.
          fastMemory_.reset();
          ReleaseFastMemory();
        }
      });
  });
  child->show();
  MDIArea->setActiveSubWindow(child);
  child->SetFileName(name);
  WatchForRecovery(child);
  ApplyToolSelection();
  ActiveDocumentChanged();
  return child;
}

void TMainForm::UpdateCommandStates() {
  if (!listening_) return;
  TMDIChild* child = ActiveChild();
  const bool on = child != nullptr;
  TCommandContext now;
  now.Document = on;
  now.Windows = !MDIArea->subWindowList().isEmpty();
  // As the clipboard was last seen: it is looked at again when it changes, when a document
  // opens or becomes active, and when the program regains the focus.
  now.ClipboardPicture = clipboardHoldsImage_;
  now.UndoStep = on && (child->UndoRedo->CanUndo() || keptEnabled_ == EditUndo);
  now.RedoStep = on && (child->UndoRedo->CanRedo() || keptEnabled_ == EditRedo);
  // The command table's Needs column; a command that needs nothing keeps its state.
  for (QAction* a : actions())
    if (const unsigned needs = a->property("needs").toUInt())
      a->setEnabled(CommandAllowed(needs, now));
  // The panels themselves stay enabled; only the listed controls follow the document.
  for (QAction* item : ToolOptionItems)
    if (!item->isSeparator() && item != toCircle && item != toSquare) item->setEnabled(true);
  for (QWidget* w : {pnlBrush, pnlShape, pnlZoom}) w->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{edtBrushSize, UpDown1, lblShape, cbZoom,
                                                    lblZoom, pnlEyedrop})
    w->setEnabled(on);
  // The before-and-after checks need more than a document.
  SyncCompareCommands();
}

void TMainForm::ActiveDocumentChanged() {
  if (!listening_) return;
  keptEnabled_ = nullptr;
  CheckClipboard();
  UpdateCommandStates();
  ttbPreview->SetDocument(ActiveChild());
  SyncCompareCommands();
  if (TMDIChild* child = ActiveChild()) {
    ShowImageInfo(-1, -1, child->Picture());
    child->SyncZoomCombo();
  } else {
    StatusPanels[2]->setText(QStringLiteral("Image: None"));
  }
}

QList<QAction*> TMainForm::ToolActions() const {
  QList<QAction*> out;
  for (const TMarkingTool* tool : MarkingTools())
    if (auto* a = findChild<QAction*>(QLatin1String(tool->Command()), Qt::FindDirectChildrenOnly))
      out << a;
  return out;
}

void TMainForm::ApplyToolSelection() {
  RecreateBrush();
  for (QAction* item : ToolOptionItems) item->setVisible(false);
  QAction* chosen = ToolGroup ? ToolGroup->checkedAction() : nullptr;
  if (const TMarkingTool* tool = chosen ? FindToolByCommand(chosen->objectName()) : nullptr) {
    CurrentTool = tool->Id();
    for (std::size_t i = 0; i < ToolOptionItems.size(); ++i)
      if (tool->Panels() & ToolOptionPanels[i]) ToolOptionItems[i]->setVisible(true);
  }
  for (TMDIChild* c : Children()) c->SetToolCursor();
  SyncEyedropHint();
}

void TMainForm::SyncEyedropHint() {
  // The views show and hide the hint only when the pointer enters or leaves them; a tool
  // chosen by key while the pointer rests on a picture would otherwise leave it stuck.
  if (!ColorHint || (imgPalette && imgPalette->underMouse())) return;
  const TMarkingTool* tool = FindTool(CurrentTool);
  if (!tool || !tool->ShowsColorHint()) {
    ShowColorHint(false);
    return;
  }
  for (TMDIChild* c : Children()) {
    QWidget* surface = c->ImgView->viewport();
    if (!surface->underMouse()) continue;
    const QPoint at = surface->mapFromGlobal(QCursor::pos());
    ColorHint->ShowColorAt(QCursor::pos().x(), QCursor::pos().y(), ViewPixel(*c->ImgView, at));
    c->ImgViewMouseEnter();
    break;
  }
}

void TMainForm::ZoomExecute() {
  ApplyToolSelection();
}

void TMainForm::RecreateBrush() {
  if (!CurrentBrush) return;
  CurrentBrush = std::make_unique<TShapeBrush>();
  CurrentBrush->Shape = toCircle->isChecked() ? ShapeCircle : ShapeSquare;
  bool ok = false;
  const int size = edtBrushSize->text().trimmed().toInt(&ok);
  // Sizes below 1 never reach the brush: such text counts as no number.
  CurrentBrush->SetSize(ok && size >= 1 ? size : 1);
}

void TMainForm::edtBrushSizeChange() {
  RecreateBrush();
}

void TMainForm::ShowImageInfo(int x, int y, const TBitmap32& picture) {
  // The panel describes the active document: what another one reports (the pointer leaving
  // it, or moving over it before a click activates it) gives way to the active one's size.
  const TBitmap32* shown = &picture;
  if (TMDIChild* active = ActiveChild(); active && &active->Picture() != &picture) {
    shown = &active->Picture();
    x = y = -1;
  }
  const QString size = QStringLiteral("Image: %1 x %2").arg(shown->Width()).arg(shown->Height());
  if (x == -1 || y == -1)
    StatusPanels[2]->setText(size);
  else
    StatusPanels[2]->setText(QStringLiteral("(x:%1 y:%2) - ").arg(x).arg(y) + size);
  LayoutStatusPanels(StatusPanels, statusBar()->contentsRect().width() - 24);
}

void TMainForm::ReactivateDocument() {
  if (TMDIChild* c = ActiveChild()) {
    MDIArea->setActiveSubWindow(c);
    c->ImgView->setFocus();
  }
}

void TMainForm::cbZoomSelect(int index) {
  if (TMDIChild* c = ActiveChild(); c && index >= 0 && index < int(ZoomLevels.size()))
    c->SetZoom(ZoomLevels[index]);
}

QSize TMainForm::FreeArea() const {
  return MDIArea->viewport()->size();
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // Panel 2 takes what panels 1 and 3 leave.
  LayoutStatusPanels(StatusPanels, statusBar()->contentsRect().width() - 24);
}

bool TMainForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    // Panel 1 shows the long hint of what lies under the mouse.
    StatusPanels[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
    LayoutStatusPanels(StatusPanels, statusBar()->contentsRect().width() - 24);
    return true;
  }
  // The document area takes its ground from the palette once, when it is made: a palette
  // that changes later (a dark desktop) must reach it too.
  if (e->type() == QEvent::PaletteChange && MDIArea)
    MDIArea->setBackground(palette().brush(QPalette::Dark));
  return QMainWindow::event(e);
}

void TMainForm::FitToolWindowHeights() {
  const QList<QDockWidget*> column = {ttbColors, ttbColorPresets, ttbPreview};
  for (QDockWidget* d : column)
    if (!d->isVisibleTo(this) || d->isFloating() || d->x() != ttbColors->x()) return;
  const int room = ttbColors->height() + ttbColorPresets->height() + ttbPreview->height();
  if (room >= kToolWindowHeights[0] + kToolWindowHeights[1] + kToolWindowHeights[2]) return;
  // Short of room: the presets keep a few rows and the palette its least height (it
  // scrolls); the preview keeps its designed height while it can, and at least its status
  // line and its button; the palette takes what is left up to its designed height, the tree
  // any rest.
  const int presets = ttbColorPresets->minimumSizeHint().height();
  const int paletteLeast = ttbColors->minimumSizeHint().height();
  const int preview = std::max(ttbPreview->minimumSizeHint().height(),
                               std::min(kToolWindowHeights[2], room - paletteLeast - presets));
  const int palette =
      std::max(paletteLeast, std::min(room - preview - presets, kToolWindowHeights[0]));
  resizeDocks(column, {palette, std::max(presets, room - palette - preview), preview},
              Qt::Vertical);
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (previewDefaultWidth_ > 0 && ttbPreview->isVisibleTo(this) && !ttbPreview->isFloating())
    resizeDocks({ttbPreview}, {std::exchange(previewDefaultWidth_, 0)}, Qt::Horizontal);
  if (!e->spontaneous() && !toolWindowsFitted_) {
    toolWindowsFitted_ = true;
    FitToolWindowHeights();
  }
  // After the window system has placed the main window, so that they land in front of it.
  if (!floatingToShow_.isEmpty())
    QTimer::singleShot(0, this, [this] {
      for (QWidget* w : std::exchange(floatingToShow_, {})) {
        w->show();
        w->raise();
      }
    });
  if (!CommandLineFiles.isEmpty() && !tmrOpen->isActive() && !e->spontaneous()) tmrOpen->start();
}

void TMainForm::tmrOpenTimer() {
  tmrOpen->stop();
  const QStringList files = CommandLineFiles;
  CommandLineFiles.clear();
  for (const QString& f : files) OpenDocumentFile(f);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  const QList<TMDIChild*> snapshot = Children();
  for (TMDIChild* c : snapshot) c->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  if (!Children().isEmpty()) {
    e->ignore();
  } else {
    listening_ = false;
    for (const QWidget* bar : std::initializer_list<const QWidget*>{
             ttbFile, tlbTools, ttbToolOptions, ttbColors, ttbColorPresets, ttbPreview})
      shownAtClose_[bar] = bar->isVisibleTo(this);
    e->accept();
  }
  // Whether the close goes ahead or not; write errors are ignored.
  emit aboutToWritePresets();
}

void TMainForm::FileExit1Execute() {
  close();
}

void TMainForm::FileClose1Execute() {
  if (TMDIChild* c = ActiveChild()) c->close();
}
