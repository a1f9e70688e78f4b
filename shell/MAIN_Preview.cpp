// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview's tool window: made below the colour presets, toggled from the View
// menu, told of every change of the documents' marks and pictures.
#include <QMenu>
#include <QMenuBar>

#include "dialogs/uOptions.h"
#include "document/CHILDWIN.h"
#include "engine/ColorizeRequest.h"
#include "engine/FastColorize.h"
#include "engine/SlowWeights.h"
#include "platform/SettingsTable.h"
#include "shell/ColourView.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"

// Turns the options into a colorize request and passes document events on to whatever shows or
// saves them. The preview holds a callback and asks for a request itself, so it reads the dialog's
// values as they are at that moment. Marks and picture changes go to the preview, the colour view
// and the recovery keeper, while the two stroke events skip recovery, which checks the mouse
// buttons itself. Either view may be null here.
TColorizeRequest TMainForm::OptColorizeRequest(bool withFast) {
  TColorizeRequest request;
  const bool fast = frmOptions ? frmOptions->FastMethod() : settings::Method.Default == 0;
  if (!fast) request.Method = TColorizeMethod::Slow;
  if (fast || withFast) request.Fast = OptFastParams();
  // Without the dialog a slow request keeps its own default block size and weights.
  if (!fast && frmOptions) {
    request.BlockSize = frmOptions->BlockSize();
    // A weights name that is not recognised falls back to the default set.
    request.Weights = SlowWeightsOfName(frmOptions->SlowWeights()).value_or(kDefaultSlowWeights);
  }
  return request;
}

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
  // With true, the fast parameters are filled in even when the slow method is chosen.
  ttbPreview = new TLivePreview(
      Process, [] { return OptColorizeRequest(true); }, this);
  addDockWidget(Qt::RightDockWidgetArea, ttbPreview);
  splitDockWidget(ttbColorPresets, ttbPreview, Qt::Vertical);
  // Each preview run restarts the quiet spell after which ReleaseFastMemory also frees the
  // preview's memory.
  connect(ttbPreview, &TLivePreview::Ran, this, &TMainForm::FastMemoryUsed);
  // "Вид" > "Предпросмотр", after the status bar's toggle.
  QAction* toggle = ttbPreview->toggleViewAction();
  toggle->setText(TLivePreview::tr("Предпросмотр"));
  toggle->setObjectName(QStringLiteral("actPreview"));
  if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))) view->addAction(toggle);
}

void TMainForm::MarksChanged(TMDIChild& doc, const TRect& area) {
  if (ttbPreview) ttbPreview->MarksChanged(doc, area);
  if (ColourViewer) ColourViewer->MarksChanged(doc, area);
  // False raises the marks counter, so WriteNow sees the last copy as stale.
  RecoveryDocumentChanged(doc, false);
}

void TMainForm::PictureChanged(TMDIChild& doc) {
  if (ttbPreview) ttbPreview->PictureChanged(doc);
  if (ColourViewer) ColourViewer->PictureChanged(doc);
  // True raises the picture counter instead, by which WriteNow decides whether an embedded picture
  // must be copied again.
  RecoveryDocumentChanged(doc, true);
}

void TMainForm::StrokeOpened(TMDIChild& doc) {
  if (ttbPreview) ttbPreview->StrokeChanged(doc, true);
  if (ColourViewer) ColourViewer->StrokeChanged(doc, true);
}

void TMainForm::StrokeClosed(TMDIChild& doc) {
  if (ttbPreview) ttbPreview->StrokeChanged(doc, false);
  if (ColourViewer) ColourViewer->StrokeChanged(doc, false);
}
