/*
 * Drives the print dialog in two ways: with fixed printer metrics, to check the layout and the
 * preview pixel by pixel, and with a PDF as the printer, to check what is really printed. The
 * form's metrics source and print dialog are replaceable functions, and the tests swap them so
 * that neither a real printer nor a waiting dialog is needed. Tests that name an output file
 * themselves do so first, then have the metrics read again, then press Print. The PDF is read back
 * with the poppler tools from a temporary folder made new for each test. The last test takes the
 * whole way from the main window's print command.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestUtil.h"
#include "dialogs/uPrintForm.h"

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
  std::unique_ptr<TPrintForm> Form(const TPrinterMetrics* metrics = nullptr) {
    auto form = std::make_unique<TPrintForm>();
    // The metrics are copied into the function, which lives as long as the form and so may outlive
    // the caller's object.
    if (metrics) form->MetricsSource = [m = *metrics](const QPrinter&) { return m; };
    // No test may wait on a real print dialog unless it answers it.
    form->PrintDialog = [](QPrinter&, QWidget*) { return false; };
    // Comes after the replacements, so that the form works from the given metrics as soon as it
    // has a picture.
    form->SetPicture(picture_, QStringLiteral("coffee.png"));
    return form;
  }
  // Prints through the button; true when the dialog closed with OK.
  static bool ClickPrint(TPrintForm& form) {
    // Shown first, so that a test can tell from isVisible whether printing closed the dialog. The
    // click returns only when the job is over, so the result can be read at once.
    form.show();
    form.btnPrint->click();
    return form.result() == QDialog::Accepted;
  }
  // The page of a printed PDF, rendered at `dpi`.
  QImage RenderPage(const QString& pdf, int dpi) {
    const QString stem = dir_->filePath("page");
    // With -singlefile the tool writes the first page to exactly stem.png, without a page number.
    // If it fails, the image returned is null.
    RunTool("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, stem});
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
  }

 private slots:
  void init() {
    // Replacing the pointer removes the folder of the test before, with its files.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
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
                                {form->btnSetup, "Установка"},
                                {form->btnCancel, "Отмена"}})
      QCOMPARE(button->text(), QString::fromUtf8(text));

    // The sheet 136 × 192 with its outline, the picture 65 × 49 at (36, 72), button face
    // beside the sheet.
    const QRgb face = form->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    // The sheet is 4960 / 7016 × 192 = 136 wide. At 50 % the picture takes 2380 of the 4960 units,
    // 65 pixels, and 65 × 48 / 64 = 49 in height. Centred, that is 35.5 and 71.5, rounded to 36
    // and 72.
    QImage shot = PreviewShot(*form);
    QCOMPARE(shot.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(135, 191), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(100, 0), qRgb(0, 0, 0));
    QCOMPARE(shot.pixel(100, 1), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(136, 100), face);
    QCOMPARE(shot.pixel(191, 0), face);
    QCOMPARE(shot.pixel(10, 10), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(35, 100), qRgb(255, 255, 255));
    // The picture covers x 36 to 100 and y 72 to 120. The checks take its first and last pixel,
    // then the first white one beyond the right and the lower edge.
    QVERIFY(shot.pixel(36, 72) != qRgb(255, 255, 255));
    QVERIFY(shot.pixel(100, 120) != qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(101, 100), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(60, 121), qRgb(255, 255, 255));

    // 100 %: the picture spans the printable width's share of the sheet.
    form->tbScale->setValue(100);
    QCOMPARE(form->lblScale->text(), QStringLiteral("100%"));
    QCOMPARE(form->PrintScale(), 1.0);
    // In printer units the width is the full 4760 and the height 4760 × 48 / 64 = 3570. The top is
    // (6814 - 3570) / 2 = 1622 and the bottom 1622 + 3570 = 5192.
    QCOMPARE(form->LayoutPrint(), (TRect{0, 1622, 4760, 5192}));
    const TRect pic = form->LayoutPreview(192).Picture;
    // 4760 / 4960 × 136 gives 131 pixels and a left edge of 2.5, which becomes 2 where 35.5 became
    // 36: the expected values fit rounding halves to the even number. Right and bottom are
    // exclusive, so 132 is the last picture column.
    QCOMPARE(pic, (TRect{2, 47, 133, 145}));
    shot = PreviewShot(*form);
    QVERIFY(shot.pixel(10, 60) != qRgb(255, 255, 255));
    QVERIFY(shot.pixel(132, 144) != qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(133, 100), qRgb(255, 255, 255));

    form->tbScale->setValue(1);
    QCOMPARE(form->lblScale->text(), QStringLiteral("1%"));
    // One percent comes to about 1.3 pixels, so the picture is still there at the lowest slider
    // position.
    QCOMPARE(form->LayoutPreview(192).Picture.Width(), 1);
  }

  void setupRereadsTheMetrics() {
    int reads = 0, dialogs = 0;
    QWidget* dialogParent = nullptr;
    auto form = Form();
    // The first read gives the upright sheet and later ones the turned sheet, so the layout shows
    // which read it rests on.
    form->MetricsSource = [&](const QPrinter&) { return ++reads > 1 ? Landscape : Portrait; };
    form->PrintDialog = [&](QPrinter&, QWidget* parent) {
      ++dialogs;
      dialogParent = parent;
      return false;  // cancelled: the metrics are read all the same
    };
    // The form got its picture before this source was set, so the metrics are read once more here.
    // That is read one; the setup button must add exactly one.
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
    // The same point lay beside the upright sheet, 136 wide, and is on the turned one, 192 wide.
    // The point (100, 150) now lies below it, as the turned sheet is 136 high.
    QCOMPARE(PreviewShot(*form).pixel(180, 10), qRgb(255, 255, 255));
    QCOMPARE(PreviewShot(*form).pixel(100, 150), face);
    QVERIFY(form->isVisible());  // setting up does not close the dialog
  }

  void setupOpensQtsPrintDialog() {
    auto form = Form();
    // Puts back the real dialog that Form() had replaced. It is modal, so the answerer has to be
    // ready before the click.
    form->PrintDialog = TPrintForm::RunQtPrintDialog;
    form->show();
    bool printDialog = false;
    TModalAnswerer answer([&](QWidget* w) {
      printDialog = qobject_cast<QPrintDialog*>(w) != nullptr;
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    form->btnSetup->click();
    QVERIFY(printDialog);
    // Without a replaced source the metrics come from the form's own printer, also after a
    // cancelled setup.
    QCOMPARE(form->Metrics(), TPrintForm::QPrinterMetrics(form->Printer()));
  }

  void printsThePictureIntoAPdfAtTheComputedRectangle() {
    for (const char* tool : {"pdfinfo", "pdfimages", "pdftoppm"})
      QVERIFY2(!Tool(tool).isEmpty(), "poppler-utils is needed (scripts/deps.sh installs it)");
    // A transparent pixel prints with its colour: the picture goes out opaque.
    TBitmap32 picture = picture_;
    // Clears only the alpha; the colour bits stay and are what the printed pixel is compared with.
    picture.SetPixel(5, 7, picture.Pixel(5, 7) & 0x00FFFFFFu);
    auto form = Form();
    form->SetPicture(picture, QStringLiteral("coffee.png"));
    const QString pdf = dir_->filePath("out.pdf");
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(pdf);
    // The printer has just become a PDF, so metrics read earlier would lay the picture out for
    // another device.
    form->ReadPrinterMetrics();
    form->tbScale->setValue(40);
    form->edtCopies->setText(QStringLiteral("два"));  // letters: one copy
    QVERIFY(ClickPrint(*form));
    // No wait cursor may remain once the job is done.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(PdfPages(pdf), 1);
    QVERIFY(RunTool("pdfinfo", {pdf}).contains(QStringLiteral("coffee.png")));

    // The one image is the picture, pixel for pixel.
    const QString list = RunTool("pdfimages", {"-list", pdf});
    // The pattern reads the columns page 1, image 0, type, width and height. A size of 64 × 48
    // means the picture was embedded as it is and scaled by the page, not resampled first.
    QCOMPARE(list.count(QRegularExpression("\\n\\s+1\\s+0\\s+image\\s+64\\s+48\\s")), 1);
    RunTool("pdfimages", {"-png", pdf, dir_->filePath("img")});
    const QImage image =
        QImage(dir_->filePath("img-000.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(64, 48));
    // Alpha is masked out and the rest must be equal, so a lossy compression in the PDF would fail
    // here. The pixel made transparent above is included.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        QCOMPARE(image.pixel(x, y) & 0xFFFFFFu, picture.Pixel(x, y) & 0xFFFFFFu);

    // On the page it covers the print rectangle, offset by the printable area's corner.
    const int dpi = 100;
    const QImage page = RenderPage(pdf, dpi);
    QVERIFY(!page.isNull());
    QRect inked;
    // Collects the bounds of everything darker than near-white. The rectangle starts out null, and
    // joining a pixel to it gives just that pixel.
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 250) inked |= QRect(x, y, 1, 1);
    const QRectF area = form->Printer().pageRect(QPrinter::DevicePixel);
    const TRect r = form->LayoutPrint();
    // Turns printer units into pixels of the rendered page: at 600 dpi k is 100 / 600, so 600
    // units become 100 pixels.
    const double k = double(dpi) / form->Metrics().DpiX;
    const QRectF want((area.left() + r.Left) * k, (area.top() + r.Top) * k, r.Width() * k,
                      r.Height() * k);
    // One pixel of play for rounding and smoothed edges. QRect's right and bottom name the last
    // pixel inside, hence the + 1 against the exclusive edges.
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
      // Only a whole number above zero counts; everything else, even 1.5, prints one copy and
      // still closes the dialog with OK.
      int pages;
    } cases[] = {{"3", 3}, {"0", 1}, {"-4", 1}, {"", 1}, {"1.5", 1}, {"abc", 1}};
    int n = 0;
    for (const auto& c : cases) {
      auto form = Form();
      // A file name for each case, so that a job that wrote nothing cannot be taken for the one
      // before.
      const QString pdf = dir_->filePath(QStringLiteral("copies%1.pdf").arg(n++));
      // Qt switches the printer to PDF output by the name's .pdf suffix, so no format is set here.
      form->Printer().setOutputFileName(pdf);
      form->ReadPrinterMetrics();
      form->edtCopies->setText(QString::fromUtf8(c.text));
      QVERIFY2(ClickPrint(*form), c.text);
      QCOMPARE(PdfPages(pdf), c.pages);
    }
  }

  void withoutAFileThePrintDialogNamesOne() {
    const QString pdf = dir_->filePath("chosen.pdf");
    // The refusal comes first, while the file cannot exist yet. It must leave no file and keep the
    // form open; the confirmed round then writes the file and closes the form.
    for (bool confirm : {false, true}) {
      auto form = Form();
      form->Printer().setOutputFormat(QPrinter::PdfFormat);
      form->Printer().setOutputFileName(QString());
      int asked = 0;
      form->PrintDialog = [&](QPrinter& printer, QWidget*) {
        ++asked;
        if (confirm) printer.setOutputFileName(pdf);
        return confirm;
      };
      QCOMPARE(ClickPrint(*form), confirm);
      QCOMPARE(asked, 1);
      QCOMPARE(QFileInfo::exists(pdf), confirm);
      QCOMPARE(form->isVisible(), !confirm);
    }
    QCOMPARE(PdfPages(pdf), 1);
  }

  void aJobThatCannotStartIsReported() {
    auto form = Form();
    // The folder does not exist, so the file cannot be created and the job fails at its start.
    form->Printer().setOutputFileName(dir_->filePath("no/such/folder/out.pdf"));
    form->ReadPrinterMetrics();
    QString text;
    // Closes the message box, which would otherwise block the click, and keeps its text for the
    // check.
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    QVERIFY(!ClickPrint(*form));
    QVERIFY2(text.startsWith(QStringLiteral("Cannot start printing on")), qPrintable(text));
    // After a failure the form stays open for another try, and the cursor is restored on this path
    // too.
    QVERIFY(form->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void printCommandPrintsTheActiveDocumentsPicture() {
    TMainFixture f;
    f.Start();
    TMDIChild* c = f.Open("leaf.png", 40, 30);
    // Opaque red over the whole layer, so that marks reaching the printer would change the pixel
    // compared below.
    c->Marks().Clear(0xFFFF0000u);  // marks never print
    QVERIFY(f.main->FilePrint->isEnabled());
    const QString pdf = dir_->filePath("doc.pdf");
    bool seen = false;
    // The command blocks in the form's modal loop, so all the work on the form happens in here.
    // Other windows are passed over, and the flag proves that the form did come up.
    TModalAnswerer answer([&](QWidget* w) {
      auto* form = qobject_cast<TPrintForm*>(w);
      if (!form) return;
      seen = true;
      form->Printer().setOutputFileName(pdf);
      form->ReadPrinterMetrics();
      form->btnPrint->click();
    });
    f.main->FilePrint->trigger();
    QVERIFY(seen);
    // The form must be gone after the command, or each print would leave one more under the main
    // window.
    QVERIFY(f.main->findChildren<TPrintForm*>().isEmpty());  // made for one use
    RunTool("pdfimages", {"-png", pdf, dir_->filePath("doc")});
    const QImage image =
        QImage(dir_->filePath("doc-000.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(40, 30));
    // Compared with the document's picture, which the red layer does not alter.
    QCOMPARE(image.pixel(20, 15) & 0xFFFFFFu, c->Picture().Pixel(20, 15) & 0xFFFFFFu);
    QVERIFY(RunTool("pdfinfo", {pdf}).contains(c->DocName));
    f.Stop();
  }
};

QTEST_MAIN(PrintFormTest)
#include "PrintForm_test.moc"
