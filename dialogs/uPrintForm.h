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

class TPrintForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPrintForm(QWidget* parent = nullptr);
  ~TPrintForm() override;

  // Where the metrics come from and which dialog sets the printer up; tests replace them.
  using TMetricsSource = std::function<TPrinterMetrics(const QPrinter&)>;
  // True when the user confirmed the dialog.
  using TPrintDialogRunner = std::function<bool(QPrinter&, QWidget* parent)>;
  // The printer's own resolution serves across and down: Qt reports one.
  static TPrinterMetrics QPrinterMetrics(const QPrinter& printer);
  static bool RunQtPrintDialog(QPrinter& printer, QWidget* parent);
  TMetricsSource MetricsSource = QPrinterMetrics;
  TPrintDialogRunner PrintDialog = RunQtPrintDialog;

  // Takes an opaque copy of the picture, names the print job, reads the metrics and shows
  // the dialog modally; returns the dialog's result.
  int PrintPicture(const TBitmap32& picture, const QString& jobName);
  // The first half of PrintPicture, without showing anything.
  void SetPicture(const TBitmap32& picture, const QString& jobName);
  void ReadPrinterMetrics();
  TPreviewLayout LayoutPreview(int size) const;
  TRect LayoutPrint() const;

  QPrinter& Printer() { return *printer_; }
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

  std::unique_ptr<QPrinter> printer_;
  QImage picture_;
  QString jobName_;
  double FPrintScale = 0.5;
  TPrinterMetrics metrics_;
  // The preview's picture, scaled once per size.
  QImage previewImage_;
};
