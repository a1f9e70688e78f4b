// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The printer set-up kept for the run (which printer or a PDF file, the paper, its
// orientation) and the dialog that changes it. The dialog is the program's own: it neither
// prints nor offers a second count of copies beside the print dialog's.
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QPrinter;
class QPushButton;
class QRadioButton;

// Where the program's printers come from: the system's print queues, or what a test puts
// there so that it runs the same with and without a printer on the machine.
struct TPrinterSource {
  std::function<QStringList()> Names;
  // Empty when there is no default queue.
  std::function<QString()> DefaultName;
  // Points the printer at the queue; false when the queue is not there (any more).
  std::function<bool(QPrinter&, const QString&)> Select;
  // The papers the queue takes; empty when it does not say.
  std::function<QList<QPageSize>(const QString&)> PageSizes;
};

// The system's print queues.
TPrinterSource SystemPrinters();
// The source the program asks; SystemPrinters() unless a test replaced it.
TPrinterSource& Printers();

// The papers offered when the target does not list its own (a PDF file, a silent queue).
QList<QPageSize> CommonPageSizes();

// One printer for the whole run: the set-up chosen once holds for every later print.
class TPrintSetup : public QObject {
  Q_OBJECT
 public:
  // The default queue, else the first one, else a PDF file.
  explicit TPrintSetup(QObject* parent = nullptr);
  ~TPrintSetup() override;

  QPrinter& Printer() { return *printer_; }
  // The queue printed on; empty for a PDF file.
  const QString& Queue() const { return queue_; }
  bool ToPdf() const { return queue_.isEmpty(); }
  // An empty name chooses a PDF file; false (and nothing changed) when the queue is not there.
  bool SetQueue(const QString& queue);
  // The folder of the PDF file last written, where the next one is proposed.
  QString PdfFolder;

 private:
  std::unique_ptr<QPrinter> printer_;
  QString queue_;
};

class TPrintSetupDialog : public QDialog {
  Q_OBJECT
 public:
  TPrintSetupDialog(TPrintSetup& setup, QWidget* parent = nullptr);

  // The queues, then the PDF file as the last entry (its data is an empty name).
  QComboBox* cbPrinter = nullptr;
  QComboBox* cbPaper = nullptr;
  QRadioButton *rbPortrait = nullptr, *rbLandscape = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  // Puts the choices into the set-up; a queue that went away is reported and the dialog stays.
  void accept() override;

 private:
  // The chosen target's papers, keeping the paper chosen so far when it is among them.
  void FillPapers();
  TPrintSetup& setup_;
  // cbPaper's entries.
  QList<QPageSize> papers_;
};
