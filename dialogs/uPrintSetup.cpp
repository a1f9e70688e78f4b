// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/uPrintSetup.h"
#include "dialogs/DialogKit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

// Keeps the print target, which is a printer queue or a PDF file, and provides the dialog that
// changes it. Printers are reached through a table of functions held in one shared static, so
// replacing an entry affects every later call through it. A set-up owns a single QPrinter together
// with the name of its queue, where an empty name means PDF. Both the set-up's constructor and the
// dialog's OK button change the target through SetQueue, which reports whether the queue could be
// selected. The dialog reads the set-up while open and writes to it on OK: the queue first, then
// paper and orientation.
TPrinterSource SystemPrinters() {
  TPrinterSource s;
  s.Names = [] { return QPrinterInfo::availablePrinterNames(); };
  s.DefaultName = [] { return QPrinterInfo::defaultPrinterName(); };
  s.Select = [](QPrinter& printer, const QString& name) {
    // Qt leaves the printer as it was when it does not know the name.
    printer.setPrinterName(name);
    // setPrinterName returns nothing, so success is read back from the printer: it must have left
    // PDF output, carry the requested name and be valid.
    return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == name &&
           printer.isValid();
  };
  s.PageSizes = [](const QString& name) {
    // A name Qt does not know yields an empty list, for which FillPapers substitutes the common
    // sizes.
    return QPrinterInfo::printerInfo(name).supportedPageSizes();
  };
  return s;
}

TPrinterSource& Printers() {
  static TPrinterSource source = SystemPrinters();
  return source;
}

QList<QPageSize> CommonPageSizes() {
  QList<QPageSize> sizes;
  for (QPageSize::PageSizeId id :
       {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::B4, QPageSize::B5,
        QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid})
    sizes << QPageSize(id);
  return sizes;
}

TPrintSetup::TPrintSetup(QObject* parent)
    : QObject(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  const TPrinterSource& source = Printers();
  QStringList names = source.Names();
  const QString preferred = source.DefaultName();
  // Moves the default printer to the front: A, B, C with default B becomes B, A, C. A default that
  // is not in the list removes nothing and is not added.
  if (names.removeAll(preferred) > 0) names.prepend(preferred);
  // The first queue that can be selected wins, so an unavailable default falls through to the next
  // printer.
  for (const QString& name : names)
    if (SetQueue(name)) return;
  // The empty name takes the PDF branch, which cannot fail, so a set-up has a target even with no
  // printer installed.
  SetQueue(QString());
}

TPrintSetup::~TPrintSetup() = default;

bool TPrintSetup::SetQueue(const QString& queue) {
  if (queue.isEmpty()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
  } else {
    // Qt carries a file name left from printing to PDF over to the queue, whose jobs would
    // then go into that file.
    printer_->setOutputFileName(QString());
    if (!Printers().Select(*printer_, queue)) {
      // Back to the target chosen before.
      if (queue_.isEmpty() || !Printers().Select(*printer_, queue_))
        printer_->setOutputFormat(QPrinter::PdfFormat);
      return false;
    }
  }
  queue_ = queue;
  return true;
}

TPrintSetupDialog::TPrintSetupDialog(TPrintSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup) {
  setObjectName("PrintSetupDialog");
  setWindowTitle(tr("Установка печати"));

  cbPrinter = new QComboBox(this);
  cbPrinter->setObjectName("cbPrinter");
  for (const QString& name : Printers().Names()) cbPrinter->addItem(name, name);
  // The empty data string matches SetQueue's convention for PDF, so the item's data can be passed
  // on unchanged. This entry has to stay last for the fallback below.
  cbPrinter->addItem(tr("Файл PDF"), QString());
  const int current = cbPrinter->findData(setup.Queue());
  // A queue that is no longer listed falls back to the PDF entry: with two printers the count is 3
  // and index 2 is chosen.
  cbPrinter->setCurrentIndex(current >= 0 ? current : cbPrinter->count() - 1);
  cbPrinter->setAccessibleDescription(tr("Принтер или файл PDF, куда идёт печать"));
  auto* lblPrinter = new QLabel(tr("&Принтер:"), this);
  lblPrinter->setBuddy(cbPrinter);

  cbPaper = new QComboBox(this);
  cbPaper->setObjectName("cbPaper");
  cbPaper->setAccessibleDescription(tr("Размер бумаги"));
  auto* lblPaper = new QLabel(tr("&Бумага:"), this);
  lblPaper->setBuddy(cbPaper);

  auto* grpOrientation = new QGroupBox(tr("Ориентация"), this);
  // Sharing the group box as parent makes the two radio buttons exclude each other.
  rbPortrait = new QRadioButton(tr("&Книжная"), grpOrientation);
  rbPortrait->setObjectName("rbPortrait");
  rbLandscape = new QRadioButton(tr("&Альбомная"), grpOrientation);
  rbLandscape->setObjectName("rbLandscape");
  auto* orientation = new QHBoxLayout(grpOrientation);
  orientation->addWidget(rbPortrait);
  orientation->addWidget(rbLandscape);
  const bool landscape = setup.Printer().pageLayout().orientation() == QPageLayout::Landscape;
  (landscape ? rbLandscape : rbPortrait)->setChecked(true);

  btnOK = MakeDialogButton(this, tr("ОК"), "btnOK", true);
  btnCancel = MakeDialogButton(this, tr("Отмена"), "btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblPrinter, 0, 0);
  grid->addWidget(cbPrinter, 0, 1);
  grid->addWidget(lblPaper, 1, 0);
  grid->addWidget(cbPaper, 1, 1);
  grid->addWidget(grpOrientation, 2, 0, 1, 2);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  cbPrinter->setMinimumWidth(220);

  FillPapers();
  // Connected last because adding the first printer already changes the current index, at a time
  // when cbPaper did not exist.
  connect(cbPrinter, &QComboBox::currentIndexChanged, this, &TPrintSetupDialog::FillPapers);
  connect(btnOK, &QPushButton::clicked, this, &TPrintSetupDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintSetupDialog::FillPapers() {
  // Read before the list is rebuilt, while the index still matches papers_. On the first call it
  // is -1, and the printer's present paper size is used instead.
  const int index = cbPaper->currentIndex();
  const QPageSize before = index >= 0 && index < papers_.size()
                               ? papers_[index]
                               : setup_.Printer().pageLayout().pageSize();
  const QString queue = cbPrinter->currentData().toString();
  papers_ = queue.isEmpty() ? QList<QPageSize>() : Printers().PageSizes(queue);
  if (papers_.isEmpty()) papers_ = CommonPageSizes();
  cbPaper->clear();
  int chosen = 0;
  for (int i = 0; i < papers_.size(); ++i) {
    cbPaper->addItem(papers_[i].name());
    // Compares dimensions, not names, so A4 stays chosen when another printer calls it something
    // else. Without a match the first size is taken.
    if (papers_[i].isEquivalentTo(before)) chosen = i;
  }
  cbPaper->setCurrentIndex(chosen);
}

void TPrintSetupDialog::accept() {
  const QString queue = cbPrinter->currentData().toString();
  // The queue goes first so that paper and orientation below apply to the new printer. On failure
  // the dialog stays open and neither of them is touched.
  if (!setup_.SetQueue(queue)) {
    QMessageBox::warning(this, QApplication::applicationName(),
                         tr("Принтер «%1» недоступен.").arg(queue));
    return;
  }
  QPrinter& printer = setup_.Printer();
  const int paper = cbPaper->currentIndex();
  if (paper >= 0 && paper < papers_.size()) printer.setPageSize(papers_[paper]);
  printer.setPageOrientation(rbLandscape->isChecked() ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
  QDialog::accept();
}
