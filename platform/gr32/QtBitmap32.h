// The one place where a TBitmap32 meets Qt: a QImage over the picture's own pixels.
#pragma once

#include <QImage>

#include "platform/gr32/GR32.h"

// The image borrows the pixels: it is valid while the picture lives and keeps its size.
// 0xAARRGGBB in native byte order is exactly QImage::Format_ARGB32.
inline QImage Bitmap32AsImage(TBitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  return QImage(reinterpret_cast<uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(),
                qsizetype(bmp.Width()) * 4, QImage::Format_ARGB32);
}

inline const QImage Bitmap32AsImage(const TBitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(),
                qsizetype(bmp.Width()) * 4, QImage::Format_ARGB32);
}

// A new picture holding a copy of any image, converted to ARGB32.
inline TBitmap32 ImageToBitmap32(const QImage& image) {
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  TBitmap32 bmp(src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    const auto* line = reinterpret_cast<const TColor32*>(src.constScanLine(y));
    std::copy(line, line + src.width(), bmp.ScanLine(y));
  }
  return bmp;
}
