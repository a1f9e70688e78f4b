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
#include <QScrollBar>
#include <QShortcut>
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
#include "shell/LivePreview.h"

TMainForm* MainForm = nullptr;

namespace {

// A Russian source text with, where one Russian text has two meanings, the note that tells
// the translations apart ("Свернуть все" collapses the tree and minimises the windows).
struct TSourceText {
  constexpr TSourceText(const char* text, const char* disambiguation = nullptr)
      : Text(text), Disambiguation(disambiguation) {}
  const char* Text;
  const char* Disambiguation;
};

// One row of the command table. Captions and hints are the Russian source texts, translated
// when the actions are made.
struct TCommandRow {
  QAction* TMainForm::*Field;
  const char* Name;
  const char* Category;
  TSourceText Caption;
  const char* Shortcut;
  int Image;  // -1: none
  const char* Hint;
  void (TMainForm::*Handler)();
  int Group;  // 0 none, 1 tools, 2 shape
  bool Checked, Hidden, Disabled;
};

#define CMD(f) &TMainForm::f, #f
const TCommandRow kCommands[] = {
    {CMD(FileNew1), "File", QT_TRANSLATE_NOOP("TMainForm", "Новый"), "Ctrl+N", 6,
     QT_TRANSLATE_NOOP("TMainForm", "Новый|Создает новый файл"), &TMainForm::FileNew1Execute, 0,
     false, true, false},
    {CMD(FileOpen1), "File", QT_TRANSLATE_NOOP("TMainForm", "Открыть"), "Ctrl+O", 7,
     QT_TRANSLATE_NOOP("TMainForm", "Открыть|Открывает файл"), &TMainForm::FileOpen1Execute, 0,
     false, false, false},
    {CMD(FileClose1), "File", QT_TRANSLATE_NOOP("TMainForm", "Закрыть"), "Ctrl+F4", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Закрыть|Закрывает текущий файл"),
     &TMainForm::FileClose1Execute, 0, false, false, false},
    {CMD(FileSave1), "File", QT_TRANSLATE_NOOP("TMainForm", "Сохранить"), "Ctrl+S", 8,
     QT_TRANSLATE_NOOP("TMainForm", "Сохранить|Сохраняет текущий файл"),
     &TMainForm::FileSave1Execute, 0, false, false, false},
    {CMD(FileSaveAs1), "File", QT_TRANSLATE_NOOP("TMainForm", "Сохранить как..."), "", 22,
     QT_TRANSLATE_NOOP("TMainForm", "Сохранить как|Сохраняет текущий файл под другим  именем"),
     &TMainForm::FileSaveAs1Execute, 0, false, false, false},
    {CMD(FileExit1), "File", QT_TRANSLATE_NOOP("TMainForm", "Выход"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Выход|Выход из приложения (программы)"),
     &TMainForm::FileExit1Execute, 0, false, false, false},
    {CMD(EditCut1), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вырезать"), "Ctrl+X", 0,
     QT_TRANSLATE_NOOP("TMainForm", "Вырезать|Вырезает выбранное и помещает его в Буфер обмена"),
     nullptr, 0, false, true, true},
    {CMD(WindowCascade1), "Window", QT_TRANSLATE_NOOP("TMainForm", "Каскадом"), "", 17,
     QT_TRANSLATE_NOOP("TMainForm", "Каскадом"), nullptr, 0, false, false, true},
    {CMD(WindowTileHorizontal1), "Window", QT_TRANSLATE_NOOP("TMainForm", "Сверху вниз"), "", 15,
     QT_TRANSLATE_NOOP("TMainForm", "Сверху вниз"), nullptr, 0, false, false, true},
    {CMD(WindowTileVertical1), "Window", QT_TRANSLATE_NOOP("TMainForm", "Слева направо"), "", 16,
     QT_TRANSLATE_NOOP("TMainForm", "Слева направо"), nullptr, 0, false, false, true},
    {CMD(WindowMinimizeAll1), "Window", QT_TRANSLATE_NOOP("TMainForm", "Свернуть все"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Свернуть все"), nullptr, 0, false, false, false},
    {CMD(WindowArrangeAll1), "Window", QT_TRANSLATE_NOOP("TMainForm", "Упорядочить все"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Упорядочить все"), nullptr, 0, false, false, false},
    {CMD(HelpAbout1), "Help", QT_TRANSLATE_NOOP("TMainForm", "О программе"), "", 27,
     QT_TRANSLATE_NOOP(
         "TMainForm",
         "О программе|На экран выводится информация о версии программы и авторских правах."),
     &TMainForm::HelpAbout1Execute, 0, false, false, false},
    {CMD(Freehand), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Кисть"), "B", 18,
     QT_TRANSLATE_NOOP("TMainForm", "Кисть|Используется для нанесения разметки."),
     &TMainForm::ZoomExecute, 1, true, false, false},
    {CMD(Zoom), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Масштаб"), "Z", 12,
     QT_TRANSLATE_NOOP("TMainForm", "Масштабl|Изменяет масштаб изображения"),
     &TMainForm::ZoomExecute, 1, false, false, false},
    {CMD(Process), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Окраска"), "C", 5,
     QT_TRANSLATE_NOOP(
         "TMainForm",
         "Окрашивание|Используйте для процесса  окрашивания  после нанесения маркировок"),
     &TMainForm::ProcessExecute, 0, false, false, false},
    {CMD(Erase), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Ластик"), "E", 13,
     QT_TRANSLATE_NOOP("TMainForm", "Ластик|Используется для удаления маркировки"),
     &TMainForm::ZoomExecute, 1, false, false, false},
    {CMD(Eyedrop), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Пипетка"), "I", 19,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Пипетка|Используется для выбора цвета переднего плана и цвета фона"),
     &TMainForm::ZoomExecute, 1, false, false, false},
    {CMD(FileImport), "File", QT_TRANSLATE_NOOP("TMainForm", "Импорт разметки"), "Ctrl+I", -1, "",
     &TMainForm::FileImportExecute, 0, false, false, false},
    {CMD(toCircle), "Tool Options", QT_TRANSLATE_NOOP("TMainForm", "Круг"), "", 20,
     QT_TRANSLATE_NOOP("TMainForm", "Круг | Кисть круглой формы"), &TMainForm::edtBrushSizeChange,
     2, true, false, false},
    {CMD(toSquare), "Tool Options", QT_TRANSLATE_NOOP("TMainForm", "Квадрат"), "", 21,
     QT_TRANSLATE_NOOP("TMainForm", "Квадрат | Кисть, имеющая форму квадрата"),
     &TMainForm::edtBrushSizeChange, 2, false, false, false},
    {CMD(EditPaste1), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вставить"), "Ctrl+V", 2,
     QT_TRANSLATE_NOOP("TMainForm", "Вставить|Вставляется содержимое из буфера обмена"),
     &TMainForm::EditPaste1Execute, 0, false, false, true},
    {CMD(EditCopy1), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Копировать"), "Ctrl+C", 1,
     QT_TRANSLATE_NOOP("TMainForm", "Копировать | Копирует выбранные изображения в буфер обмена"),
     &TMainForm::EditCopy1Execute, 0, false, false, true},
    {CMD(EditUndo), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вернуть"), "Ctrl+Z", 3, "",
     &TMainForm::EditUndoExecute, 0, false, false, false},
    {CMD(EditRedo), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Восстановить"), "Ctrl+Shift+Z", 4, "",
     &TMainForm::EditRedoExecute, 0, false, false, false},
    {CMD(EditClear), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Очистить область"), "", 23, "",
     &TMainForm::EditClearExecute, 0, false, false, false},
    {CMD(WindowFitToImage), "Window", QT_TRANSLATE_NOOP("TMainForm", "Подогнать изображение"), "",
     -1, "", &TMainForm::WindowFitToImageExecute, 0, false, false, false},
    {CMD(CollapseAll), "TreeView",
     QT_TRANSLATE_NOOP3("TMainForm", "Свернуть все", "colour presets: close every category"), "",
     -1, "", &TMainForm::CollapseAllExecute, 0, false, false, false},
    {CMD(ExpandAll), "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Развернуть все"), "", -1, "",
     &TMainForm::ExpandAllExecute, 0, false, false, false},
    {CMD(AddBackground), "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Добавить цвет фона"), "", -1,
     "", &TMainForm::AddBackgroundExecute, 0, false, false, false},
    {CMD(AddForeground), "TreeView",
     QT_TRANSLATE_NOOP("TMainForm", "Добавить цвет переднего плана"), "", -1, "",
     &TMainForm::AddForegroundExecute, 0, false, false, false},
    {CMD(NewCategory), "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Новая Категория"), "", -1, "",
     &TMainForm::NewCategoryExecute, 0, false, false, false},
    {CMD(EditCategory), "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Редактировать Категорию"), "",
     -1, "", &TMainForm::EditCategoryExecute, 0, false, false, false},
    {CMD(DeleteSelected), "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Удалить выбранный элемент"),
     "", -1, "", &TMainForm::DeleteSelectedExecute, 0, false, false, false},
    {CMD(ColorReplacer), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Замена цвета"), "R", 24,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Замена цвета|Используется для изменения маркировки (CTRL+ клик, изменяет "
                       "все маркировки с тем же самым цветом)"),
     &TMainForm::ZoomExecute, 1, false, false, false},
    {CMD(Options), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Опции"), "", 25, "",
     &TMainForm::OptionsExecute, 0, false, false, false},
    {CMD(TintavoHelp), "Help", QT_TRANSLATE_NOOP("TMainForm", "Помощь Tintavo"), "F1", 26, "",
     &TMainForm::TintavoHelpExecute, 0, false, false, false},
    {CMD(TintavoHelpFr), "Help",
     QT_TRANSLATE_NOOP("TMainForm", "Помощь Tintavo (Французский язык)"), "", 26, "",
     &TMainForm::TintavoHelpFrExecute, 0, false, false, false},
    {CMD(Hand), "Tools", QT_TRANSLATE_NOOP("TMainForm", "Рука"), "H", 28,
     QT_TRANSLATE_NOOP("TMainForm", "Инструмент Рука|Используется для прокрутки изображение"),
     &TMainForm::ZoomExecute, 1, false, false, false},
    {CMD(CopyStrokes), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Копировать область"), "", -1, "",
     &TMainForm::CopyStrokesExecute, 0, false, false, false},
    {CMD(PasteStrokes), "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вставить область"), "", -1, "",
     &TMainForm::PasteStrokesExecute, 0, false, false, false},
    {CMD(FilePrint), "File", QT_TRANSLATE_NOOP("TMainForm", "Печать"), "Ctrl+P", 14,
     QT_TRANSLATE_NOOP("TMainForm", "Печать|Печать выбранных изображений"),
     &TMainForm::FilePrintExecute, 0, false, false, false},
};
#undef CMD

// A hint "short|long": the short part is the tooltip, the long part the status text;
// a hint without a bar serves as both.
void ApplyHint(QAction* a, const QString& hint) {
  if (hint.isEmpty()) {
    a->setToolTip(a->text().remove(QLatin1Char('&')));
    return;
  }
  const int bar = hint.indexOf(QLatin1Char('|'));
  a->setToolTip(bar < 0 ? hint : hint.left(bar));
  a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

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

QLabel* CaptionPanel(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(objectName);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(110);
  l->setMargin(4);
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return l;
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
  resize(QSize(604, 506).expandedTo(
      QSize(settings::WindowWidth.Default, settings::WindowHeight.Default)));
  // The palette keeps its designed height; the presets and the preview share the rest.
  resizeDocks({ttbColors, ttbColorPresets, ttbPreview}, {222, 200, 130}, Qt::Vertical);
  LoadSession();
  ActiveDocumentChanged();
}

TMainForm::~TMainForm() {
  listening_ = false;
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

void TMainForm::CreateActions() {
  ToolGroup = new QActionGroup(this);
  ToolGroup->setObjectName(QStringLiteral("ToolGroup"));
  ShapeGroup = new QActionGroup(this);
  ShapeGroup->setObjectName(QStringLiteral("ShapeGroup"));
  for (const TCommandRow& row : kCommands) {
    auto* a = new QAction(tr(row.Caption.Text, row.Caption.Disambiguation), this);
    a->setObjectName(QString::fromLatin1(row.Name));
    a->setProperty("category", QString::fromLatin1(row.Category));
    a->setProperty("imageIndex", row.Image);
    if (row.Shortcut[0]) a->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
    // Hidden commands keep their shortcuts: they live on the window itself.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    if (row.Image >= 0) a->setIcon(CommandIcon(row.Image));
    ApplyHint(a, row.Hint[0] ? tr(row.Hint) : QString());
    if (row.Group) {
      a->setCheckable(true);
      a->setChecked(row.Checked);
      (row.Group == 1 ? ToolGroup : ShapeGroup)->addAction(a);
    }
    a->setVisible(!row.Hidden);
    a->setEnabled(!row.Disabled);
    if (row.Handler) connect(a, &QAction::triggered, this, row.Handler);
    this->*(row.Field) = a;
  }
  // Redo also answers Ctrl+Y, the key many users try first; menus show Ctrl+Shift+Z.
  EditRedo->setShortcuts({EditRedo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y"))});
  // An invisible action neither takes its shortcut nor counts as enabled; the hidden New
  // command keeps Ctrl+N through a shortcut of the window that runs its handler.
  auto* newShortcut = new QShortcut(FileNew1->shortcut(), this);
  newShortcut->setObjectName(QStringLiteral("FileNew1Shortcut"));
  connect(newShortcut, &QShortcut::activated, this, &TMainForm::FileNew1Execute);
  connect(WindowCascade1, &QAction::triggered, this, [this] { MDIArea->cascadeSubWindows(); });
  connect(WindowTileHorizontal1, &QAction::triggered, this, [this] {
    // One above the other, each the full width of the area.
    const auto list = Children();
    if (list.isEmpty()) return;
    const QSize area = MDIArea->viewport()->size();
    const int h = area.height() / int(list.size());
    int y = 0;
    for (TMDIChild* c : list) {
      c->showNormal();
      c->setGeometry(0, y, area.width(), h);
      y += h;
    }
  });
  connect(WindowTileVertical1, &QAction::triggered, this, [this] {
    const auto list = Children();
    if (list.isEmpty()) return;
    const QSize area = MDIArea->viewport()->size();
    const int w = area.width() / int(list.size());
    int x = 0;
    for (TMDIChild* c : list) {
      c->showNormal();
      c->setGeometry(x, 0, w, area.height());
      x += w;
    }
  });
  // Arranging moves windows from under the pointer: the panel then shows the active one.
  for (QAction* a : {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1})
    connect(a, &QAction::triggered, this, [this] {
      if (TMDIChild* c = ActiveChild()) ShowImageInfo(-1, -1, c->Picture());
    });
  connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
    for (TMDIChild* c : Children()) c->showMinimized();
  });
  connect(WindowArrangeAll1, &QAction::triggered, this, [this] {
    // Minimised windows line up along the bottom edge of the area.
    const QSize area = MDIArea->viewport()->size();
    int x = 0, y = area.height();
    for (TMDIChild* c : Children()) {
      if (!c->isMinimized()) continue;
      const QSize s = c->size();
      if (x > 0 && x + s.width() > area.width()) {
        x = 0;
        y -= s.height();
      }
      c->move(x, y - s.height());
      x += s.width();
    }
  });
  connect(EditCut1, &QAction::triggered, this, [] {
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->cut();
  });
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("tbtMenu"));
  bar->setWindowTitle(tr("Главное меню"));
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
  ttbColors->setWidget(CreatePalettePanel());
  addDockWidget(Qt::RightDockWidgetArea, ttbColors);

  ttbColorPresets = new QDockWidget(tr("Предв. установки цвета"), this);
  ttbColorPresets->setObjectName(QStringLiteral("ttbColorPresets"));
  ttbColorPresets->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  QWidget* presets = CreatePresetsPanel();
  // At least 152 wide, and wide enough for the whole caption beside the title bar's buttons.
  const int captionWidth =
      ttbColorPresets->fontMetrics().horizontalAdvance(ttbColorPresets->windowTitle());
  presets->setMinimumSize(std::max(152, captionWidth + 56), 180);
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
        if (Children().isEmpty()) fastMemory_.reset();  // nothing left to process
      });
  });
  child->show();
  MDIArea->setActiveSubWindow(child);
  child->SetFileName(name);
  ApplyToolSelection();
  ActiveDocumentChanged();
  return child;
}

void TMainForm::UpdateCommandStates() {
  if (!listening_) return;
  TMDIChild* child = ActiveChild();
  const bool on = child != nullptr;
  for (QAction* a : {FileSave1, FileSaveAs1, FileClose1, FileImport, EditCopy1, EditClear,
                     CopyStrokes, Process, WindowFitToImage})
    a->setEnabled(on);
  for (QAction* a : ToolActions()) a->setEnabled(on);
  // Without a printer the print goes to a PDF file.
  FilePrint->setEnabled(on);
  // The panels themselves stay enabled; only the listed controls follow the document.
  for (QAction* item : ToolOptionItems)
    if (!item->isSeparator() && item != toCircle && item != toSquare) item->setEnabled(true);
  for (QWidget* w : {pnlBrush, pnlShape, pnlZoom}) w->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{edtBrushSize, UpDown1, lblShape, cbZoom,
                                                    lblZoom, pnlEyedrop})
    w->setEnabled(on);
  toCircle->setEnabled(on);
  toSquare->setEnabled(on);
  const bool any = !MDIArea->subWindowList().isEmpty();
  for (QAction* a : {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1,
                     WindowArrangeAll1})
    a->setEnabled(any);
  EditUndo->setEnabled(on && (child->UndoRedo->CanUndo() || keptEnabled_ == EditUndo));
  EditRedo->setEnabled(on && (child->UndoRedo->CanRedo() || keptEnabled_ == EditRedo));
  // As the clipboard was last seen: it is looked at again when it changes, when a document
  // opens or becomes active, and when the program regains the focus.
  EditPaste1->setEnabled(clipboardHoldsImage_);
  PasteStrokes->setEnabled(on && clipboardHoldsImage_);
}

void TMainForm::ActiveDocumentChanged() {
  if (!listening_) return;
  keptEnabled_ = nullptr;
  CheckClipboard();
  UpdateCommandStates();
  ttbPreview->SetDocument(ActiveChild());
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
  return QMainWindow::event(e);
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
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
