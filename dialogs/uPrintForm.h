// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The print dialog: a preview of the sheet, the scale of the picture on the printable area,
// the number of copies, the printer's setup, and the print itself (to a printer or a PDF file).
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "dialogs/PrintLayout.h"
#include "platform/gr32/GR32.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QSlider;
class TPrintSetup;

class TPrintForm : public QDialog {
  Q_OBJECT
 public:
  // Prints with the run's set-up when one is given (the main window keeps it), else with
  // a set-up of its own.
  explicit TPrintForm(QWidget* parent = nullptr, TPrintSetup* setup = nullptr);
  ~TPrintForm() override;

  // Where the metrics come from, which dialog sets the printer up and who names a PDF file;
  // tests replace them.
  using TMetricsSource = std::function<TPrinterMetrics(const QPrinter&)>;
  // True when the user confirmed the dialog.
  using TSetupDialogRunner = std::function<bool(TPrintSetup&, QWidget* parent)>;
  // The file chosen, empty on Cancel; `proposed` is a whole path.
  using TPdfNameAsker = std::function<QString(QWidget* parent, const QString& proposed)>;
  // The printer's own resolution serves across and down: Qt reports one.
  static TPrinterMetrics QPrinterMetrics(const QPrinter& printer);
  static bool RunSetupDialog(TPrintSetup& setup, QWidget* parent);
  // The save dialog, which asks before it lets an existing file be replaced.
  static QString AskPdfFileName(QWidget* parent, const QString& proposed);
  TMetricsSource MetricsSource = QPrinterMetrics;
  TSetupDialogRunner SetupDialog = RunSetupDialog;
  TPdfNameAsker AskPdfName = AskPdfFileName;

  // Takes an opaque copy of the picture, names the print job, reads the metrics and shows
  // the dialog modally; returns the dialog's result.
  int PrintPicture(const TBitmap32& picture, const QString& jobName);
  // The first half of PrintPicture, without showing anything.
  void SetPicture(const TBitmap32& picture, const QString& jobName);
  void ReadPrinterMetrics();
  TPreviewLayout LayoutPreview(int size) const;
  TRect LayoutPrint() const;

  QPrinter& Printer();
  TPrintSetup& Setup() { return *setup_; }
  const TPrinterMetrics& Metrics() const { return metrics_; }
  double PrintScale() const { return FPrintScale; }

  QGroupBox* grpPreview = nullptr;
  QWidget* pbxPreview = nullptr;
  QSlider* tbScale = nullptr;
  QLabel* lblScale = nullptr;
  QLineEdit* edtCopies = nullptr;
  QPushButton *btnPrint = nullptr, *btnSetup = nullptr, *btnCancel = nullptr;

  static constexpr int PreviewSize = 192;

 public slots:
  void tbScaleChange();
  void btnSetupClick();
  void btnPrintClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void pbxPreviewPaintBuffer(QPainter& painter);
  // Sends the picture to the printer; an empty text on success, else what went wrong.
  QString PrintJob();

  std::unique_ptr<TPrintSetup> ownSetup_;
  TPrintSetup* setup_;
  QImage picture_;
  QString jobName_;
  double FPrintScale = 0.5;
  TPrinterMetrics metrics_;
  // The preview's picture, scaled once per size.
  QImage previewImage_;
};
