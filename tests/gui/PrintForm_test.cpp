// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestUtil.h"
#include "dialogs/uPrintForm.h"
#include "dialogs/uPrintSetup.h"

namespace {

// A 600 dpi sheet as the printer would report it, upright and turned.
constexpr TPrinterMetrics Portrait{600, 600, 4960, 7016, 4760, 6814, false};
// The same sheet with the page size 4960 × 7016 and the printable size 4760 × 6814 each turned
// round.
constexpr TPrinterMetrics Landscape{600, 600, 7016, 4960, 6814, 4760, true};

// Searches the PATH; an empty result means the tool is not installed.
QString Tool(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The standard output of a poppler tool; empty when it failed.
QString RunTool(const char* name, const QStringList& args) {
  QProcess p;
  p.start(Tool(name), args);
  // Waits at most 30 seconds. Tools that write files instead of text also give an empty string, so
  // their callers check the files.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
  const QString info = RunTool("pdfinfo", {pdf});
  // A line such as "Pages:   3" gives 3. Without a match the result is -1, which equals no
  // expected page count, so a failed tool cannot pass as a printed file.
  const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Printers as a test wants them, whatever the machine has: each queue "prints" into a PDF
// file of its name in `folder`, and a queue not listed is not there.
TPrinterSource FakePrinters(const QStringList& names, const QString& defaultName,
                            const QString& folder) {
  TPrinterSource s;
  s.Names = [names] { return names; };
  s.DefaultName = [defaultName] { return defaultName; };
  s.Select = [names, folder](QPrinter& printer, const QString& name) {
    if (!names.contains(name)) return false;
    printer.setOutputFileName(QDir(folder).filePath(name + QStringLiteral(".pdf")));
    return true;
  };
  s.PageSizes = [](const QString& name) {
    return name == QStringLiteral("Office")
               ? QList<QPageSize>{QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)}
               : QList<QPageSize>{};
  };
  return s;
}

QStringList Entries(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

QImage PreviewShot(TPrintForm& form) {
  // RGB32 makes the pixels opaque, so they compare directly with qRgb values.
  return form.pbxPreview->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class PrintFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Shared by the tests and constant; a test that needs a changed picture makes its own copy.
  const TBitmap32 picture_ = TestPicture(64, 48);

  // A form over the picture whose metrics come from `metrics` (a real printer's without it).
  // Prints into `pdf` when the set-up is a PDF file.
  std::unique_ptr<TPrintForm> Form(const TPrinterMetrics* metrics = nullptr,
                                   const QString& pdf = QString()) {
    auto form = std::make_unique<TPrintForm>();
    if (metrics) form->MetricsSource = [m = *metrics](const QPrinter&) { return m; };
    // No test may wait on a real dialog unless it answers it.
    form->SetupDialog = [](TPrintSetup&, QWidget*) { return false; };
    form->AskPdfName = [pdf](QWidget*, const QString&) { return pdf; };
    form->SetPicture(picture_, QStringLiteral("coffee.png"));
    return form;
  }
  // The machine's printers replaced by these for the rest of the test.
  void UsePrinters(const QStringList& names, const QString& defaultName = QString()) {
    Printers() = FakePrinters(names, defaultName, dir_->path());
  }
  // Prints through the button; true when the dialog closed with OK.
  static bool ClickPrint(TPrintForm& form) {
    form.show();
    form.btnPrint->click();
    return form.result() == QDialog::Accepted;
  }
  // The page of a printed PDF, rendered at `dpi`.
  QImage RenderPage(const QString& pdf, int dpi) {
    const QString stem = dir_->filePath("page");
    RunTool("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, stem});
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // No printer unless a test puts some there: the tests run alike on every machine.
    UsePrinters({});
  }
  void cleanupTestCase() { Printers() = SystemPrinters(); }

  void theSystemsQueuesAreTheSource() {
    // Whatever the machine has: no queue gives a PDF file, a queue is chosen when there is one.
    Printers() = SystemPrinters();
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    QCOMPARE(Printers().Names(), queues);
    TPrintSetup setup;
    QCOMPARE(setup.ToPdf(), queues.isEmpty());
    if (queues.isEmpty()) {
      QCOMPARE(setup.Printer().outputFormat(), QPrinter::PdfFormat);
    } else {
      QVERIFY(queues.contains(setup.Queue()));
      QCOMPARE(setup.Printer().printerName(), setup.Queue());
      const QString def = QPrinterInfo::defaultPrinterName();
      if (!def.isEmpty()) QCOMPARE(setup.Queue(), def);
    }
    const QString queue = setup.Queue();
    QVERIFY(!setup.SetQueue(QStringLiteral("no such queue \u00a7 here")));
    QCOMPARE(setup.Queue(), queue);
    QCOMPARE(setup.Printer().outputFormat(),
             queue.isEmpty() ? QPrinter::PdfFormat : QPrinter::NativeFormat);
    QVERIFY(setup.SetQueue(QString()));
    QCOMPARE(setup.Printer().outputFormat(), QPrinter::PdfFormat);
    // Back to the queue after a print into a PDF file: its jobs go to the queue, not the file.
    setup.Printer().setOutputFileName(dir_->filePath("earlier.pdf"));
    if (!queue.isEmpty()) {
      QVERIFY(setup.SetQueue(queue));
      QCOMPARE(setup.Printer().outputFormat(), QPrinter::NativeFormat);
      QCOMPARE(setup.Printer().outputFileName(), QString());
      QCOMPARE(setup.Printer().printerName(), queue);
    }
  }

  void theFirstTargetIsTheDefaultQueueElseTheFirstElseAPdf() {
    const struct {
      QStringList names;
      const char* def;
      const char* queue;
    } cases[] = {{{}, "", ""},
                 {{}, "Gone", ""},
                 {{"Office", "Lab"}, "Lab", "Lab"},
                 {{"Office", "Lab"}, "", "Office"},
                 {{"Office", "Lab"}, "Gone", "Office"}};
    for (const auto& c : cases) {
      UsePrinters(c.names, QString::fromUtf8(c.def));
      TPrintSetup setup;
      QCOMPARE(setup.Queue(), QString::fromUtf8(c.queue));
      QCOMPARE(setup.ToPdf(), *c.queue == 0);
    }
  }

  void startsAtHalfAndTheSliderMovesThePicture() {
    auto form = Form(&Portrait);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->windowTitle(), QStringLiteral("Вывод на печать"));
    QCOMPARE(form->tbScale->minimum(), 1);
    QCOMPARE(form->tbScale->maximum(), 100);
    QCOMPARE(form->tbScale->tickInterval(), 5);
    QCOMPARE(form->tbScale->value(), 50);
    QCOMPARE(form->lblScale->text(), QStringLiteral("50%"));
    QCOMPARE(form->PrintScale(), 0.5);
    QCOMPARE(form->edtCopies->text(), QStringLiteral("1"));
    QVERIFY(form->btnPrint->isDefault());
    QCOMPARE(form->pbxPreview->size(), QSize(192, 192));
    QCOMPARE(form->pbxPreview->parentWidget(), form->grpPreview);
    for (auto [button, text] : {std::pair{form->btnPrint, "Печать"},
                                {form->btnSetup, "&Установка"},
                                {form->btnCancel, "Отмена"}})
      QCOMPARE(button->text(), QString::fromUtf8(text));

    // The sheet 136 × 192 with its outline, the picture 65 × 49 at (36, 72), button face
    // beside the sheet.
    const QRgb face = form->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    QImage shot = PreviewShot(*form);
    QCOMPARE(shot.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(135, 191), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(100, 0), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(100, 1), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(136, 100), face);
    QCOMPARE(shot.pixel(191, 0), face);
    QCOMPARE(shot.pixel(10, 10), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(35, 100), qRgb(255, 255, 255));
    QVERIFY(shot.pixel(36, 72) != qRgb(255, 255, 255));
    QVERIFY(shot.pixel(100, 120) != qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(101, 100), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(60, 121), qRgb(255, 255, 255));

    // 100 %: the picture spans the printable width's share of the sheet.
    form->tbScale->setValue(100);
    QCOMPARE(form->lblScale->text(), QStringLiteral("100%"));
    QCOMPARE(form->PrintScale(), 1.0);
    QCOMPARE(form->LayoutPrint(), (TRect{0, 1622, 4760, 5192}));
    const TRect pic = form->LayoutPreview(192).Picture;
    QCOMPARE(pic, (TRect{2, 47, 133, 145}));
    shot = PreviewShot(*form);
    QVERIFY(shot.pixel(10, 60) != qRgb(255, 255, 255));
    QVERIFY(shot.pixel(132, 144) != qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(133, 100), qRgb(255, 255, 255));

    form->tbScale->setValue(1);
    QCOMPARE(form->lblScale->text(), QStringLiteral("1%"));
    QCOMPARE(form->LayoutPreview(192).Picture.Width(), 1);
  }

  void setupRereadsTheMetrics() {
    int reads = 0, dialogs = 0;
    QWidget* dialogParent = nullptr;
    auto form = Form();
    form->MetricsSource = [&](const QPrinter&) { return ++reads > 1 ? Landscape : Portrait; };
    form->SetupDialog = [&](TPrintSetup&, QWidget* parent) {
      ++dialogs;
      dialogParent = parent;
      return false;  // cancelled: the metrics are read all the same
    };
    form->ReadPrinterMetrics();
    form->show();
    QCOMPARE(form->LayoutPreview(192).Page, (TRect{0, 0, 136, 192}));
    const QRgb face = form->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    QCOMPARE(PreviewShot(*form).pixel(180, 10), face);
    form->btnSetup->click();
    QCOMPARE(dialogs, 1);
    QCOMPARE(dialogParent, form.get());
    QCOMPARE(reads, 2);
    QCOMPARE(form->Metrics(), Landscape);
    QCOMPARE(form->LayoutPreview(192).Page, (TRect{0, 0, 192, 136}));
    QCOMPARE(PreviewShot(*form).pixel(180, 10), qRgb(255, 255, 255));
    QCOMPARE(PreviewShot(*form).pixel(100, 150), face);
    QVERIFY(form->isVisible());  // setting up does not close the dialog
  }

  void setupOpensThePageSetupDialog() {
    // Without a printer and with two: the dialog lists the targets, offers paper and
    // orientation (no copies, no printing) and puts what was chosen into the set-up.
    const struct {
      QStringList names;
      const char* def;
      const char* current;  // the entry chosen when the dialog opens
      const char* choose;   // the entry chosen in it ("" for the PDF file)
      QPageSize::PageSizeId paper;
      QList<QPageSize::PageSizeId> papers;  // what the chosen entry offers, the first few
    } cases[] = {
        {{}, "", "Файл PDF", "", QPageSize::A5, {QPageSize::A3, QPageSize::A4, QPageSize::A5}},
        {{"Office", "Lab"},
         "Lab",
         "Lab",
         "Office",
         QPageSize::Letter,
         {QPageSize::A4, QPageSize::Letter}},
        {{"Office", "Lab"},
         "Lab",
         "Lab",
         "",
         QPageSize::Legal,
         {QPageSize::A3, QPageSize::A4, QPageSize::A5}},
    };
    for (const auto& c : cases) {
      UsePrinters(c.names, QString::fromUtf8(c.def));
      for (bool confirm : {false, true}) {
        auto form = Form();
        form->SetupDialog = TPrintForm::RunSetupDialog;
        const QString before = form->Setup().Queue();
        const QPageSize beforePaper = form->Printer().pageLayout().pageSize();
        form->show();
        bool seen = false;
        TModalAnswerer answer([&](QWidget* w) {
          auto* d = qobject_cast<TPrintSetupDialog*>(w);
          if (!d) {
            if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
            return;
          }
          seen = true;
          // The checks may stop early; the dialog closes whatever they found.
          [&] {
            QStringList targets = c.names;
            targets << QStringLiteral("Файл PDF");
            QCOMPARE(Entries(d->cbPrinter), targets);
            QCOMPARE(d->cbPrinter->currentText(), QString::fromUtf8(c.current));
            QCOMPARE(d->btnOK->text(), QStringLiteral("ОК"));
            QVERIFY(d->findChildren<QSpinBox*>().isEmpty());
            QVERIFY(d->rbPortrait->isChecked());
            d->cbPrinter->setCurrentIndex(d->cbPrinter->findData(QString::fromUtf8(c.choose)));
            QStringList papers;
            for (QPageSize::PageSizeId id : c.papers) papers << QPageSize(id).name();
            QCOMPARE(Entries(d->cbPaper).mid(0, papers.size()), papers);
            d->cbPaper->setCurrentText(QPageSize(c.paper).name());
            d->rbLandscape->setChecked(true);
          }();
          if (confirm)
            d->btnOK->click();
          else
            d->btnCancel->click();
        });
        form->btnSetup->click();
        QVERIFY(seen);
        QVERIFY(form->isVisible());
        const QPageLayout layout = form->Printer().pageLayout();
        if (confirm) {
          QCOMPARE(form->Setup().Queue(), QString::fromUtf8(c.choose));
          QCOMPARE(layout.pageSize().id(), c.paper);
          QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        } else {
          QCOMPARE(form->Setup().Queue(), before);
          QVERIFY(layout.pageSize().isEquivalentTo(beforePaper));
          QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        }
        // Confirmed or not, the preview shows the printer as it now is.
        QCOMPARE(form->Metrics(), TPrintForm::QPrinterMetrics(form->Printer()));
        QCOMPARE(form->Metrics().Landscape, confirm);
      }
    }
  }

  void aQueueThatWentAwayIsReportedInTheSetup() {
    UsePrinters({"Office", "Lab"}, "Lab");
    TPrintSetup setup;
    TPrintSetupDialog dialog(setup);
    // The queue goes between the dialog's opening and its confirmation.
    UsePrinters({"Lab"}, "Lab");
    dialog.cbPrinter->setCurrentIndex(dialog.cbPrinter->findData(QStringLiteral("Office")));
    QString text;
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    dialog.show();
    dialog.btnOK->click();
    QCOMPARE(text, QStringLiteral("Принтер «Office» недоступен."));
    QVERIFY(dialog.isVisible());
    QCOMPARE(setup.Queue(), QStringLiteral("Lab"));
  }

  void printsThePictureIntoAPdfAtTheComputedRectangle() {
    for (const char* tool : {"pdfinfo", "pdfimages", "pdftoppm"})
      QVERIFY2(!Tool(tool).isEmpty(), "poppler-utils is needed (scripts/deps.sh installs it)");
    // A transparent pixel prints with its colour: the picture goes out opaque.
    TBitmap32 picture = picture_;
    picture.SetPixel(5, 7, picture.Pixel(5, 7) & 0x00FFFFFFu);
    const QString pdf = dir_->filePath("out.pdf");
    auto form = Form(nullptr, pdf);
    form->SetPicture(picture, QStringLiteral("coffee.png"));
    form->tbScale->setValue(40);
    form->edtCopies->setText(QStringLiteral("два"));  // letters: one copy
    QVERIFY(ClickPrint(*form));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(PdfPages(pdf), 1);
    QVERIFY(RunTool("pdfinfo", {pdf}).contains(QStringLiteral("coffee.png")));

    // The one image is the picture, pixel for pixel.
    const QString list = RunTool("pdfimages", {"-list", pdf});
    QCOMPARE(list.count(QRegularExpression("\\n\\s+1\\s+0\\s+image\\s+64\\s+48\\s")), 1);
    RunTool("pdfimages", {"-png", pdf, dir_->filePath("img")});
    const QImage image =
        QImage(dir_->filePath("img-000.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(64, 48));
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        QCOMPARE(image.pixel(x, y) & 0xFFFFFFu, picture.Pixel(x, y) & 0xFFFFFFu);

    // On the page it covers the print rectangle, offset by the printable area's corner.
    const int dpi = 100;
    const QImage page = RenderPage(pdf, dpi);
    QVERIFY(!page.isNull());
    QRect inked;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 250) inked |= QRect(x, y, 1, 1);
    const QRectF area = form->Printer().pageRect(QPrinter::DevicePixel);
    const TRect r = form->LayoutPrint();
    const double k = double(dpi) / form->Metrics().DpiX;
    const QRectF want((area.left() + r.Left) * k, (area.top() + r.Top) * k, r.Width() * k,
                      r.Height() * k);
    QVERIFY2(std::abs(inked.left() - want.left()) <= 1 && std::abs(inked.top() - want.top()) <= 1 &&
                 std::abs(inked.right() + 1 - want.right()) <= 1 &&
                 std::abs(inked.bottom() + 1 - want.bottom()) <= 1,
             qPrintable(QStringLiteral("inked %1,%2 %3x%4")
                            .arg(inked.x())
                            .arg(inked.y())
                            .arg(inked.width())
                            .arg(inked.height())));
  }

  void copiesPrintAsPagesOfTheirOwn() {
    // A PDF cannot repeat a page itself, so every copy is a page.
    const struct {
      const char* text;
      int pages;
    } cases[] = {{"3", 3}, {"0", 1}, {"-4", 1}, {"", 1}, {"1.5", 1}, {"abc", 1}};
    int n = 0;
    for (const auto& c : cases) {
      const QString pdf = dir_->filePath(QStringLiteral("copies%1.pdf").arg(n++));
      auto form = Form(nullptr, pdf);
      form->edtCopies->setText(QString::fromUtf8(c.text));
      QVERIFY2(ClickPrint(*form), c.text);
      QCOMPARE(PdfPages(pdf), c.pages);
    }
  }

  void aPdfFileIsNamedForEveryPrint() {
    // The set-up is kept from one print to the next, the file name never: Cancel prints
    // nothing and keeps the dialog open, and the next print asks again, proposing the folder
    // of the last file and the document's name.
    TPrintSetup setup;
    QVERIFY(setup.ToPdf());
    const QString first = dir_->filePath("first.pdf");
    const QString second = dir_->filePath("sub/second.pdf");
    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    const struct {
      QString answer;
      QString proposed;
      bool printed;
    } rounds[] = {{QString(), QDir::home().filePath("coffee.pdf"), false},
                  {first, QDir::home().filePath("coffee.pdf"), true},
                  {second, dir_->filePath("coffee.pdf"), true},
                  {QString(), dir_->filePath("sub/coffee.pdf"), false}};
    for (const auto& r : rounds) {
      TPrintForm form(nullptr, &setup);
      form.SetPicture(picture_, QStringLiteral("/photos/coffee.png"));
      QStringList asked;
      QWidget* parent = nullptr;
      form.AskPdfName = [&](QWidget* p, const QString& proposed) {
        asked << proposed;
        parent = p;
        return r.answer;
      };
      QCOMPARE(ClickPrint(form), r.printed);
      QCOMPARE(asked, QStringList{r.proposed});
      QCOMPARE(parent, &form);
      QCOMPARE(form.isVisible(), !r.printed);
      if (r.printed) QCOMPARE(PdfPages(r.answer), 1);
    }
    QCOMPARE(QDir(dir_->path()).entryList({"*.pdf"}), QStringList{"first.pdf"});
  }

  void theFileDialogAsksBeforeReplacingAFile() {
    // Typed with or without its ending, an existing file is replaced only after a Yes.
    const QString existing = dir_->filePath("old.pdf");
    WriteBytes(existing, "keep me");
    for (const char* typed : {"old.pdf", "old"}) {
      for (bool replace : {false, true}) {
        QString question;
        QPointer<QFileDialog> fileDialog;
        // Each answer is queued: the answerer does not see a dialog that opens inside its
        // own handler.
        TModalAnswerer answer([&](QWidget* w) {
          if (auto* d = qobject_cast<QFileDialog*>(w)) {
            fileDialog = d;
            QCOMPARE(d->objectName(), QStringLiteral("PdfFileDialog"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(QString::fromUtf8(typed));
            QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
          } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            question = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            // After No the file dialog is still there to choose another name.
            if (!replace)
              QTimer::singleShot(0, fileDialog, [&] {
                if (fileDialog) fileDialog->reject();
              });
          }
        });
        const QString chosen = TPrintForm::AskPdfFileName(nullptr, dir_->filePath("coffee.pdf"));
        QVERIFY2(question.contains(QStringLiteral("old.pdf")), qPrintable(question));
        QCOMPARE(chosen, replace ? existing : QString());
      }
    }
  }

  void aQueuePrintsWithoutAskingForAFile() {
    UsePrinters({"Office", "Lab"}, "Lab");
    auto form = Form(&Portrait);
    bool asked = false;
    form->AskPdfName = [&](QWidget*, const QString&) {
      asked = true;
      return QString();
    };
    QCOMPARE(form->Setup().Queue(), QStringLiteral("Lab"));
    QVERIFY(ClickPrint(*form));
    QVERIFY(!asked);
    QCOMPARE(PdfPages(dir_->filePath("Lab.pdf")), 1);
  }

  void aJobThatCannotStartIsReported() {
    auto form = Form(nullptr, dir_->filePath("no/such/folder/out.pdf"));
    QString text;
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    QVERIFY(!ClickPrint(*form));
    QVERIFY2(text.startsWith(QStringLiteral("Cannot start printing on")), qPrintable(text));
    QVERIFY(form->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void printCommandPrintsTheActiveDocumentsPicture() {
    TMainFixture f;
    f.Start();
    TMDIChild* c = f.Open("leaf.png", 40, 30);
    c->Marks().Clear(0xFFFF0000u);  // marks never print
    QVERIFY(f.main->FilePrint->isEnabled());
    const QString pdf = dir_->filePath("doc.pdf");
    bool seen = false;
    TModalAnswerer answer([&](QWidget* w) {
      auto* form = qobject_cast<TPrintForm*>(w);
      if (!form) return;
      seen = true;
      form->AskPdfName = [&](QWidget*, const QString&) { return pdf; };
      form->btnPrint->click();
    });
    f.main->FilePrint->trigger();
    QVERIFY(seen);
    QVERIFY(f.main->findChildren<TPrintForm*>().isEmpty());  // made for one use
    RunTool("pdfimages", {"-png", pdf, dir_->filePath("doc")});
    const QImage image =
        QImage(dir_->filePath("doc-000.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(40, 30));
    QCOMPARE(image.pixel(20, 15) & 0xFFFFFFu, c->Picture().Pixel(20, 15) & 0xFFFFFFu);
    QVERIFY(RunTool("pdfinfo", {pdf}).contains(c->DocName));
    f.Stop();
  }

  void thePrinterSetUpHoldsForTheRun() {
    // Set up in one print, still so in the next: the queue, the paper and the orientation.
    UsePrinters({"Office", "Lab"}, "Lab");
    TMainFixture f;
    f.Start();
    f.Open("leaf.png", 40, 30);
    int round = 0;
    const auto handler = [&](QWidget* w) {
      auto* form = qobject_cast<TPrintForm*>(w);
      if (!form) return;
      ++round;
      TPrintSetup& setup = form->Setup();
      QCOMPARE(&setup, &f.main->PrintSetup());
      if (round == 1) {
        QCOMPARE(setup.Queue(), QStringLiteral("Lab"));
        form->SetupDialog = [](TPrintSetup& s, QWidget*) {
          s.SetQueue(QStringLiteral("Office"));
          s.Printer().setPageSize(QPageSize(QPageSize::Letter));
          s.Printer().setPageOrientation(QPageLayout::Landscape);
          return true;
        };
        form->btnSetup->click();
        form->btnCancel->click();
      } else {
        QCOMPARE(setup.Queue(), QStringLiteral("Office"));
        QCOMPARE(form->Printer().pageLayout().pageSize().id(), QPageSize::Letter);
        QVERIFY(form->Metrics().Landscape);
        form->edtCopies->setText(QStringLiteral("2"));
        form->btnPrint->click();
      }
    };
    // One answerer for each print: the second form may take the first one's address.
    for (int i = 0; i < 2; ++i) {
      TModalAnswerer answer(handler);
      f.main->FilePrint->trigger();
    }
    QCOMPARE(round, 2);
    QCOMPARE(PdfPages(dir_->filePath("Office.pdf")), 2);
    QVERIFY(!QFileInfo::exists(dir_->filePath("Lab.pdf")));
    f.Stop();
  }
};

QTEST_MAIN(PrintFormTest)
#include "PrintForm_test.moc"
