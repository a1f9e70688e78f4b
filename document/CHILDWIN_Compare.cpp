// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The document window's before and after: the colorized result shown in place of the grey
// picture, the compare divider, the original flashed while its key is held, and a result
// window's view linked to its original's.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "document/CHILDWIN.h"
#include "document/CompareLayer.h"

namespace {

// How near the divider a press takes it, in screen pixels either side.
constexpr int DividerGrip = 5;

}  // namespace

void TMDIChild::AddCompareLayer() {
  auto layer = std::make_unique<TCompareLayer>(ImgView);
  compareLayer_ = layer.get();
  // Under the marks and the brush outline: the tools go on showing what they do.
  ImgView->Layers.insert(ImgView->Layers.begin(), std::move(layer));
  if (split_ < 0 || split_ > Picture().Width()) split_ = Picture().Width() / 2;
  UpdateCompareLayer();
}

TBitmap32& TMDIChild::ColourPicture() {
  return compareLayer_->Bitmap;
}

void TMDIChild::ColourChanged() {
  UpdateCompareLayer();
  ImgView->viewport()->update();
}

void TMDIChild::SetColourShown(bool on) {
  if (on == colourShown_) return;
  colourShown_ = on;
  // The colours go with the mode: a document keeps no full-size copy it does not show.
  if (!on) compareLayer_->Bitmap = TBitmap32();
  if (!CanCompare()) comparing_ = false;
  ColourChanged();
  emit CompareStateChanged();
}

void TMDIChild::SetMarksShown(bool on) {
  if (on == marksShown_) return;
  marksShown_ = on;
  if (MarksLayer) MarksLayer->SetVisible(on);
  emit CompareStateChanged();
}

void TMDIChild::SetOriginal(TMDIChild* source) {
  if (original_) disconnect(original_, &QObject::destroyed, this, nullptr);
  original_ = source;
  if (source)
    connect(source, &QObject::destroyed, this, [this] {
      // The window is going (the signal may come before the guard is cleared): the pointer
      // into its picture goes before anything paints again.
      original_ = nullptr;
      compareLayer_->External = nullptr;
      linked_ = false;
      disconnect(linkTo_);
      if (!CanCompare()) comparing_ = false;
      UpdateCompareLayer();
      ImgView->viewport()->update();
      emit CompareStateChanged();
    });
  UpdateCompareLayer();
  ImgView->viewport()->update();
  emit CompareStateChanged();
}

bool TMDIChild::CanCompare() const {
  if (colourShown_) return true;
  const TBitmap32& own = ImgView->Bitmap;
  return original_ && original_->ImgView->Bitmap.Width() == own.Width() &&
         original_->ImgView->Bitmap.Height() == own.Height() && !own.Empty();
}

void TMDIChild::SetComparing(bool on) {
  on = on && CanCompare();
  if (on == comparing_) return;
  comparing_ = on;
  ColourChanged();
  emit CompareStateChanged();
}

void TMDIChild::SetCompareSplit(int column) {
  column = std::clamp(column, 0, Picture().Width());
  if (column == split_) return;
  split_ = column;
  UpdateCompareLayer();
  ImgView->viewport()->update();
}

void TMDIChild::SetFlashing(bool on) {
  if (on == flashing_) return;
  flashing_ = on;
  ColourChanged();
}

void TMDIChild::UpdateCompareLayer() {
  if (!compareLayer_) return;
  TCompareLayer& l = *compareLayer_;
  l.SetLocation({0, 0, Picture().Width(), Picture().Height()});
  if (colourShown_) {
    // The colours over the grey picture: from the divider on, and gone while the original
    // is flashed.
    l.External = nullptr;
    l.LeftOfSplit = false;
    l.Split = comparing_ && !flashing_ ? split_ : -1;
    l.SetVisible(!flashing_ && (!l.Bitmap.Empty() || l.Split >= 0));
  } else if (CanCompare()) {
    // A result window: its original's grey before the divider, or whole while flashed.
    l.External = &original_->Picture();
    l.LeftOfSplit = true;
    l.Split = flashing_ ? -1 : split_;
    l.SetVisible(flashing_ || comparing_);
  } else {
    l.External = nullptr;
    l.Split = -1;
    l.SetVisible(false);
  }
}

int TMDIChild::DividerViewX() const {
  if (!compareLayer_ || !compareLayer_->Visible() || compareLayer_->Split < 0) return -1;
  const QRectF r =
      ImgView->BitmapToControl({0, 0, ImgView->Bitmap.Width(), ImgView->Bitmap.Height()});
  return int(std::floor(r.left() + split_ * ImgView->Scale()));
}

bool TMDIChild::DividerMouse(QEvent* e) {
  auto* m = static_cast<QMouseEvent*>(e);
  const int x = int(std::floor(m->position().x()));
  const int divider = DividerViewX();
  auto columnAt = [&] {
    const QPointF o = ImgView->PictureOrigin();
    return int(std::lround((m->position().x() - o.x()) / ImgView->Scale()));
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      if (m->button() != Qt::LeftButton || divider < 0 || std::abs(x - divider) > DividerGrip)
        return false;
      draggingDivider_ = true;
      return true;
    case QEvent::MouseMove:
      if (draggingDivider_) {
        SetCompareSplit(columnAt());
        return true;
      }
      // Over the divider the pointer says that it can be dragged.
      if (divider >= 0 && std::abs(x - divider) <= DividerGrip && !m->buttons()) {
        ImgView->viewport()->setCursor(Qt::SplitHCursor);
        return true;
      }
      if (ImgView->viewport()->cursor().shape() == Qt::SplitHCursor) SetToolCursor();
      return false;
    case QEvent::MouseButtonRelease:
      if (!draggingDivider_) return false;
      draggingDivider_ = false;
      SetCompareSplit(columnAt());
      SetToolCursor();
      return true;
    default:
      return false;
  }
}

void TMDIChild::SetLinked(bool on) {
  on = on && original_;
  if (on == linked_) return;
  linked_ = on;
  disconnect(linkFrom_);
  disconnect(linkTo_);
  if (on) {
    linkFrom_ = connect(original_, &TMDIChild::ViewMoved, this, [this] {
      if (linked_ && original_) FollowView(*original_);
    });
    linkTo_ = connect(this, &TMDIChild::ViewMoved, original_, [this] {
      if (linked_ && original_) original_->FollowView(*this);
    });
    FollowView(*original_);
  }
  emit CompareStateChanged();
}

void TMDIChild::FollowView(const TMDIChild& other) {
  if (following_ || other.following_) return;
  following_ = true;
  if (ZoomIndex != other.ZoomIndex) {
    ZoomIndex = other.ZoomIndex;
    ZoomStepped();
  }
  ImgView->horizontalScrollBar()->setValue(other.ImgView->horizontalScrollBar()->value());
  ImgView->verticalScrollBar()->setValue(other.ImgView->verticalScrollBar()->value());
  following_ = false;
}
