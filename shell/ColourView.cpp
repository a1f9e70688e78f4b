// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/ColourView.h"

#include <QTimer>
#include <exception>

#include "document/CHILDWIN.h"
#include "formats/ImportMarks.h"

TColourViewer::TColourViewer(std::function<TColorizeRequest()> options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  refresh_->setInterval(0);
  connect(refresh_, &QTimer::timeout, this, &TColourViewer::Refresh);
  // Results come back on the user-interface thread; the workers end before this object.
  // The composition at full size runs here, on the reduced worker's thread, so that
  // painting goes on while it runs; the user-interface thread only takes the picture.
  reduced_ = std::make_unique<TPreviewWorker>([this](TPreviewResult&& r) {
    auto result = std::make_shared<TReducedResult>();
    result->Preview = std::move(r);
    std::shared_ptr<const TLumaPlane> luma;
    {
      std::lock_guard lock(lumaMutex_);
      auto it = lumas_.find(result->Preview.Owner);
      if (it != lumas_.end()) luma = it->second;
    }
    if (luma && !result->Preview.Picture.Empty())
      ComposeReducedColour(*luma, result->Preview.Picture, result->Composed);
    QMetaObject::invokeMethod(
        this, [this, result] { ReceiveReduced(std::move(*result)); }, Qt::QueuedConnection);
  });
  exact_ = std::make_unique<TExactWorker>([this](TExactResult&& r) {
    auto result = std::make_shared<TExactResult>(std::move(r));
    QMetaObject::invokeMethod(
        this, [this, result] { ReceiveExact(std::move(*result)); }, Qt::QueuedConnection);
  });
}

TColourViewer::~TColourViewer() {
  exact_.reset();
  reduced_.reset();
}

TColourViewer::TDocState* TColourViewer::Find(TMDIChild* doc) {
  auto it = docs_.find(doc);
  return it == docs_.end() ? nullptr : &it->second;
}

const TColourViewer::TDocState* TColourViewer::Find(TMDIChild* doc) const {
  auto it = docs_.find(doc);
  return it == docs_.end() ? nullptr : &it->second;
}

void TColourViewer::SetShown(TMDIChild& doc, bool on) {
  if (on == (Find(&doc) != nullptr)) {
    doc.SetColourShown(on);
    return;
  }
  if (!on) {
    Forget(&doc);
    doc.SetColourShown(false);
    return;
  }
  TDocState& s = docs_[&doc];
  s.Id = nextId_++;
  s.Doc = &doc;
  s.Quiet = new QTimer(this);
  s.Quiet->setSingleShot(true);
  TMDIChild* key = &doc;
  connect(s.Quiet, &QTimer::timeout, this, [this, key] {
    if (TDocState* st = Find(key)) StartExact(*st);
  });
  // Only the key is used once the window is going.
  connect(&doc, &QObject::destroyed, this, [this, key] { Forget(key); });
  s.Stroking = doc.StrokeOpen();
  doc.SetColourShown(true);
  Schedule();
}

void TColourViewer::Forget(TMDIChild* doc) {
  auto it = docs_.find(doc);
  if (it == docs_.end()) return;
  // Its runs stop; a result already on its way finds no owner and is dropped.
  reduced_->CancelOwner(it->second.Id);
  exact_->CancelOwner(it->second.Id);
  ShareLuma(it->second.Id, nullptr);
  delete it->second.Quiet;
  docs_.erase(it);
  disconnect(doc, &QObject::destroyed, this, nullptr);
  // With no document in the mode the full-size run's memory goes too.
  if (docs_.empty()) exact_->ReleaseMemory();
}

void TColourViewer::MarksChanged(TMDIChild& doc, const TRect& area) {
  TDocState* s = Find(&doc);
  if (!s) return;
  if (area.Left <= 0 && area.Top <= 0 && area.Right >= doc.Marks().Width() &&
      area.Bottom >= doc.Marks().Height())
    s->Marks.MarkAllDirty();
  else
    s->Marks.MarkDirty(area);
  s->Stale = true;
  Schedule();
}

void TColourViewer::PictureChanged(TMDIChild& doc) {
  TDocState* s = Find(&doc);
  if (!s) return;
  s->Source.reset();
  s->Stale = true;
  // The new picture's layers: the mode stays on.
  doc.SetColourShown(true);
  Schedule();
}

void TColourViewer::StrokeChanged(TMDIChild& doc, bool open) {
  TDocState* s = Find(&doc);
  if (!s) return;
  s->Stroking = open;
  // The exact run waits for the stroke's end and a quiet spell after it.
  if (open)
    s->Quiet->stop();
  else if (s->ExactAsked != s->Serial || s->Stale)
    s->Quiet->start(QuietMs);
}

void TColourViewer::OptionsChanged() {
  for (auto& [doc, s] : docs_) s.Stale = true;
  Schedule();
}

void TColourViewer::Schedule() {
  if (!refresh_->isActive()) refresh_->start();
}

void TColourViewer::Refresh() {
  // Read once, before anything changes: a bad option text is refused here as by Process.
  TColorizeRequest options;
  bool read = false;
  for (auto& [doc, s] : docs_) {
    if (!s.Stale) continue;
    if (!read) {
      try {
        options = options_();
      } catch (const std::exception& ex) {
        // Process refuses the same options with this message; the view keeps what it shows.
        for (auto& [d, st] : docs_) st.Error = ex.what();
        return;
      }
      read = true;
    }
    const TBitmap32& picture = doc->Picture();
    const TPreviewSize size = PreviewSizeFor(picture.Width(), picture.Height(), picture.Width(),
                                             picture.Height(), ColourViewReducedPixels);
    if (!s.Source || s.Marks.Size() != size || s.Marks.PictureWidth() != picture.Width() ||
        s.Marks.PictureHeight() != picture.Height()) {
      s.Source = std::make_shared<const TBitmap32>(ReduceSource(picture, size));
      s.Marks = TReducedMarks(picture.Width(), picture.Height(), size);
      s.Marks.MarkAllDirty();
      s.OwnSize = size.Width == picture.Width() && size.Height == picture.Height();
      // Once per picture: a quarter of its bytes, while the mode is on.
      s.Luma = s.OwnSize ? nullptr : std::make_shared<const TLumaPlane>(PictureLuma(picture));
      ShareLuma(s.Id, s.Luma);
    }
    s.Stale = false;
    ++s.Serial;
    s.Error.clear();
    // The run under way answers a change that is gone.
    exact_->CancelOwner(s.Id);
    if (s.Source->Empty()) {
      doc->ColourPicture() = TBitmap32();
      doc->ColourChanged();
      s.ReducedShown = s.ExactShown = s.ExactAsked = s.Serial;
      continue;
    }
    s.Marks.Update(doc->Marks());
    TPreviewRequest request{s.Id, s.Serial, s.Source, s.Marks.Bitmap(), options.Fast, {}};
    // While a stroke is open the run under way finishes and the newest piece follows it.
    reduced_->Submit(std::move(request), !s.Stroking);
    if (s.Stroking)
      s.Quiet->stop();
    else
      s.Quiet->start(QuietMs);
  }
}

void TColourViewer::StartExact(TDocState& s) {
  if (s.Stroking || s.Stale || s.ExactAsked == s.Serial) return;
  TMDIChild& doc = *s.Doc;
  const TBitmap32& picture = doc.Picture();
  if (picture.Empty()) return;
  TExactJob job;
  job.Owner = s.Id;
  job.Serial = s.Serial;
  try {
    job.Options = options_();
  } catch (const std::exception& ex) {
    s.Error = ex.what();
    return;
  }
  // Copies the run owns; marks of another size count as Process takes them.
  job.Source = std::make_shared<const TBitmap32>(picture);
  const TBitmap32& marks = doc.Marks();
  job.Marks = marks.Width() == picture.Width() && marks.Height() == picture.Height()
                  ? std::make_shared<const TBitmap32>(marks)
                  : std::make_shared<const TBitmap32>(
                        MarksOfSize(marks, picture.Width(), picture.Height()));
  s.ExactAsked = s.Serial;
  exact_->Submit(std::move(job));
}

void TColourViewer::ShareLuma(std::uint64_t id, std::shared_ptr<const TLumaPlane> luma) {
  std::lock_guard lock(lumaMutex_);
  if (luma)
    lumas_[id] = std::move(luma);
  else
    lumas_.erase(id);
}

void TColourViewer::ReceiveReduced(TReducedResult&& result) {
  TPreviewResult& r = result.Preview;
  for (auto& [doc, s] : docs_) {
    if (s.Id != r.Owner) continue;
    // Only the newest change counts, and an exact answer to it stays.
    if (r.Serial != s.Serial || s.ExactShown == s.Serial || r.Picture.Empty()) return;
    const TBitmap32& picture = doc->Picture();
    TBitmap32& shown = s.OwnSize ? r.Picture : result.Composed;
    if (shown.Width() != picture.Width() || shown.Height() != picture.Height()) return;
    doc->ColourPicture() = std::move(shown);
    s.ReducedShown = s.Serial;
    doc->ColourChanged();
    emit Shown(doc);
    return;
  }
}

void TColourViewer::ReceiveExact(TExactResult&& r) {
  for (auto& [doc, s] : docs_) {
    if (s.Id != r.Owner) continue;
    if (r.Serial != s.Serial) return;
    if (r.Picture.Empty()) {
      // The reduced stage stays; the error says why the exact one is missing.
      s.Error = r.Error;
      s.ExactShown = 0;
    } else {
      doc->ColourPicture() = std::move(r.Picture);
      s.ExactShown = s.Serial;
      s.ReducedShown = s.Serial;
      s.ExactMs = r.Milliseconds;
      doc->ColourChanged();
    }
    emit Shown(doc);
    return;
  }
}

TColourViewer::TStage TColourViewer::Stage(TMDIChild& doc) const {
  const TDocState* s = Find(&doc);
  if (!s || (s->ReducedShown == 0 && s->ExactShown == 0)) return TStage::None;
  return s->ExactShown != 0 && s->ExactShown == s->ReducedShown ? TStage::Exact : TStage::Reduced;
}

bool TColourViewer::UpToDate(TMDIChild& doc) const {
  const TDocState* s = Find(&doc);
  return s && !s->Stale && !refresh_->isActive() && s->ReducedShown == s->Serial;
}

bool TColourViewer::Settled(TMDIChild& doc) const {
  const TDocState* s = Find(&doc);
  return UpToDate(doc) && (s->ExactShown == s->Serial || !s->Error.empty());
}

std::string TColourViewer::Error(TMDIChild& doc) const {
  const TDocState* s = Find(&doc);
  return s ? s->Error : std::string();
}

double TColourViewer::ExactMilliseconds(TMDIChild& doc) const {
  const TDocState* s = Find(&doc);
  return s ? s->ExactMs : 0;
}
