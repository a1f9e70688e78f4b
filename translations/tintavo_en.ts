<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>ColorPresets</name>
    <message>
        <location filename="../shell/MAIN_Presets.cpp" line="+32"/>
        <source>Кожа</source>
        <translation>Skin</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Губы</source>
        <translation>Lips</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Волосы</source>
        <translation>Hair</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Небо</source>
        <translation>Sky</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Листва</source>
        <translation>Foliage</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Дерево</source>
        <translation>Wood</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Вода</source>
        <translation>Water</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../shell/CommandLine.cpp" line="+24"/>
        <source>Показать версию программы.</source>
        <translation>Displays the program&apos;s version.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Язык интерфейса: ru (русский), en (английский) или system (язык системы, по умолчанию).</source>
        <translation>The interface language: ru (Russian), en (English) or system (the system&apos;s language, the default).</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Запустить отдельную копию программы, а не передавать файлы уже запущенной.</source>
        <translation>Start a separate instance rather than handing the files to the one already running.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Tintavo раскрашивает чёрно-белые фотографии по цветным штрихам.</source>
        <translation>Tintavo colorizes black-and-white photos from colour strokes.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>файлы</source>
        <translation>files</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Открываемые изображения (BMP, JPEG, PNG) и проекты (.tnv).</source>
        <translation>Pictures (BMP, JPEG, PNG) and projects (.tnv) to open.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>[файлы...]</source>
        <translation>[files...]</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <location filename="../shell/FileDialogs.cpp" line="+60"/>
        <source>Точечный рисунок Windows (*.bmp)</source>
        <translation>Windows bitmap (*.bmp)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>JPEG (*.jpg, *.jpeg)</source>
        <translation>JPEG (*.jpg, *.jpeg)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Графические сетевые (*.png)</source>
        <translation>Portable Network Graphics (*.png)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tintavo Project (*.tnv)</source>
        <translation>Tintavo Project (*.tnv)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Файлы изображений</source>
        <translation>Picture files</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <location filename="../dialogs/about.cpp" line="+52"/>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Версия %1 Beta - от 24.01. 2006</source>
        <translation>Version %1 Beta - 24.01.2006</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Справка на французском: участники проекта Tintavo</source>
        <translation>French help: the Tintavo contributors</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Перевод на русский: участники проекта Tintavo</source>
        <translation>Russian translation: the Tintavo contributors</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>© Участники проекта Tintavo. GNU GPL 3+, без гарантий.</source>
        <translation>© The Tintavo contributors. GNU GPL 3+, no warranty.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Поддержка:</source>
        <translation>Support:</translation>
    </message>
</context>
<context>
    <name>TColorDialog</name>
    <message>
        <location filename="../dialogs/uColorForm.cpp" line="+45"/>
        <source>Палитра цветов</source>
        <translation>Colour Palette</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Цветовое кольцо</source>
        <translation>Colour ring</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Кольцо выбирает тон, квадрат внутри него насыщенность и яркость</source>
        <translation>The ring picks the hue, the square inside it the saturation and lightness</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Красный</source>
        <translation>Red</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Зеленый</source>
        <translation>Green</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Синий</source>
        <translation>Blue</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Составляющая цвета, от 0 до 255</source>
        <translation>Colour component, 0 to 255</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Текущий:</source>
        <translation>Current:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Предыдущий:</source>
        <translation>Previous:</translation>
    </message>
</context>
<context>
    <name>TLivePreview</name>
    <message>
        <location filename="../shell/LivePreview.cpp" line="+61"/>
        <location line="+10"/>
        <location filename="../shell/MAIN_Preview.cpp" line="+47"/>
        <source>Предпросмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Двойной щелчок: окраска в полном размере</source>
        <translation>Double-click: colorize at full size</translation>
    </message>
    <message>
        <location line="+239"/>
        <source>Нет документа</source>
        <translation>No document</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Расчёт…</source>
        <translation>Computing…</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 × %2, %3 мс</source>
        <translation>%1 × %2, %3 ms</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Медленный метод: %1</source>
        <translation>Slow method: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Быстрый метод: %1</source>
        <translation>Fast method: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>; медленный считается…</source>
        <translation>; slow method computing…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; медленный — после штриха</source>
        <translation>; slow method after the stroke</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>; медленный не удался</source>
        <translation>; slow method failed</translation>
    </message>
</context>
<context>
    <name>TMDIChild</name>
    <message>
        <location filename="../document/CHILDWIN.cpp" line="+47"/>
        <source>Изображение</source>
        <translation>Picture</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Изображение документа с разметкой: с ним работает выбранный инструмент</source>
        <translation>The document&apos;s picture with its marks, on which the chosen tool works</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <location filename="../shell/Commands.cpp" line="+16"/>
        <source>Новый</source>
        <translation>New</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Новый|Создает новый файл</source>
        <translation>New|Creates a new file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Открыть</source>
        <translation>Open...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Открыть|Открывает файл</source>
        <translation>Open|Opens a file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Закрыть|Закрывает текущий файл</source>
        <translation>Close|Closes the current file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Сохранить|Сохраняет текущий файл</source>
        <translation>Save|Saves the current file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Сохранить как...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Сохранить как|Сохраняет текущий файл под другим  именем</source>
        <translation>Save As|Saves the current file under another name</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Выход|Выход из приложения (программы)</source>
        <translation>Exit|Quits the program</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Вырезать</source>
        <translation>Cut</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Вырезать|Вырезает выбранное и помещает его в Буфер обмена</source>
        <translation>Cut|Cuts the selection and puts it on the clipboard</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>Каскадом</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>Сверху вниз</source>
        <translation>Tile Horizontally</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>Слева направо</source>
        <translation>Tile Vertically</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>Свернуть все</source>
        <translation>Minimize All</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>Упорядочить все</source>
        <translation>Arrange All</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>О программе|На экран выводится информация о версии программы и авторских правах.</source>
        <translation>About|Shows the program&apos;s version and copyright</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Кисть</source>
        <translation>Brush</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Кисть|Используется для нанесения разметки.</source>
        <translation>Brush|Paints colour marks.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../shell/MAIN.cpp" line="+359"/>
        <source>Масштаб</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Масштабl|Изменяет масштаб изображения</source>
        <translation>Zoom|Changes the magnification of the picture</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Окраска</source>
        <translation>Colorize</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Окрашивание|Используйте для процесса  окрашивания  после нанесения маркировок</source>
        <translation>Colorize|Colorizes the picture once the marks are painted</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ластик</source>
        <translation>Eraser</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ластик|Используется для удаления маркировки</source>
        <translation>Eraser|Removes marks</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../shell/MAIN.cpp" line="-8"/>
        <source>Пипетка</source>
        <translation>Eyedropper</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Пипетка|Используется для выбора цвета переднего плана и цвета фона</source>
        <translation>Eyedropper|Picks the foreground and the background colour</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Импорт разметки</source>
        <translation>Import Marks...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Круг</source>
        <translation>Circle</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Круг | Кисть круглой формы</source>
        <translation>Circle | A round brush</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Квадрат</source>
        <translation>Square</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Квадрат | Кисть, имеющая форму квадрата</source>
        <translation>Square | A square brush</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Вставить</source>
        <translation>Paste</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Вставить|Вставляется содержимое из буфера обмена</source>
        <translation>Paste|Pastes the clipboard&apos;s content</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Копировать | Копирует выбранные изображения в буфер обмена</source>
        <translation>Copy | Copies the chosen picture to the clipboard</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Вернуть</source>
        <translation>Undo</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Восстановить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Очистить область</source>
        <translation>Clear Marks</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Подогнать изображение</source>
        <translation>Fit to Picture</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Свернуть все</source>
        <comment>colour presets: close every category</comment>
        <translation>Collapse All</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Развернуть все</source>
        <translation>Expand All</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Добавить цвет фона</source>
        <translation>Add Background Colour</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Добавить цвет переднего плана</source>
        <translation>Add Foreground Colour</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Новая Категория</source>
        <translation>New Category</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Редактировать Категорию</source>
        <translation>Edit Category</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Удалить выбранный элемент</source>
        <translation>Delete Selected Item</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../shell/MAIN.cpp" line="+22"/>
        <source>Замена цвета</source>
        <translation>Colour Replacer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Замена цвета|Используется для изменения маркировки (CTRL+ клик, изменяет все маркировки с тем же самым цветом)</source>
        <translation>Colour Replacer|Recolours a mark (CTRL+click recolours every mark of the same colour)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Опции</source>
        <translation>Options...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Помощь Tintavo</source>
        <translation>Tintavo Help</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Помощь Tintavo (Французский язык)</source>
        <translation>Tintavo Help (French)</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../shell/MAIN.cpp" line="+2"/>
        <source>Рука</source>
        <translation>Hand</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Инструмент Рука|Используется для прокрутки изображение</source>
        <translation>Hand Tool|Scrolls the picture</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Копировать область</source>
        <translation>Copy Marks</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Вставить область</source>
        <translation>Paste Marks</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Печать|Печать выбранных изображений</source>
        <translation>Print|Prints the chosen picture</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Показать цвет</source>
        <translation>Show Colour</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Показать цвет|Окрашенный результат на месте серого изображения</source>
        <translation>Show Colour|The colorized result in place of the grey picture</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Показать разметку</source>
        <translation>Show Marks</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Показать разметку|Рисует разметку поверх изображения</source>
        <translation>Show Marks|Draws the marks over the picture</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Сравнить до и после</source>
        <translation>Compare Before and After</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Сравнить до и после|Слева от разделителя оригинал, справа результат; O — оригинал целиком</source>
        <translation>Compare Before and After|The original left of the divider, the result right of it; O shows the whole original</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Связать с исходным</source>
        <translation>Link to Original</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Связать с исходным|Масштаб и прокрутка результата и исходного документа связаны</source>
        <translation>Link to Original|The result and its original document zoom and scroll together</translation>
    </message>
    <message>
        <location filename="../shell/MAIN.cpp" line="-181"/>
        <source>Главное меню</source>
        <translation>Main Menu</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Другие меню</source>
        <translation>More menus</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Меню, которым не хватило места</source>
        <translation>The menus there is no room for</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Файловые команды</source>
        <translation>File commands</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Открыть снова</source>
        <translation>Reopen</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&amp;Правка</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+20"/>
        <source>Команды редактирования</source>
        <translation>Editing commands</translation>
    </message>
    <message>
        <location line="-11"/>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Панель инструментов</source>
        <translation>Toolbars</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Строка состояния</source>
        <translation>Status Bar</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Инструменты</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Окно</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Управление окнами</source>
        <translation>Window management</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Разделы помощи</source>
        <translation>Help topics</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Другие кнопки</source>
        <translation>More buttons</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Кнопки панели, которым не хватило места</source>
        <translation>The bar&apos;s buttons there is no room for</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+139"/>
        <source>Файл / Правка / Окно</source>
        <translation>File / Edit / Window</translation>
    </message>
    <message>
        <location line="-130"/>
        <location line="+131"/>
        <source>Инструменты</source>
        <translation>Tools</translation>
    </message>
    <message>
        <location line="-119"/>
        <location line="+120"/>
        <source>Опции инструмента</source>
        <translation>Tool Options</translation>
    </message>
    <message>
        <location line="-104"/>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Размер кисти </source>
        <translation>Brush size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source> Устанавка  размера  кисти</source>
        <translation>Sets the brush size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Размер кисти</source>
        <translation>Brush size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Размер кисти в точках; клавиши [ и ] меняют его</source>
        <translation>The brush size in pixels; the [ and ] keys change it</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Форма</source>
        <translation>Shape</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Масштаб активного документа</source>
        <translation>The zoom of the active document</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+25"/>
        <location filename="../shell/MAIN_Palette.cpp" line="+239"/>
        <source>Палитра цветов</source>
        <translation>Colour Palette</translation>
    </message>
    <message>
        <location line="-19"/>
        <location line="+20"/>
        <source>Предв. установки цвета</source>
        <translation>Colour Presets</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Сохранить все</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location filename="../shell/MAIN_Palette.cpp" line="-110"/>
        <source>Цветовая карта</source>
        <translation>Colour chart</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Левая кнопка выбирает цвет переднего плана, правая - цвет фона</source>
        <translation>The left button picks the foreground colour, the right button the background colour</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Палитра цветов RGB </source>
        <translation>RGB colour palette</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Красный/Зеленый/Синий цвет</source>
        <translation>Red/Green/Blue colour</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Палитра цветов HS </source>
        <translation>HS colour palette</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Тон/Насыщенность</source>
        <translation>Hue/Saturation</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Палитра RGB</source>
        <translation>RGB palette</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Палитра HS</source>
        <translation>HS palette</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Поменять цвета местами</source>
        <translation>Swap colours</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Меняет местами цвет переднего плана и цвет фона</source>
        <translation>Swaps the foreground and background colours</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Цвет переднего плана</source>
        <translation>Foreground colour</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Цвет фона</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Щелчок открывает палитру цветов</source>
        <translation>A click opens the colour palette</translation>
    </message>
    <message>
        <location filename="../shell/MAIN_Presets.cpp" line="+75"/>
        <source>Предустановки цвета</source>
        <translation>Colour presets</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Цвета по категориям; Enter делает выбранный цвет цветом переднего плана</source>
        <translation>Colours by category; Enter makes the chosen colour the foreground colour</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Исходный файл сохранён без изменений как %1.</source>
        <translation>The original file is kept unchanged as %1.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Файл останется как есть: изменения предустановок цвета в этом сеансе не будут записаны.</source>
        <translation>The file stays as it is: changes to the colour presets in this session will not be written.</translation>
    </message>
    <message>
        <location line="+227"/>
        <source>All colors in &quot;%1&quot; will be deleted, continue?</source>
        <translation>All colors in &quot;%1&quot; will be deleted, continue?</translation>
    </message>
    <message>
        <location filename="../shell/MAIN_Recovery.cpp" line="+176"/>
        <source>Прошлый сеанс работы программы прервался, и изменения этих документов не были сохранены:</source>
        <translation>The program&apos;s last session was cut short, and the changes to these documents were not saved:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Восстановить их?</source>
        <translation>Restore them?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Восстановить все</source>
        <translation>Restore all</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Удалить их</source>
        <translation>Discard them</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Не удалось восстановить:</source>
        <translation>Could not restore:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Копии документов, чьи файлы сейчас не дают снимка, остаются до следующего запуска.</source>
        <translation>The copies of documents whose files cannot give their picture now are kept for the next start.</translation>
    </message>
    <message>
        <location filename="../shell/MAIN_ColourView.cpp" line="+18"/>
        <source>Цвет в окне: по уменьшенной копии; точный расчёт не удался</source>
        <translation>Colour in the view: from the reduced copy; the exact run failed</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Цвет в окне: точный результат, %1 мс</source>
        <translation>Colour in the view: the exact result, %1 ms</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Цвет в окне: по уменьшенной копии</source>
        <translation>Colour in the view: from the reduced copy</translation>
    </message>
</context>
<context>
    <name>TNameDialog</name>
    <message>
        <location filename="../dialogs/uNameDialog.cpp" line="+13"/>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Новое имя</source>
        <translation>The new name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Имя:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TNewProjectDlg</name>
    <message>
        <location filename="../dialogs/uProjDlg.cpp" line="+16"/>
        <source>Новый проект</source>
        <translation>New Project</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Файл фотографии, которую нужно окрасить</source>
        <translation>The file of the photo to colorize</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Файл с цветной разметкой, если он есть</source>
        <translation>A file with colour marks, if there is one</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Выбрать исходное изображение</source>
        <translation>Choose the source picture</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Выбрать файл разметки</source>
        <translation>Choose the marks file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Открывает окно выбора файла</source>
        <translation>Opens a file chooser</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Исходное изображение</source>
        <translation>&amp;Source picture</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Формат (дополнительно)</source>
        <translation>&amp;Marks (optional)</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Все изображения</source>
        <translation>All pictures</translation>
    </message>
</context>
<context>
    <name>TPrintForm</name>
    <message>
        <location filename="../dialogs/uPrintForm.cpp" line="+73"/>
        <source>Вывод на печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <location line="+4"/>
        <source> Предварительный просмотр </source>
        <translation> Preview </translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <location line="-26"/>
        <source>&amp;Масштаб:</source>
        <translation>&amp;Scale:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Размер изображения на листе, в процентах</source>
        <translation>The picture&apos;s size on the sheet, in per cent</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Число копий</source>
        <translation>The number of copies</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Копий</source>
        <translation>&amp;Copies</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Установка</source>
        <translation>Se&amp;tup</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Печать в файл PDF</source>
        <translation>Print to a PDF File</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Документ PDF (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Без имени</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>There is no picture to print.</source>
        <translation>There is no picture to print.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The printer &quot;%1&quot; is not available.</source>
        <translation>The printer &quot;%1&quot; is not available.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Cannot start printing on &quot;%1&quot;.</source>
        <translation>Cannot start printing on &quot;%1&quot;.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Printing on &quot;%1&quot; did not finish.</source>
        <translation>Printing on &quot;%1&quot; did not finish.</translation>
    </message>
</context>
<context>
    <name>TPrintSetupDialog</name>
    <message>
        <location filename="../dialogs/uPrintSetup.cpp" line="+81"/>
        <source>Установка печати</source>
        <translation>Print Setup</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Файл PDF</source>
        <translation>PDF file</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Ориентация</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Принтер или файл PDF, куда идёт печать</source>
        <translation>The printer, or the PDF file, to print to</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Принтер:</source>
        <translation>&amp;Printer:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Размер бумаги</source>
        <translation>The paper size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Бумага:</source>
        <translation>P&amp;aper:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Книжная</source>
        <translation>P&amp;ortrait</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Альбомная</source>
        <translation>&amp;Landscape</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>Принтер «%1» недоступен.</source>
        <translation>The printer “%1” is not available.</translation>
    </message>
</context>
<context>
    <name>TUpDown</name>
    <message>
        <location filename="../platform/UpDown.cpp" line="+22"/>
        <source>Больше</source>
        <translation>Increase</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Увеличивает число на единицу</source>
        <translation>Increases the number by one</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Меньше</source>
        <translation>Decrease</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Уменьшает число на единицу</source>
        <translation>Decreases the number by one</translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <location filename="../dialogs/uOptions.cpp" line="+132"/>
        <source>Параметры</source>
        <translation>Options</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Разделы параметров</source>
        <translation>Option pages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Выбирает страницу параметров, показанную справа</source>
        <translation>Chooses the page of options shown on the right</translation>
    </message>
    <message>
        <location line="+16"/>
        <source> Палитра цветов </source>
        <translation> Colour Palette </translation>
    </message>
    <message>
        <location line="+9"/>
        <source> Система отката </source>
        <translation> Undo </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Мб</source>
        <translation>MB</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Язык системы (%1)</source>
        <translation>System language (%1)</translation>
    </message>
    <message>
        <location line="-3"/>
        <location line="+10"/>
        <source>Вступает в силу при следующем запуске.</source>
        <translation>Takes effect at the next start.</translation>
    </message>
    <message>
        <location line="-36"/>
        <source>Палитра HS (&amp;Тон, Насыщенность)</source>
        <translation>&amp;HS palette (Hue, Saturation)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Палитра RGB (&amp;Красный, Зеленый, Синий)</source>
        <translation>&amp;RGB palette (Red, Green, Blue)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Наибольший объём памяти для отката, в мегабайтах</source>
        <translation>The most memory undo may take, in megabytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Использовать с&amp;жатие</source>
        <translation>Use &amp;compression</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Использование памяти: </source>
        <translation>&amp;Memory use: </translation>
    </message>
    <message>
        <location line="+8"/>
        <source> &amp;Язык интерфейса </source>
        <translation> Interface &amp;Language </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Язык интерфейса</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <location line="+35"/>
        <source> Загрузка / Сохранение </source>
        <translation> Load / Save </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Подтверждать закрытие несохраненных изображений</source>
        <translation>Confirm closing &amp;unsaved pictures</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Сколько файлов предлагает меню «Открыть снова»</source>
        <translation>How many files the Reopen menu offers</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Очистить</source>
        <translation>Cl&amp;ear</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Очищает список недавних файлов</source>
        <translation>Empties the list of recent files</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Качество сохраняемых файлов JPEG, от 1 до 100</source>
        <translation>The quality of the JPEG files saved, 1 to 100</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;Запоминать последние </source>
        <translation>Remember the las&amp;t </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Ка&amp;чество JPEG: </source>
        <translation>&amp;JPEG quality: </translation>
    </message>
    <message>
        <location line="+21"/>
        <source>&amp;Быстро</source>
        <translation>&amp;Fast</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Коэффициент смешивания цветов быстрого метода</source>
        <translation>The colour blend factor of the fast method</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Интенсивность цветов быстрого метода</source>
        <translation>The colour intensity of the fast method</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Фильтр</source>
        <translation>F&amp;ilter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Подавляет шум в результате быстрого метода</source>
        <translation>Removes noise from the fast method&apos;s result</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Мед&amp;ленно</source>
        <translation>&amp;Slow</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Размер блока медленного метода</source>
        <translation>The block size of the slow method</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>как в статье</source>
        <translation>as in the paper</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>как в коде авторов (точнее)</source>
        <translation>as in the authors&apos; code (more accurate)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Коэфф.с&amp;мешиваниия: </source>
        <translation>&amp;Blend factor: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>И&amp;нтенсивность: </source>
        <translation>I&amp;ntensity: </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&amp;Размер блока: </source>
        <translation>Bloc&amp;k size: </translation>
    </message>
    <message>
        <location line="-66"/>
        <source>Низкое</source>
        <translation>Low</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Высокое</source>
        <translation>High</translation>
    </message>
    <message>
        <location line="+14"/>
        <source> Метод окраски </source>
        <translation> Colorization Method </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Быстрая окраска занимает меньше времени, чем медленная, но иногда может приводить к неточным результатам.</source>
        <translation>The fast method takes less time than the slow one but may give less accurate results.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Дает более точный результат за счет времени обработки, но требует более тщательной  разметки.</source>
        <translation>Gives a more accurate result at the cost of processing time, but needs more careful marking.</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Веса соседей: </source>
        <translation>Neighbour weights: </translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>TfrmProgress</name>
    <message>
        <location filename="../engine/Progress.cpp" line="+47"/>
        <source>Окрашивание...</source>
        <translation>Colorizing...</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Ход окрашивания</source>
        <translation>Colorization progress</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
