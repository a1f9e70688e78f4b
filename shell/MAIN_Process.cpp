// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The Process command: colorizes the active document by the method chosen in the options
// and opens the result in a new document window "Result" + number. Both methods run on the
// worker thread behind the progress dialog, which the fast one shows only after half a
// second. The fast method's memory is kept for the next run and given back after a quiet
// spell or when the machine runs short.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>

#include "document/CHILDWIN.h"
#include "engine/ColorizeRequest.h"
#include "engine/FastColorize.h"
#include "engine/Progress.h"
#include "engine/cThread.h"
#include "formats/ImportMarks.h"
#include "platform/MemoryInfo.h"
#include "shell/ColourView.h"
#include "shell/LivePreview.h"
#include "shell/MAIN.h"

namespace {

qint64 Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Marks of the picture's size: a layer of another size (an imported project may bring one)
// is cut or padded with no-mark pixels, anchored at the top-left corner as it is shown.
const TBitmap32& MarksOfPictureSize(const TBitmap32& marks, const TBitmap32& picture,
                                    TBitmap32& padded) {
  if (marks.Width() == picture.Width() && marks.Height() == picture.Height()) return marks;
  padded = MarksOfSize(marks, picture.Width(), picture.Height());
  return padded;
}

void SetStatusText(TMainForm& main, const QString& text) {
  if (main.StatusPanels[0]) main.StatusPanels[0]->setText(text);
}

}  // namespace

std::size_t TMainForm::KeptFastMemory() const {
  return fastMemory_ ? fastMemory_->Bytes() : 0;
}

std::size_t TMainForm::FastMemoryReuses() const {
  return fastMemory_ ? fastMemory_->Reuses() : 0;
}

void TMainForm::FastMemoryUsed() {
  if (!fastMemoryQuiet_) {
    fastMemoryQuiet_ = new QTimer(this);
    fastMemoryQuiet_->setObjectName(QStringLiteral("tmrFastMemoryQuiet"));
    fastMemoryQuiet_->setSingleShot(true);
    connect(fastMemoryQuiet_, &QTimer::timeout, this, &TMainForm::ReleaseFastMemory);
    fastMemoryWatch_ = new QTimer(this);
    fastMemoryWatch_->setObjectName(QStringLiteral("tmrFastMemoryWatch"));
    connect(fastMemoryWatch_, &QTimer::timeout, this, &TMainForm::WatchFastMemory);
  }
  fastMemoryQuiet_->start(FastMemoryQuietMs);
  if (!fastMemoryWatch_->isActive() || fastMemoryWatch_->interval() != FastMemoryWatchMs)
    fastMemoryWatch_->start(FastMemoryWatchMs);
}

void TMainForm::WatchFastMemory() {
  const std::size_t kept = KeptFastMemory() + (ttbPreview ? ttbPreview->KeptMemory() : 0);
  if (kept == 0) {
    // Nothing to give back until the next run.
    fastMemoryWatch_->stop();
    return;
  }
  const bool low =
      FastMemoryRunsLow ? FastMemoryRunsLow(kept) : MemoryRunsLow(ReadMemoryInfo(), kept);
  if (low) ReleaseFastMemory();
}

void TMainForm::ReleaseFastMemory() {
  // The run under way gives its memory back to fastMemory_ when it ends and restarts the
  // spell; the modal dialog's event loop may bring a timer here meanwhile.
  if (fastMemory_ && !fastMemoryInUse_) fastMemory_->Release();
  if (ttbPreview) ttbPreview->ReleaseMemory();
  if (fastMemoryQuiet_ && !fastMemoryInUse_) {
    fastMemoryQuiet_->stop();
    fastMemoryWatch_->stop();
  }
}

void TMainForm::ProcessExecute() {
  TMDIChild* doc = ActiveChild();
  if (!doc) return;
  TBitmap32 padded;
  const TBitmap32& source = doc->Picture();
  const TBitmap32& marks = MarksOfPictureSize(doc->Marks(), source, padded);
  // The result is the same photo in colour: it keeps what the photo says about itself.
  const TMetadata metadata = doc->Metadata;

  // The options are read (and a bad text refused) before anything starts.
  TColorizeRequest request = OptColorizeRequest();
  const bool fast = request.Method == TColorizeMethod::Fast;
  TBitmap32 sourceCopy, marksCopy;
  // While a document shows its result in the view, that view's thread holds the fast
  // method's memory: Process borrows it (its run under way waits) rather than keep a second.
  struct TBorrow {
    TColourViewer* viewer = nullptr;
    ~TBorrow() {
      if (viewer) viewer->Exact().Resume();
    }
  } borrow;
  if (fast && ColourViewer && ColourViewer->Active()) {
    borrow.viewer = ColourViewer;
    ColourViewer->Exact().Pause();
    if (fastMemory_) fastMemory_->Release();
    request.FastMemory = &ColourViewer->Exact().Memory();
    request.Source = &source;
    request.Marks = &marks;
  } else if (fast) {
    if (!fastMemory_) fastMemory_ = std::make_unique<TFastMemory>();
    request.FastMemory = fastMemory_.get();
    // The fast run reads the document's own pictures: input to every window is held back
    // until the run ends, first by the wait and then by the modal dialog.
    request.Source = &source;
    request.Marks = &marks;
  } else {
    // The slow run works on copies: nothing the user does meanwhile can reach them.
    sourceCopy = source;
    marksCopy = marks;
    request.Source = &sourceCopy;
    request.Marks = &marksCopy;
  }
  const qint64 start = Ticks();
  TColorizeOutcome outcome;
  try {
    fastMemoryInUse_ = fast;
    outcome = RunColorizeJob(request, frmProgress, fast ? FastProgressDelayMs : 0);
    fastMemoryInUse_ = false;
    if (fast) FastMemoryUsed();
  } catch (const std::exception& ex) {
    fastMemoryInUse_ = false;
    if (fast) FastMemoryUsed();
    // A failed run has no result to show, not even an empty one.
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(ex.what()));
    return;
  }
  if (outcome.Cancelled) return;
  // The fast method's time is the colorization's; the slow method's runs on to the result's
  // window filled, the dialog's time included.
  if (fast) SetStatusText(*this, QString::fromStdString(RenderedText(outcome.Milliseconds)));
  TMDIChild* child =
      NewDocumentWindow(QStringLiteral("Result") + QString::number(NextDocumentNumber()));
  child->LoadPicture(&outcome.Picture, nullptr);
  // Its grey original, for the compare mode and the linked view.
  child->SetOriginal(doc);
  child->Metadata = metadata;
  child->SetModified(true);
  if (!fast) SetStatusText(*this, QString::fromStdString(RenderedText(double(Ticks() - start))));
}
