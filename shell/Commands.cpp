// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Commands.h"

#include <algorithm>
#include <iterator>
#include <utility>

// lupdate finds the texts by these marks, as in the windows' own files; without Qt a mark
// is the text itself. The main window translates them in the TMainForm context.
#define QT_TRANSLATE_NOOP(scope, text) text
// Unlike the macro above, this one expands to a braced pair, so it fits only where an initializer
// is expected, such as the caption place of a table row, and that member must accept both a plain
// literal and a { text, note } pair. The note tells apart equal source texts: the caption
// "Свернуть все" stands both in WindowMinimizeAll1 and in CollapseAll, and only the second carries
// a note, so that the two can be translated differently. The scope argument is dropped here and
// serves lupdate alone.
#define QT_TRANSLATE_NOOP3(scope, text, note) \
  { text, note }

namespace {

// Each row is filled by position, so a member put into the middle of TCommand would shift every
// value after it; the string after the needs may be left out, as most rows do. Names must stay
// unique, because FindCommand stops at the first match and a second row of the same name would
// never be found. Texts to translate must be literals inside the marks, or lupdate does not
// collect them. Some hints hold two parts around a "|", others a single part or nothing, so code
// that splits them has to cope with all three. Needs are combined with "|", as in PasteStrokes.
const TCommand kCommands[] = {
    {"FileNew1", "File", QT_TRANSLATE_NOOP("TMainForm", "Новый"), "Ctrl+N", 6,
     QT_TRANSLATE_NOOP("TMainForm", "Новый|Создает новый файл"), 0, false, true, false,
     NeedsNothing},
    {"FileOpen1", "File", QT_TRANSLATE_NOOP("TMainForm", "Открыть"), "Ctrl+O", 7,
     QT_TRANSLATE_NOOP("TMainForm", "Открыть|Открывает файл"), 0, false, false, false,
     NeedsNothing},
    {"FileClose1", "File", QT_TRANSLATE_NOOP("TMainForm", "Закрыть"), "Ctrl+F4", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Закрыть|Закрывает текущий файл"), 0, false, false, false,
     NeedsDocument, "Ctrl+W"},
    {"FileSave1", "File", QT_TRANSLATE_NOOP("TMainForm", "Сохранить"), "Ctrl+S", 8,
     QT_TRANSLATE_NOOP("TMainForm", "Сохранить|Сохраняет текущий файл"), 0, false, false, false,
     NeedsDocument},
    {"FileSaveAs1", "File", QT_TRANSLATE_NOOP("TMainForm", "Сохранить как..."), "", 22,
     QT_TRANSLATE_NOOP("TMainForm", "Сохранить как|Сохраняет текущий файл под другим  именем"), 0,
     false, false, false, NeedsDocument, "Ctrl+Shift+S"},
    {"FileExit1", "File", QT_TRANSLATE_NOOP("TMainForm", "Выход"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Выход|Выход из приложения (программы)"), 0, false, false,
     false, NeedsNothing, "Ctrl+Q"},
    {"EditCut1", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вырезать"), "Ctrl+X", 0,
     QT_TRANSLATE_NOOP("TMainForm", "Вырезать|Вырезает выбранное и помещает его в Буфер обмена"), 0,
     false, true, true, NeedsNothing},
    {"WindowCascade1", "Window", QT_TRANSLATE_NOOP("TMainForm", "Каскадом"), "", 17,
     QT_TRANSLATE_NOOP("TMainForm", "Каскадом"), 0, false, false, true, NeedsWindows},
    {"WindowTileHorizontal1", "Window", QT_TRANSLATE_NOOP("TMainForm", "Сверху вниз"), "", 15,
     QT_TRANSLATE_NOOP("TMainForm", "Сверху вниз"), 0, false, false, true, NeedsWindows},
    {"WindowTileVertical1", "Window", QT_TRANSLATE_NOOP("TMainForm", "Слева направо"), "", 16,
     QT_TRANSLATE_NOOP("TMainForm", "Слева направо"), 0, false, false, true, NeedsWindows},
    {"WindowMinimizeAll1", "Window", QT_TRANSLATE_NOOP("TMainForm", "Свернуть все"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Свернуть все"), 0, false, false, false, NeedsWindows},
    {"WindowArrangeAll1", "Window", QT_TRANSLATE_NOOP("TMainForm", "Упорядочить все"), "", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Упорядочить все"), 0, false, false, false, NeedsWindows},
    {"HelpAbout1", "Help", QT_TRANSLATE_NOOP("TMainForm", "О программе"), "", 27,
     QT_TRANSLATE_NOOP(
         "TMainForm",
         "О программе|На экран выводится информация о версии программы и авторских правах."),
     0, false, false, false, NeedsNothing},
    {"Freehand", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Кисть"), "B", 18,
     QT_TRANSLATE_NOOP("TMainForm", "Кисть|Используется для нанесения разметки."), 1, true, false,
     false, NeedsDocument},
    {"Zoom", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Масштаб"), "Z", 12,
     QT_TRANSLATE_NOOP("TMainForm", "Масштабl|Изменяет масштаб изображения"), 1, false, false,
     false, NeedsDocument},
    {"Process", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Окраска"), "C", 5,
     QT_TRANSLATE_NOOP(
         "TMainForm",
         "Окрашивание|Используйте для процесса  окрашивания  после нанесения маркировок"),
     0, false, false, false, NeedsDocument},
    {"Erase", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Ластик"), "E", 13,
     QT_TRANSLATE_NOOP("TMainForm", "Ластик|Используется для удаления маркировки"), 1, false, false,
     false, NeedsDocument},
    {"Eyedrop", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Пипетка"), "I", 19,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Пипетка|Используется для выбора цвета переднего плана и цвета фона"),
     1, false, false, false, NeedsDocument},
    {"FileImport", "File", QT_TRANSLATE_NOOP("TMainForm", "Импорт разметки"), "Ctrl+I", -1, "", 0,
     false, false, false, NeedsDocument},
    {"toCircle", "Tool Options", QT_TRANSLATE_NOOP("TMainForm", "Круг"), "", 20,
     QT_TRANSLATE_NOOP("TMainForm", "Круг | Кисть круглой формы"), 2, true, false, false,
     NeedsDocument},
    {"toSquare", "Tool Options", QT_TRANSLATE_NOOP("TMainForm", "Квадрат"), "", 21,
     QT_TRANSLATE_NOOP("TMainForm", "Квадрат | Кисть, имеющая форму квадрата"), 2, false, false,
     false, NeedsDocument},
    {"EditPaste1", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вставить"), "Ctrl+V", 2,
     QT_TRANSLATE_NOOP("TMainForm", "Вставить|Вставляется содержимое из буфера обмена"), 0, false,
     false, true, NeedsClipboardPicture},
    {"EditCopy1", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Копировать"), "Ctrl+C", 1,
     QT_TRANSLATE_NOOP("TMainForm", "Копировать | Копирует выбранные изображения в буфер обмена"),
     0, false, false, true, NeedsDocument},
    {"EditUndo", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вернуть"), "Ctrl+Z", 3, "", 0, false,
     false, false, NeedsDocument | NeedsUndoStep},
    {"EditRedo", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Восстановить"), "Ctrl+Shift+Z", 4, "", 0,
     false, false, false, NeedsDocument | NeedsRedoStep},
    {"EditClear", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Очистить область"), "", 23, "", 0, false,
     false, false, NeedsDocument},
    {"WindowFitToImage", "Window", QT_TRANSLATE_NOOP("TMainForm", "Подогнать изображение"), "", -1,
     "", 0, false, false, false, NeedsDocument},
    {"CollapseAll", "TreeView",
     QT_TRANSLATE_NOOP3("TMainForm", "Свернуть все", "colour presets: close every category"), "",
     -1, "", 0, false, false, false, NeedsNothing},
    {"ExpandAll", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Развернуть все"), "", -1, "", 0,
     false, false, false, NeedsNothing},
    {"AddBackground", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Добавить цвет фона"), "", -1, "",
     0, false, false, false, NeedsNothing},
    {"AddForeground", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Добавить цвет переднего плана"),
     "", -1, "", 0, false, false, false, NeedsNothing},
    {"NewCategory", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Новая Категория"), "", -1, "", 0,
     false, false, false, NeedsNothing},
    {"EditCategory", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Редактировать Категорию"), "", -1,
     "", 0, false, false, false, NeedsNothing},
    {"DeleteSelected", "TreeView", QT_TRANSLATE_NOOP("TMainForm", "Удалить выбранный элемент"), "",
     -1, "", 0, false, false, false, NeedsNothing},
    {"ColorReplacer", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Замена цвета"), "R", 24,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Замена цвета|Используется для изменения маркировки (CTRL+ клик, изменяет "
                       "все маркировки с тем же самым цветом)"),
     1, false, false, false, NeedsDocument},
    {"Options", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Опции"), "", 25, "", 0, false, false, false,
     NeedsNothing},
    {"TintavoHelp", "Help", QT_TRANSLATE_NOOP("TMainForm", "Помощь Tintavo"), "F1", 26, "", 0,
     false, false, false, NeedsNothing},
    {"TintavoHelpFr", "Help", QT_TRANSLATE_NOOP("TMainForm", "Помощь Tintavo (Французский язык)"),
     "", 26, "", 0, false, false, false, NeedsNothing},
    {"Hand", "Tools", QT_TRANSLATE_NOOP("TMainForm", "Рука"), "H", 28,
     QT_TRANSLATE_NOOP("TMainForm", "Инструмент Рука|Используется для прокрутки изображение"), 1,
     false, false, false, NeedsDocument},
    {"CopyStrokes", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Копировать область"), "", -1, "", 0,
     false, false, false, NeedsDocument},
    {"PasteStrokes", "Edit", QT_TRANSLATE_NOOP("TMainForm", "Вставить область"), "", -1, "", 0,
     false, false, false, NeedsDocument | NeedsClipboardPicture},
    // Without a printer the print goes to a PDF file.
    {"FilePrint", "File", QT_TRANSLATE_NOOP("TMainForm", "Печать"), "Ctrl+P", 14,
     QT_TRANSLATE_NOOP("TMainForm", "Печать|Печать выбранных изображений"), 0, false, false, false,
     NeedsDocument},
    // The before and after of the active document: checks of their own, following it.
    {"ShowColour", "View", QT_TRANSLATE_NOOP("TMainForm", "Показать цвет"), "V", 29,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Показать цвет|Окрашенный результат на месте серого изображения"),
     3, false, false, false, NeedsDocument},
    {"ShowMarks", "View", QT_TRANSLATE_NOOP("TMainForm", "Показать разметку"), "Shift+V", -1,
     QT_TRANSLATE_NOOP("TMainForm", "Показать разметку|Рисует разметку поверх изображения"), 3,
     true, false, false, NeedsDocument},
    {"CompareView", "View", QT_TRANSLATE_NOOP("TMainForm", "Сравнить до и после"), "D", 30,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Сравнить до и после|Слева от разделителя оригинал, справа результат; "
                       "O — оригинал целиком"),
     3, false, false, false, NeedsDocument},
    {"LinkView", "View", QT_TRANSLATE_NOOP("TMainForm", "Связать с исходным"), "L", 31,
     QT_TRANSLATE_NOOP("TMainForm",
                       "Связать с исходным|Масштаб и прокрутка результата и исходного "
                       "документа связаны"),
     3, false, false, false, NeedsDocument},
};

}  // namespace

// Tells whether a command with these needs can run in the given state. Each need is a bit of the
// mask and all those present must be met: EditUndo asks for NeedsDocument | NeedsUndoStep, so an
// open document with no step to undo gives false. The answer depends on the two arguments alone;
// nothing is remembered between calls, so the caller has to fill the context anew and ask again
// whenever the state changes.
bool CommandAllowed(unsigned needs, const TCommandContext& now) {
  // Pairs each need with the part of the context that meets it. A new need has to get a pair here
  // as well as its bit: a bit that no pair names is not tested, and a command asking for it would
  // be allowed in any state.
  const std::pair<unsigned, bool> bits[] = {{NeedsDocument, now.Document},
                                            {NeedsWindows, now.Windows},
                                            {NeedsClipboardPicture, now.ClipboardPicture},
                                            {NeedsUndoStep, now.UndoStep},
                                            {NeedsRedoStep, now.RedoStep}};
  // A pair passes when its bit is absent from the mask or its condition holds, so conditions a
  // command does not ask for cannot block it. For PasteStrokes with a document but no picture on
  // the clipboard, the document pair passes, the clipboard pair fails and the result is false. A
  // mask with none of these bits passes every pair and gives true.
  return std::all_of(std::begin(bits), std::end(bits),
                     [needs](const auto& bit) { return !(needs & bit.first) || bit.second; });
}

// Gives a read-only view of the whole table in the order of its rows, without copying it. The
// table has static storage, so the view and pointers to its rows stay valid while the program
// runs, and nobody has to free them.
std::span<const TCommand> CommandTable() {
  // The span takes its length from the array's type, so rows can be added or removed without a
  // count to keep in step.
  return kCommands;
}

// Looks a command up by its exact name, case included: "EditUndo" is found, "editundo" is not. The
// result points into the table itself, so it is not to be deleted, and two lookups of one name
// give the same address.
const TCommand* FindCommand(std::string_view name) {
  // The row is taken by reference because its address is returned; with a copy the pointer would
  // dangle as soon as the loop ended.
  for (const TCommand& c : kCommands)
    if (name == c.Name) return &c;
  // A name that no row has, the empty one included, ends here, so callers must check for null
  // before using the result.
  return nullptr;
}
