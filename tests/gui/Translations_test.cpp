// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The interface in each language: under English no Cyrillic letter is left in any text the
// program's windows show (commands, menus, bars, tool windows, dialogs, the standard file
// dialog, message boxes, the default presets); under Russian the program's texts are its
// Russian sources and Qt's own dialogs speak Russian too. Also the choice of the language
// at start-up (the system's locale when nothing else chooses) and in the options dialog.
#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "GuiTestUtil.h"
#include "dialogs/HelpPage.h"
#include "dialogs/about.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "dialogs/uPrintForm.h"
#include "dialogs/uPrintSetup.h"
#include "dialogs/uProjDlg.h"
#include "engine/Progress.h"
#include "platform/Translations.h"
#include "shell/CommandLine.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"

// Takes the help pages the program opens instead of a browser.
class THelpCatcher : public QObject {
  Q_OBJECT
 public:
  QStringList opened;
 public slots:
  void Open(const QUrl& url) { opened << url.toLocalFile(); }
};

namespace {

// Where a text was found, and the text.
using TFound = QList<std::pair<QString, QString>>;

QString Where(const QObject* o) {
  QString path;
  for (; o; o = o->parent())
    path.prepend(QStringLiteral("/") + (o->objectName().isEmpty()
                                            ? QString::fromLatin1(o->metaObject()->className())
                                            : o->objectName()));
  return path;
}

void Add(TFound& out, const QObject* o, const char* what, const QString& text) {
  if (!text.isEmpty()) out.append({Where(o) + QStringLiteral(" ") + QLatin1String(what), text});
}

void AddAction(TFound& out, const QAction* a) {
  Add(out, a, "text", a->text());
  Add(out, a, "iconText", a->iconText());
  Add(out, a, "toolTip", a->toolTip());
  Add(out, a, "statusTip", a->statusTip());
  Add(out, a, "whatsThis", a->whatsThis());
}

// Every text a user can meet in the window and everything below it.
TFound Walk(const QWidget* top) {
  TFound out;
  QList<const QWidget*> widgets{top};
  for (const QWidget* w : top->findChildren<QWidget*>()) widgets << w;
  for (const QWidget* w : widgets) {
    Add(out, w, "windowTitle", w->windowTitle());
    Add(out, w, "toolTip", w->toolTip());
    Add(out, w, "statusTip", w->statusTip());
    Add(out, w, "whatsThis", w->whatsThis());
    Add(out, w, "accessibleName", w->accessibleName());
    for (const QAction* a : w->actions()) AddAction(out, a);
    if (auto* l = qobject_cast<const QLabel*>(w)) Add(out, w, "text", l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) Add(out, w, "text", b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w)) Add(out, w, "title", g->title());
    if (auto* m = qobject_cast<const QMenu*>(w)) Add(out, w, "title", m->title());
    if (auto* e = qobject_cast<const QLineEdit*>(w))
      Add(out, w, "placeholder", e->placeholderText());
    // The language choice names each language in its own tongue.
    if (auto* c = qobject_cast<const QComboBox*>(w); c && c->objectName() != "cbLanguage")
      for (int i = 0; i < c->count(); ++i) Add(out, w, "item", c->itemText(i));
    if (auto* list = qobject_cast<const QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) Add(out, w, "item", list->item(i)->text());
    if (auto* tree = qobject_cast<const QTreeWidget*>(w)) {
      for (int c = 0; c < tree->columnCount(); ++c)
        Add(out, w, "header", tree->headerItem()->text(c));
      for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        Add(out, w, "item", (*it)->text(0));
        Add(out, w, "itemToolTip", (*it)->toolTip(0));
      }
    }
  }
  for (const QAction* a : top->findChildren<QAction*>()) AddAction(out, a);
  return out;
}

QStringList Cyrillic(const TFound& found) {
  static const QRegularExpression letters(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  QStringList out;
  for (const auto& [where, text] : found)
    if (text.contains(letters)) out << where + QStringLiteral(": ") + text;
  return out;
}

QStringList Texts(const TFound& found) {
  QStringList out;
  for (const auto& f : found) out << f.second;
  return out;
}

// Runs body while the next modal dialog is up; the dialog is rejected after it.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& body) {
  bool seen = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || seen) return;
    seen = true;
    body(w);
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->escapeButton()) {
      box->escapeButton()->click();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    }
  });
  timer.start();
  open();
  QVERIFY(seen);
}

}  // namespace

class TranslationsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  THelpCatcher catcher_;

  // The program's windows as start-up makes them, under the language, each dialog shown
  // once so that its layout and its texts are complete.
  TFound WalkProgram(TLanguage language, QStringList* fileDialog, QStringList* boxButtons) {
    InstallTranslations(language);
    const auto windows = CreateProgramWindows();
    TMainForm* main = windows->Main.get();
    main->CommandLineFiles.clear();
    main->show();
    if (!QTest::qWaitForWindowExposed(main)) return {};
    TMDIChild* doc = main->NewDocumentWindow(QStringLiteral("photo.png"));
    const TBitmap32 pic = TestPicture(40, 30);
    doc->LoadPicture(&pic, nullptr);
    // Each tool in turn shows its own tool options.
    for (QAction* tool :
         {main->Zoom, main->Eyedrop, main->ColorReplacer, main->Hand, main->Erase, main->Freehand})
      tool->trigger();
    TFound found = Walk(main);
    for (QWidget* w : windows->Order) {
      if (w == main) continue;
      w->show();
      QCoreApplication::processEvents();
      found += Walk(w);
      if (auto* options = qobject_cast<TfrmOptions*>(w))
        for (int page = 0; page < options->trlOptions->count(); ++page) {
          options->trlOptions->setCurrentRow(page);
          found += Walk(w);
        }
      w->hide();
    }
    for (QDialog* d :
         std::initializer_list<QDialog*>{new TPrintForm(main), new TNewProjectDlg(main),
                                         new TPrintSetupDialog(main->PrintSetup(), main)}) {
      d->show();
      QCoreApplication::processEvents();
      found += Walk(d);
      d->hide();
      delete d;
    }
    // The standard file dialog as Open shows it, and a question with Qt's own buttons.
    WhileModal([&] { main->FileOpen1->trigger(); },
               [&](QWidget* w) {
                 const TFound f = Walk(w);
                 found += f;
                 if (fileDialog) *fileDialog = Texts(f);
               });
    doc->SetModified(true);
    WhileModal([&] { main->FileClose1->trigger(); },
               [&](QWidget* w) {
                 const TFound f = Walk(w);
                 found += f;
                 if (boxButtons)
                   for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                     *boxButtons << b->text();
               });
    doc->SetModified(false);
    for (TMDIChild* c : main->Children()) c->SetModified(false);
    return found;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("TINTAVO_CONFIG_DIR", dir_->path().toLocal8Bit());
    // The C locale, whose language is the source one, whatever the caller's: what the
    // program reads of the locale's variables it reads at each call.
    qputenv("LC_ALL", "C.UTF-8");
  }
  void cleanup() {
    QDesktopServices::unsetUrlHandler("file");
    InstallTranslations(TLanguage::Russian);
  }

  void englishLeavesNoCyrillic() {
    QStringList fileDialog, buttons;
    const TFound found = WalkProgram(TLanguage::English, &fileDialog, &buttons);
    QVERIFY(found.size() > 300);
    const QStringList left = Cyrillic(found);
    QVERIFY2(left.isEmpty(), qPrintable(left.mid(0, 40).join("\n")));
    const QStringList texts = Texts(found);
    // Spot checks that the catalogue, not just its absence, gave the texts.
    for (const char* t :
         {"&File", "Colorize", "Colour Presets", "Options", "Skin", "Cancel", "Windows bitmap"})
      QVERIFY2(std::any_of(texts.begin(), texts.end(),
                           [&](const QString& s) { return s.startsWith(QLatin1String(t)); }),
               t);
    // One Russian text, two meanings: the tree's command and the window command differ.
    const auto textOf = [&](const QString& where) {
      for (const auto& [w, text] : found)
        if (w.endsWith(where)) return text;
      return QString();
    };
    QCOMPARE(textOf("/CollapseAll text"), QString("Collapse All"));
    QCOMPARE(textOf("/WindowMinimizeAll1 text"), QString("Minimize All"));
    QVERIFY2(fileDialog.contains("Look in:"), qPrintable(fileDialog.join(" | ")));
    QVERIFY(buttons.contains("&Yes") || buttons.contains("Yes"));
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir_->path())), QString("Folder"));
    QCOMPARE(QLocale().language(), QLocale::English);
    // The default presets were made in the interface's language and kept so.
    QFile colors(dir_->filePath("colors.ini"));
    if (colors.open(QIODevice::ReadOnly)) QVERIFY(!colors.readAll().contains("Кожа"));
  }

  void russianKeepsTheSourceTextsAndQtSpeaksRussian() {
    QStringList fileDialog, buttons;
    const TFound found = WalkProgram(TLanguage::Russian, &fileDialog, &buttons);
    const QStringList texts = Texts(found);
    for (const char* t :
         {"&Файл", "&Правка", "&Вид", "&Инструменты", "&Окно", "&Справка", "Окраска",
          "Используется для нанесения разметки.", "Предв. установки цвета", "Параметры",
          " Система отката ", "Кожа", "Точечный рисунок Windows (*.bmp)", "Отмена"})
      QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    // Nothing of the English catalogue crept in.
    for (const char* t : {"&File", "Colorize", "Colour Presets", "Skin"})
      QVERIFY2(!texts.contains(QLatin1String(t)), t);
    // Qt's standard dialog and buttons, in Russian.
    for (const char* t : {"Перейти к:", "&Имя файла:", "Типы файлов:", "&Открыть", "Отмена"})
      QVERIFY2(fileDialog.contains(QString::fromUtf8(t)), qPrintable(fileDialog.join(" | ")));
    QVERIFY2(
        buttons.contains(QString::fromUtf8("&Да")) && buttons.contains(QString::fromUtf8("&Нет")),
        qPrintable(buttons.join(" | ")));
    // The file list's type column and dates, which Qt's catalogue and the locale give.
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir_->path())), QString::fromUtf8("Папка"));
    QCOMPARE(QLocale().language(), QLocale::Russian);
  }

  void helpOpensThePageOfTheLanguage() {
    THelpCatcher& catcher = catcher_;
    // The help pages go through the program's opener, which the desktop's launcher serves.
    const THelpPageOpener desktop = HelpPageOpener;
    HelpPageOpener = [&catcher](const QUrl& url, const std::function<void()>&) {
      catcher.Open(url);
    };
    for (auto [language, page] : {std::pair{TLanguage::English, "/Help/index_en.html"},
                                  std::pair{TLanguage::Russian, "/Help/index.html"}}) {
      InstallTranslations(language);
      catcher.opened.clear();
      TMainForm main;
      main.TintavoHelp->trigger();
      main.TintavoHelpFr->trigger();
      QCOMPARE(catcher.opened.size(), 2);
      QVERIFY2(catcher.opened[0].endsWith(page), qPrintable(catcher.opened[0]));
      QVERIFY(catcher.opened[1].endsWith("/Help/index_fr.html"));
      // The page is one of the help pages the build puts beside the program.
      const QString source = QStringLiteral(TINTAVO_TEST_DATA "/../../resources") + page;
      QVERIFY2(QFile::exists(source), qPrintable(source));
      TAboutBox box;
      QList<QUrl> about;
      box.OpenUrl = [&](const QUrl& u) { about << u; };
      QTest::mouseClick(box.Label2, Qt::LeftButton);
      QCOMPARE(about.size(), 1);
      QVERIFY(about[0].toLocalFile().endsWith(page));
    }
    HelpPageOpener = desktop;
  }

  void startupLanguagePrecedence() {
    const QString ini = dir_->filePath("Tintavo.ini");
    auto put = [&](const QByteArray& text) { WriteBytes(ini, text); };
    struct TCase {
      const char* name;
      QStringList args;
      const char* env;  // null: unset
      QByteArray file;
      TLanguage expected;
    };
    const TCase cases[] = {
        {"nothing", {"tintavo"}, nullptr, "", TLanguage::Russian},
        {"setting", {"tintavo"}, nullptr, "[Tintavo]\nLanguage=en\n", TLanguage::English},
        {"environment over setting",
         {"tintavo"},
         "ru",
         "[Tintavo]\nLanguage=en\n",
         TLanguage::Russian},
        {"command line over all",
         {"tintavo", "--lang", "en", "a.png"},
         "ru",
         "[Tintavo]\nLanguage=ru\n",
         TLanguage::English},
        {"unknown environment falls through",
         {"tintavo"},
         "fr",
         "[Tintavo]\nLanguage=en\n",
         TLanguage::English},
        {"locale form", {"tintavo", "-lang=en_GB.UTF-8"}, nullptr, "", TLanguage::English},
        {"other section ignored",
         {"tintavo"},
         nullptr,
         "[General]\nLanguage=en\n",
         TLanguage::Russian},
        // "system" leaves it to the locale, C here.
        {"system saved", {"tintavo"}, nullptr, "[Tintavo]\nLanguage=system\n", TLanguage::Russian},
        {"system in the environment",
         {"tintavo"},
         "system",
         "[Tintavo]\nLanguage=en\n",
         TLanguage::Russian},
        {"system on the command line",
         {"tintavo", "--lang=system"},
         "en",
         "[Tintavo]\nLanguage=en\n",
         TLanguage::Russian},
    };
    for (const TCase& c : cases) {
      put(c.file);
      if (c.env)
        qputenv(kLanguageVariable, c.env);
      else
        qunsetenv(kLanguageVariable);
      QVERIFY2(StartupLanguage(c.args, ini) == c.expected, c.name);
    }
    qunsetenv(kLanguageVariable);
    // The option's value is no file to open, and only the two languages are taken.
    QCOMPARE(FilesOnCommandLine({"tintavo", "--lang", "en", "/tmp/a.png"}),
             QStringList({"/tmp/a.png"}));
    QCOMPARE(FilesOnCommandLine({"tintavo", "-lang=en", "/tmp/a.png"}),
             QStringList({"/tmp/a.png"}));
    QCOMPARE(RefuseUnknownOptions({"tintavo", "--lang", "en"}), -1);
    QCOMPARE(RefuseUnknownOptions({"tintavo", "--lang=RU", "photo.png"}), -1);
    QCOMPARE(RefuseUnknownOptions({"tintavo", "--lang", "system"}), -1);
    QCOMPARE(RefuseUnknownOptions({"tintavo", "--lang", "fr"}), 2);
    QCOMPARE(RefuseUnknownOptions({"tintavo", "--lang"}), 2);
  }

  void optionsDialogStoresTheChoiceOnlyWhenChanged() {
    const QString ini = dir_->filePath("Tintavo.ini");
    auto text = [&] {
      QFile f(ini);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
      TfrmOptions d;
      // The system's entry first, and the default; it tells what the locale gives.
      QCOMPARE(d.cbLanguage->itemData(0).toString(), QString("system"));
      QCOMPARE(d.cbLanguage->itemText(0), QString::fromUtf8("Язык системы (Русский)"));
      QCOMPARE(d.LanguageChoice(), std::string("system"));
      d.btnOKClick();
      // The default left unsaid (the section holds the slow method's weights too).
      QVERIFY(text().contains("[Tintavo]\n") && !text().contains("Language="));
      d.cbLanguage->setCurrentIndex(d.cbLanguage->findData("en"));
      d.btnOKClick();
      QVERIFY(text().contains("[Tintavo]\nSlowWeights=published\nLanguage=en\n"));
    }
    {
      TfrmOptions d;  // reads back; Cancel's reload puts back what the file holds
      QCOMPARE(d.LanguageChoice(), std::string("en"));
      d.cbLanguage->setCurrentIndex(d.cbLanguage->findData("ru"));
      d.FormCreate();
      QCOMPARE(d.LanguageChoice(), std::string("en"));
      QCOMPARE(d.cbLanguage->currentText(), QString("English"));
    }
    QVERIFY(StartupLanguage({"tintavo"}, ini) == TLanguage::English);
    {
      // Back to the system's: said so, and the next start follows the locale again.
      TfrmOptions d;
      d.cbLanguage->setCurrentIndex(0);
      d.btnOKClick();
      QVERIFY(text().contains("[Tintavo]\nSlowWeights=published\nLanguage=system\n"));
      QVERIFY(StartupLanguage({"tintavo"}, ini) == TLanguage::Russian);
      QCOMPARE(TfrmOptions().LanguageChoice(), std::string("system"));
    }
    // A file without the language shows the system's whatever this start speaks, and OK
    // keeps it unsaid.
    QVERIFY(QFile::remove(ini));
    InstallTranslations(TLanguage::English);
    TfrmOptions d;
    QCOMPARE(d.LanguageChoice(), std::string("system"));
    QCOMPARE(d.cbLanguage->currentText(), QString::fromUtf8("System language (Русский)"));
    d.btnOKClick();
    QVERIFY(!text().contains("Language="));
    d.cbLanguage->setCurrentIndex(d.cbLanguage->findData("ru"));
    d.btnOKClick();
    // After the twelve keys, the last of them in the same section.
    QVERIFY(text().endsWith("\n[Tintavo]\nSlowWeights=published\nLanguage=ru\n"));
  }

  // The program as a user starts it: only the environment and the settings file differ. The
  // locales need not be installed: the program goes by the variables' names.
  void helpFollowsTheLocaleUnlessChosen() {
    const QString ini = dir_->filePath("Tintavo.ini");
    struct TCase {
      const char* environment;  // VAR=value pairs, space-separated
      QStringList options;
      const char* saved;  // null: no settings file
      TLanguage expected;
    };
    const TCase cases[] = {
        // The locale alone.
        {"LANG=en_US.UTF-8", {}, nullptr, TLanguage::English},
        {"LANG=ru_RU.UTF-8", {}, nullptr, TLanguage::Russian},
        {"LANG=de_DE.UTF-8", {}, nullptr, TLanguage::English},
        {"", {}, nullptr, TLanguage::Russian},
        {"LANG=C", {}, nullptr, TLanguage::Russian},
        {"LANG=C.UTF-8 LANGUAGE=en", {}, nullptr, TLanguage::Russian},
        {"LANG=ru_RU.UTF-8 LC_ALL=en_GB.UTF-8", {}, nullptr, TLanguage::English},
        {"LANG=ru_RU.UTF-8 LC_MESSAGES=en_US.UTF-8", {}, nullptr, TLanguage::English},
        {"LANG=en_US.UTF-8 LANGUAGE=fr:ru", {}, nullptr, TLanguage::Russian},
        // The saved choice over the locale, unless it is the system's.
        {"LANG=en_US.UTF-8", {}, "ru", TLanguage::Russian},
        {"LANG=ru_RU.UTF-8", {}, "en", TLanguage::English},
        {"LANG=en_US.UTF-8", {}, "system", TLanguage::English},
        // The variable and the option over both.
        {"LANG=en_US.UTF-8 TINTAVO_LANG=ru", {}, "en", TLanguage::Russian},
        {"LANG=ru_RU.UTF-8 TINTAVO_LANG=ru", {"--lang", "en"}, "ru", TLanguage::English},
        {"LANG=en_US.UTF-8 TINTAVO_LANG=ru", {"--lang=system"}, "ru", TLanguage::English},
    };
    for (const TCase& c : cases) {
      QFile::remove(ini);
      if (c.saved) WriteBytes(ini, QByteArray("[Tintavo]\nLanguage=") + c.saved + "\n");
      QProcessEnvironment env;
      env.insert("PATH", qEnvironmentVariable("PATH"));
      env.insert("HOME", dir_->path());
      env.insert("TINTAVO_CONFIG_DIR", dir_->path());
      for (const QString& pair : QString::fromLatin1(c.environment).split(' ', Qt::SkipEmptyParts))
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(TINTAVO_GUI_PATH), QStringList{"--help"} + c.options);
      QVERIFY(program.waitForFinished(60000));
      const QString help = QString::fromUtf8(program.readAllStandardOutput());
      const QString why = QStringLiteral("%1 %2 saved=%3:\n%4")
                              .arg(c.environment, c.options.join(' '),
                                   QLatin1String(c.saved ? c.saved : "-"), help);
      QVERIFY2(program.exitCode() == 0, qPrintable(why));
      const bool english = help.contains("Displays the program's version.");
      const bool russian = help.contains(QString::fromUtf8("Показать версию программы."));
      QVERIFY2(english != russian, qPrintable(why));
      QVERIFY2(english == (c.expected == TLanguage::English), qPrintable(why));
      // The files' argument is named in the same language as its usage line.
      QVERIFY2(
          help.contains(english ? QStringLiteral("\n  files ") : QString::fromUtf8("\n  файлы ")),
          qPrintable(why));
    }
  }
};

QTEST_MAIN(TranslationsTest)
#include "Translations_test.moc"
