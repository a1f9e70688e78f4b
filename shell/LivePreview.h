// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The live preview tool window: the active document colorized on a reduced copy by the
// fast method and then, when the slow method is chosen, by that one, recomputed on a worker
// thread after every change of its marks, with a status line that names the method shown
// and a button (or a double-click on the picture) that runs Process.
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "document/CHILDWIN.h"
#include "engine/ColorizeRequest.h"
#include "engine/PreviewReduce.h"
#include "engine/PreviewWorker.h"
#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

class QLabel;
class QTimer;

// The picture, scaled to fit and centred; a double-click asks for the full result.
class TPreviewView : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewView(QWidget* parent = nullptr);
  void SetPicture(const TBitmap32* picture);
  const TBitmap32* Picture() const { return picture_; }
  // The room for a preview in device pixels.
  QSize DeviceSize() const;

 signals:
  void DoubleClicked();
  void Resized();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  const TBitmap32* picture_ = nullptr;
};

class TLivePreview : public QDockWidget {
  Q_OBJECT
 public:
  // process runs the full colorization; options gives the method and its options as they
  // stand.
  // options gives the method and its options as Process would read them (no pictures), the
  // fast method's read whichever is chosen.
  TLivePreview(QAction* process, std::function<TColorizeRequest()> options, QWidget* parent);
  ~TLivePreview() override;

  // The document shown, or none.
  void SetDocument(TMDIChild* doc);
  TMDIChild* Document() const { return active_; }
  void MarksChanged(TMDIChild& doc, const TRect& area);
  void PictureChanged(TMDIChild& doc);
  // A stroke opened or closed in the document.
  void StrokeChanged(TMDIChild& doc, bool open);
  // The method or its options changed.
  void OptionsChanged();

  // What is shown: the last finished preview of the active document, or null.
  const TBitmap32* Shown() const;
  TPreviewSize ShownSize() const;
  // The method that made it.
  TPreviewMethod ShownMethod() const;
  // The preview is up to date with the active document's marks and options: its last
  // request answered, by the slow method too when that is chosen (or its failure).
  bool Settled() const;
  TPreviewView* View() const { return view_; }
  QLabel* Status() const { return status_; }
  // The fast runs' kept memory (see TPreviewWorker).
  std::size_t KeptMemory() const { return worker_->KeptBytes(); }
  void ReleaseMemory() { worker_->ReleaseMemory(); }

 signals:
  // A run's result arrived (for any document): its memory was just used.
  void Ran();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct TDocState {
    std::uint64_t Id = 0;
    std::shared_ptr<const TBitmap32> Source;  // reduced; null until made
    TReducedMarks Marks;                      // by the fast method's rule
    TReducedMarks SlowMarks;   // by the slow method's, brought up to date when it is chosen
    std::uint64_t Serial = 0;  // of the last request
    std::uint64_t ShownSerial = 0;
    bool Stale = true;      // a change since the last request
    bool Stroking = false;  // a stroke is open in the document
    TBitmap32 Result;
    TPreviewMethod Method = TPreviewMethod::Fast;
    bool SlowFollows = false;  // the slow run of the request shown is under way
    bool SlowOwed = false;     // asked for without its slow part while a stroke went on
    std::string SlowError;     // why the slow run of the request shown failed
    double Milliseconds = 0;
  };
  TDocState* StateOf(TMDIChild* doc);
  void Forget(TMDIChild* doc);
  void Schedule();
  void Refresh();
  void Receive(TPreviewResult&& result);
  void FitStatusHeight();
  void ShowState();

  QAction* process_;
  std::function<TColorizeRequest()> options_;
  TPreviewView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* refresh_ = nullptr;  // gathers the changes of one event-loop turn
  QTimer* resized_ = nullptr;  // waits for the window to settle
  std::map<TMDIChild*, TDocState> docs_;
  QPointer<TMDIChild> active_;
  std::uint64_t nextId_ = 1;
  // Last: it goes first, so that no run ends while the rest goes.
  std::unique_ptr<TPreviewWorker> worker_;
};
