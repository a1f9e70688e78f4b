// The brush outline shown over a document: a darkened silhouette of the dab.
#pragma once

#include <QImage>

#include "platform/ImgView32.h"

class TBrushLayer : public TBitmapLayer {
 public:
  using TBitmapLayer::TBitmapLayer;
  // Every view pixel under a dab pixel other than 0x00000000 is mixed with opaque black
  // at 128/255; the others stay as they are, whatever the brush colour.
  void Paint(QPainter& painter, const QRectF& target) override;
};
