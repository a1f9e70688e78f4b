// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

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

// A copy of the colours with the alpha dropped (RGB32): the picture as the colorizers, the
// printer and other programs see it. Null when the picture is empty or memory runs out.
inline QImage OpaqueImageCopy(const TBitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  QImage out(bmp.Width(), bmp.Height(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < bmp.Height(); ++y) {
    const TColor32* from = bmp.ScanLine(y);
    auto* to = reinterpret_cast<TColor32*>(out.scanLine(y));
    for (int x = 0; x < bmp.Width(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  return out;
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
