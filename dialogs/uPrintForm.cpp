// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uPrintForm.h"
#include "dialogs/DialogKit.h"
#include "dialogs/uPrintSetup.h"
#include "platform/gr32/QtBitmap32.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QShowEvent>
#include <QSlider>
#include <stdexcept>
#include <string>

namespace {

// The preview box: its painting is the form's.
class TPreviewBox : public QWidget {
 public:
  // The callback receives a painter already open on this box, so its coordinates start at the
  // box's own top left corner.
  TPreviewBox(QWidget* parent, std::function<void(QPainter&)> paint)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // The painter lives for this one paint event and is closed when the function returns, so the
    // callback must not keep a reference to it.
    QPainter p(this);
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

// The picture as printed: a plain copy of red, green and blue, whatever its alpha.
QImage OpaqueImage(const TBitmap32& picture) {
  QImage out = OpaqueImageCopy(picture);
  // A null copy is normal for an empty picture. For a picture with pixels it means the copy could
  // not be allocated, and the throw leaves SetPicture before the form's state has changed.
  if (out.isNull() && !picture.Empty())
    throw std::runtime_error("Not enough memory to print a picture of " +
                             std::to_string(picture.Width()) + " x " +
                             std::to_string(picture.Height()));
  return out;
}

// Built from width and height because QRect counts its right and bottom edges as inside, unlike
// TRect: Left 10 and Right 20 are ten columns, which QRect reports as 10 to 19.
QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// The busy cursor for a scope, restored however the scope ends.
struct TWaitCursor {
  // Qt stacks override cursors, so each set needs exactly one restore. Copying is deleted below
  // because a copy would restore a second time.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A PDF target is known by its file, not by a printer name. The result goes into the error texts
// of PrintJob.
QString PrinterLabel(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                       : printer.printerName();
}

}  // namespace

// ownSetup_ is declared before setup_ in the class and so is initialised first, which lets setup_
// point into it; keep that order. A set-up passed in is not owned and must outlive the form.
TPrintForm::TPrintForm(QWidget* parent, TPrintSetup* setup)
    : QDialog(parent),
      ownSetup_(setup ? nullptr : std::make_unique<TPrintSetup>()),
      setup_(setup ? setup : ownSetup_.get()) {
  setObjectName("PrintForm");
  setWindowTitle(tr("Вывод на печать"));
  // The design's outer 510 × 290 less a dialog frame and caption.
  setFixedSize(502, 258);

  grpPreview = new QGroupBox(tr(" Предварительный просмотр "), this);
  grpPreview->setObjectName("grpPreview");
  grpPreview->setGeometry(16, 16, 225, 233);
  pbxPreview = new TPreviewBox(grpPreview, [this](QPainter& p) { pbxPreviewPaintBuffer(p); });
  pbxPreview->setObjectName("pbxPreview");
  // The 192-pixel box starts at 17 in a group 225 wide, which leaves 225 - 17 - 192 = 16 pixels on
  // the right. PreviewSize is also the size given to the layout, so the drawing fills the box
  // exactly.
  pbxPreview->setGeometry(17, 25, PreviewSize, PreviewSize);

  auto* lblScaleCaption = new QLabel(tr("&Масштаб:"), this);
  lblScaleCaption->setObjectName("lblScaleCaption");
  lblScaleCaption->move(272, 40);
  tbScale = new QSlider(Qt::Horizontal, this);
  tbScale->setObjectName("tbScale");
  tbScale->setGeometry(264, 56, 161, 45);
  // Starting at 1 rather than 0 keeps the print scale between 0.01 and 1.0, so it cannot become
  // zero.
  tbScale->setRange(1, 100);
  tbScale->setTickInterval(5);
  tbScale->setTickPosition(QSlider::TicksBelow);
  // Set before the signal is connected: tbScaleChange writes to lblScale, which is still null
  // here.
  tbScale->setValue(50);
  tbScale->setAccessibleDescription(tr("Размер изображения на листе, в процентах"));
  lblScaleCaption->setBuddy(tbScale);
  lblScale = new QLabel(this);
  lblScale->setObjectName("lblScale");
  lblScale->move(432, 64);
  lblScale->setMinimumWidth(40);

  edtCopies = new QLineEdit(QStringLiteral("1"), this);
  edtCopies->setObjectName("edtCopies");
  edtCopies->setGeometry(272, 136, 41, 21);
  edtCopies->setAccessibleDescription(tr("Число копий"));
  auto* lblCopies = new QLabel(tr("&Копий"), this);
  lblCopies->setObjectName("lblCopies");
  lblCopies->move(272, 120);
  lblCopies->setBuddy(edtCopies);

  btnPrint = MakeDialogButton(this, tr("Печать"), "btnPrint", true);
  btnSetup = MakeDialogButton(this, tr("&Установка"), "btnSetup");
  btnCancel = MakeDialogButton(this, tr("Отмена"), "btnCancel");
  btnPrint->setGeometry(256, 224, 75, 25);
  btnSetup->setGeometry(336, 224, 75, 25);
  btnCancel->setGeometry(416, 224, 75, 25);

  connect(tbScale, &QSlider::valueChanged, this, &TPrintForm::tbScaleChange);
  connect(btnPrint, &QPushButton::clicked, this, &TPrintForm::btnPrintClick);
  connect(btnSetup, &QPushButton::clicked, this, &TPrintForm::btnSetupClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The slider got its value before the connection existed, so the slot is run once by hand to
  // show "50%" and set the scale to 0.5.
  tbScaleChange();
}

// Defined here because the header only forward-declares TPrintSetup, and the unique_ptr needs the
// complete type to delete it.
TPrintForm::~TPrintForm() = default;

QPrinter& TPrintForm::Printer() {
  return setup_->Printer();
}

TPrinterMetrics TPrintForm::QPrinterMetrics(const QPrinter& printer) {
  TPrinterMetrics m;
  m.DpiX = m.DpiY = printer.resolution();
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  // paperRect is the whole sheet, while pageRect leaves out the margins unless the printer is in
  // full-page mode. Both are asked for in device pixels, the unit in which PrintJob later draws.
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  m.PhysicalWidth = qRound(paper.width());
  m.PhysicalHeight = qRound(paper.height());
  m.PageWidth = qRound(page.width());
  m.PageHeight = qRound(page.height());
  m.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  return m;
}

bool TPrintForm::RunSetupDialog(TPrintSetup& setup, QWidget* parent) {
  TPrintSetupDialog dlg(setup, parent);
  return dlg.exec() == QDialog::Accepted;
}

QString TPrintForm::AskPdfFileName(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent, tr("Печать в файл PDF"));
  dialog.setObjectName("PdfFileDialog");
  // The program's own dialog, as its other file dialogs: the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, as a new document needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(tr("Документ PDF (*.pdf)"));
  // The suffix is added before the dialog asks about replacing a file, so the name it asked
  // about is the name written.
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  // The proposal is split because the dialog takes folder and name separately: "/home/u/cat.pdf"
  // opens "/home/u" with "cat.pdf" filled in.
  const QFileInfo info(proposed);
  dialog.setDirectory(info.absolutePath());
  dialog.selectFile(info.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void TPrintForm::SetPicture(const TBitmap32& picture, const QString& jobName) {
  // Copied first, since this can throw: the old picture, its cached preview and the job name then
  // stay together.
  picture_ = OpaqueImage(picture);
  // The preview cache is checked by size alone, so without this reset a new picture that scales to
  // the same size would be shown as the old one.
  previewImage_ = QImage();
  jobName_ = jobName;
  Printer().setDocName(jobName);
  ReadPrinterMetrics();
}

int TPrintForm::PrintPicture(const TBitmap32& picture, const QString& jobName) {
  SetPicture(picture, jobName);
  // Blocks until a finished print accepts the dialog or the user cancels it.
  return exec();
}

void TPrintForm::ReadPrinterMetrics() {
  // A snapshot that both the preview and the print layout use, so it has to be taken again
  // whenever the printer, paper or orientation may have changed.
  metrics_ = MetricsSource(Printer());
}

TPreviewLayout TPrintForm::LayoutPreview(int size) const {
  // The leading colons pick the free function; a plain name would find this member, which takes a
  // single argument.
  return ::LayoutPreview(metrics_, FPrintScale, picture_.width(), picture_.height(), size);
}

TRect TPrintForm::LayoutPrint() const {
  return ::LayoutPrint(metrics_, FPrintScale, picture_.width(), picture_.height());
}

void TPrintForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored, and need no refresh.
  if (!event->spontaneous()) tbScaleChange();
}

void TPrintForm::tbScaleChange() {
  lblScale->setText(QString::number(tbScale->value()) + QLatin1Char('%'));
  lblScale->adjustSize();
  // The slider holds whole percent, so 37 becomes 0.37.
  FPrintScale = tbScale->value() / 100.0;
  pbxPreview->update();
}

void TPrintForm::pbxPreviewPaintBuffer(QPainter& painter) {
  painter.fillRect(0, 0, PreviewSize, PreviewSize, palette().color(QPalette::Button));
  // Without a picture the box keeps just its background; the sheet is not drawn either.
  if (picture_.isNull()) return;
  const TPreviewLayout layout = LayoutPreview(PreviewSize);
  const TRect& page = layout.Page;
  if (page.Empty()) return;
  painter.fillRect(ToQRect(page), Qt::white);
  // The outline: columns left and right - 1, rows top and bottom - 1.
  painter.fillRect(page.Left, page.Top, 1, page.Height(), Qt::black);
  painter.fillRect(page.Right - 1, page.Top, 1, page.Height(), Qt::black);
  painter.fillRect(page.Left, page.Top, page.Width(), 1, Qt::black);
  painter.fillRect(page.Left, page.Bottom - 1, page.Width(), 1, Qt::black);
  const TRect& pic = layout.Picture;
  if (pic.Empty()) return;
  // A large picture is shrunk once per size, not at every repaint.
  const QSize size(pic.Width(), pic.Height());
  // A null image has size 0 x 0 and so misses here after SetPicture. The aspect ratio is ignored
  // because the layout has fixed both sides already; a result of another size would miss the cache
  // at every repaint.
  if (previewImage_.size() != size)
    previewImage_ = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(pic.Left, pic.Top, previewImage_);
}

void TPrintForm::btnSetupClick() {
  SetupDialog(*setup_, this);
  // Confirmed or not: the dialog may have changed printer, paper or orientation already.
  ReadPrinterMetrics();
  pbxPreview->update();
}

void TPrintForm::btnPrintClick() {
  if (setup_->ToPdf()) {
    // A file is named for every print: the one of the last print is never written over
    // unasked.
    QString folder = setup_->PdfFolder;
    if (folder.isEmpty()) folder = QDir::homePath();
    // Only the last suffix is cut, so a job called "/pics/cat.v2.png" proposes "cat.v2.pdf".
    const QString base = QFileInfo(jobName_).completeBaseName();
    const QString proposed =
        QDir(folder).filePath((base.isEmpty() ? tr("Без имени") : base) + QStringLiteral(".pdf"));
    const QString name = AskPdfName(this, proposed);
    // Cancelling the file name cancels this print but leaves the dialog open, with the printer
    // untouched.
    if (name.isEmpty()) return;
    QPrinter& printer = Printer();
    printer.setOutputFileName(name);
    // Whatever the name's ending, the file is a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Stored before printing starts, so the folder is proposed next time even if this job fails.
    setup_->PdfFolder = QFileInfo(name).absolutePath();
  }
  const QString error = PrintJob();
  if (!error.isEmpty()) {
    QMessageBox::critical(this, QApplication::applicationName(), error);
    // The dialog stays open after a failure, so the user can change the set-up and try again.
    return;
  }
  accept();
}

QString TPrintForm::PrintJob() {
  // Ends with this function, so the normal cursor is back before btnPrintClick shows an error box.
  TWaitCursor wait;
  const int copies = ParseCopies(edtCopies->text().toStdString());
  if (picture_.isNull()) return tr("There is no picture to print.");
  const TRect target = LayoutPrint();
  QPrinter& printer = Printer();
  const QString name = PrinterLabel(printer);
  // A printer that went away since the dialog opened is not valid any more.
  if (!printer.isValid() || target.Empty())
    return tr("The printer \"%1\" is not available.").arg(name);
  printer.setDocName(jobName_);
  // Copies the printer cannot make are emitted as pages of their own.
  const bool printerCopies = printer.supportsMultipleCopies();
  // For 3 copies, a printer that can repeat gets a count of 3 and one page; otherwise it gets a
  // count of 1 and the loop below emits three pages. The 1 is set explicitly because the QPrinter
  // outlives the job and may hold an earlier count.
  printer.setCopyCount(printerCopies ? copies : 1);
  QPainter painter;
  if (!painter.begin(&printer)) return tr("Cannot start printing on \"%1\".").arg(name);
  // Keeps a PDF's picture exactly as it is rather than recompressed.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  bool ok = true;
  const int pages = printerCopies ? 1 : copies;
  for (int i = 0; i < pages && ok; ++i) {
    // A new page is started between copies and not before the first, since begin has already
    // opened one. A failure here ends the loop.
    if (i > 0) ok = printer.newPage();
    if (ok) painter.drawImage(ToQRect(target), picture_);
  }
  // end() stands on the left so that it runs even when a page failed; the other way round, the
  // short circuit would leave the job open.
  ok = painter.end() && ok;
  if (!ok || printer.printerState() == QPrinter::Error ||
      printer.printerState() == QPrinter::Aborted)
    return tr("Printing on \"%1\" did not finish.").arg(name);
  return QString();
}
