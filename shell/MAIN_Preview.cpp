// The live preview's tool window: made below the colour presets, toggled from the View
// menu, told of every change of the documents' marks and pictures.
#include <QMenu>
#include <QMenuBar>

#include "dialogs/uOptions.h"
#include "document/CHILDWIN.h"
#include "engine/FastColorize.h"
#include "platform/SettingsTable.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"

TFastParams TMainForm::OptFastParams() {
  // The defaults without the dialog.
  TFastParams params;
  if (frmOptions) {
    params.BlendFactor = frmOptions->BlendFactor();
    params.RelevanceFactor = frmOptions->RelevanceFactor();
    params.Denoise = frmOptions->Denoise();
  }
  return params;
}

void TMainForm::CreatePreviewWindow() {
  // The method and its options as Process reads them.
  auto options = [] {
    TPreviewOptions o;
    o.Fast = OptFastParams();
    o.Slow = frmOptions ? !frmOptions->FastMethod() : settings::Method.Default != 0;
    if (o.Slow && frmOptions) o.BlockSize = frmOptions->BlockSize();
    return o;
  };
  ttbPreview = new TLivePreview(Process, options, this);
  addDockWidget(Qt::RightDockWidgetArea, ttbPreview);
  splitDockWidget(ttbColorPresets, ttbPreview, Qt::Vertical);
  // "Вид" > "Предпросмотр", after the status bar's toggle.
  QAction* toggle = ttbPreview->toggleViewAction();
  toggle->setText(TLivePreview::tr("Предпросмотр"));
  toggle->setObjectName(QStringLiteral("actPreview"));
  if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))) view->addAction(toggle);
}

void TMainForm::MarksChanged(TMDIChild& doc, const TRect& area) {
  if (ttbPreview) ttbPreview->MarksChanged(doc, area);
  RecoveryDocumentChanged(doc, false);
}

void TMainForm::PictureChanged(TMDIChild& doc) {
  if (ttbPreview) ttbPreview->PictureChanged(doc);
  RecoveryDocumentChanged(doc, true);
}
