#include "document/BrushLayer.h"

#include <QPainter>

void TBrushLayer::Paint(QPainter& painter, const QRectF& target) {
  if (Bitmap.Empty()) return;
  QImage shadow(Bitmap.Width(), Bitmap.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < Bitmap.Height(); ++y) {
    const TColor32* src = Bitmap.ScanLine(y);
    auto* dst = reinterpret_cast<TColor32*>(shadow.scanLine(y));
    for (int x = 0; x < Bitmap.Width(); ++x) dst[x] = src[x] != 0 ? 0x80000000u : 0u;
  }
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(target, shadow);
  painter.restore();
}
