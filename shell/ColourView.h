// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The result in the view: for each document that shows it, the colours recomputed after
// every change of its marks, first from a reduced colorization by the fast method (its
// chroma under the picture's own luminance, at once), then, after a quiet spell with no
// stroke open, by the chosen method at full size on a thread of its own, which the next
// change cancels. Only the answer to a document's newest change is shown.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ColorizeRequest.h"
#include "engine/ColourView.h"
#include "engine/PreviewReduce.h"
#include "engine/PreviewWorker.h"
#include "platform/gr32/GR32.h"

class QTimer;
class TMDIChild;

class TColourViewer : public QObject {
  Q_OBJECT
 public:
  // options gives the method and its options as Process reads them, the fast method's
  // read whichever is chosen.
  explicit TColourViewer(std::function<TColorizeRequest()> options, QObject* parent = nullptr);
  ~TColourViewer() override;

  // Turns the result in the view on or off for a document.
  void SetShown(TMDIChild& doc, bool on);
  void MarksChanged(TMDIChild& doc, const TRect& area);
  void PictureChanged(TMDIChild& doc);
  void StrokeChanged(TMDIChild& doc, bool open);
  void OptionsChanged();

  // Some document shows its result in the view.
  bool Active() const { return !docs_.empty(); }

  enum class TStage { None, Reduced, Exact };
  // What the document shows: nothing yet, the reduced stage or the exact one, and whether
  // that answers its newest change.
  TStage Stage(TMDIChild& doc) const;
  bool UpToDate(TMDIChild& doc) const;
  // Up to date and exact, or the exact run failed (Error says why).
  bool Settled(TMDIChild& doc) const;
  std::string Error(TMDIChild& doc) const;
  // The exact stage's colorization time, once it is shown.
  double ExactMilliseconds(TMDIChild& doc) const;

  // The quiet spell after the last change before the exact run starts.
  int QuietMs = 250;

  // For tests and benchmarks: the workers' start hooks.
  TExactWorker& Exact() { return *exact_; }

 signals:
  // A document's colours changed (a stage landed).
  void Shown(TMDIChild* doc);

 private:
  struct TDocState {
    std::uint64_t Id = 0;
    std::shared_ptr<const TBitmap32> Source;  // reduced; null until made
    // The picture's luminance, for the composition on the worker's thread; null when the
    // reduced copy has the picture's own size.
    std::shared_ptr<const TLumaPlane> Luma;
    TReducedMarks Marks;
    std::uint64_t Serial = 0;  // of the newest change asked for
    std::uint64_t ReducedShown = 0, ExactShown = 0, ExactAsked = 0;
    bool Stale = true;
    bool Stroking = false;
    bool OwnSize = false;  // reduced at the picture's own size
    TMDIChild* Doc = nullptr;
    QTimer* Quiet = nullptr;
    std::string Error;
    double ExactMs = 0;
  };
  TDocState* Find(TMDIChild* doc);
  const TDocState* Find(TMDIChild* doc) const;
  void Forget(TMDIChild* doc);
  void Schedule();
  void Refresh();
  void StartExact(TDocState& s);
  // A reduced result with, unless it has the picture's size, its composition at full size.
  struct TReducedResult {
    TPreviewResult Preview;
    TBitmap32 Composed;
  };
  void ReceiveReduced(TReducedResult&& r);
  void ShareLuma(std::uint64_t id, std::shared_ptr<const TLumaPlane> luma);
  void ReceiveExact(TExactResult&& r);

  std::function<TColorizeRequest()> options_;
  std::map<TMDIChild*, TDocState> docs_;
  std::uint64_t nextId_ = 1;
  QTimer* refresh_ = nullptr;
  // The documents' luminance planes by owner, as the reduced worker's thread reads them.
  std::mutex lumaMutex_;
  std::map<std::uint64_t, std::shared_ptr<const TLumaPlane>> lumas_;
  // Last: they go first, so that no run ends while the rest goes.
  std::unique_ptr<TPreviewWorker> reduced_;
  std::unique_ptr<TExactWorker> exact_;
};
