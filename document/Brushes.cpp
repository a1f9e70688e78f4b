// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/Brushes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

void TGenericBrush::SetMode(TBrushMode mode) {
  Mode = mode;
}

void TGenericBrush::SetColor(TColor32 color) {
  Color = color;
}

void TGenericBrush::SetSize(int size) {
  Size = size;
}

void TGenericBrush::StampColor(int x, int y, TBitmap32& target, TColor32 color) {
  SetColor(color);
  Stamp(x, y, target);
}

void TGenericBrush::Line(int x0, int y0, int x1, int y1, TBitmap32& target, TColor32 color) {
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dx = x1 - x0, dy = std::abs(y1 - y0);
  const int ystep = y0 < y1 ? 1 : -1;
  int err = 0, y = y0;
  for (int x = x0; x <= x1; ++x) {
    if (steep)
      StampColor(y, x, target, color);
    else
      StampColor(x, y, target, color);
    err += dy;
    if (2 * err >= dx) {
      y += ystep;
      err -= dx;
    }
  }
}

TColor32 DabKeyColor(TColor32 color) {
  if (color == clBlack32) return 0xFF010101u;
  const auto down = [](std::uint8_t c) { return std::uint8_t(c > 0 ? c - 1 : 0); };
  return Color32(down(RedComponent(color)), down(GreenComponent(color)), down(BlueComponent(color)),
                 AlphaComponent(color));
}

TColor32 EraseCombine(TColor32 dabPixel, TColor32 target) {
  return dabPixel != 0 ? NoMarkColor : target;
}

TColor32 BrushOutlineCombine(TColor32 dabPixel, TColor32 viewPixel) {
  if (dabPixel == 0) return viewPixel;
  // Opaque black at weight 128: every channel c becomes (255 * 128 + c * 127) / 255 for
  // alpha and c * 127 / 255 for the colours, rounded.
  TColor32 out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= TColor32((((viewPixel >> shift) & 0xFF) * 127 + 127) / 255) << shift;
  const unsigned a = AlphaComponent(viewPixel);
  return out | TColor32((255 * 128 + a * 127 + 127) / 255) << 24;
}

void PaintBrushOutline(const TBitmap32& bitmap, TBitmap32& view, const TRect& dstRect) {
  StretchDraw(bitmap, bitmap.BoundsRect(), view, dstRect, TResampler::Nearest, TDrawMode::dmCustom,
              BrushOutlineCombine);
}

TShapeBrush::TShapeBrush() {
  Rebuild();
}

void TShapeBrush::SetMode(TBrushMode mode) {
  TGenericBrush::SetMode(mode);
}

void TShapeBrush::SetColor(TColor32 color) {
  if (color == Color) return;
  Dab = MakeDab(Size, Shape, color);
  TGenericBrush::SetColor(color);
}

void TShapeBrush::SetSize(int size) {
  size = std::max(size, 0);
  // Built first, so that a size too large for a picture leaves the brush as it was.
  Dab = MakeDab(size, Shape, Color);
  TGenericBrush::SetSize(size);
}

void TShapeBrush::Rebuild() {
  Dab = MakeDab(Size, Shape, Color);
}

TBitmap32 TShapeBrush::MakeDab(int size, TBrushShape shape, TColor32 color) {
  TBitmap32 dab(size, size);
  dab.DrawMode = TDrawMode::dmBlend;
  if (size < 4 || shape == ShapeSquare) {
    dab.Clear(color);
    return dab;
  }
  // The disc keeps the pixels whose centre lies within the circle inscribed in the
  // size × size square, boundary included: (2x + 1 - s)^2 + (2y + 1 - s)^2 <= s^2.
  // Pixels off the disc are keyed out; a disc pixel that happens to equal the key (only
  // for a non-opaque black) is keyed out with them.
  const TColor32 key = DabKeyColor(color) | 0xFF000000u;
  const TColor32 ink = color | 0xFF000000u;
  const std::int64_t s = size;
  for (int y = 0; y < size; ++y) {
    TColor32* row = dab.ScanLine(y);
    const std::int64_t dy = 2 * y + 1 - s;
    for (int x = 0; x < size; ++x) {
      const std::int64_t dx = 2 * x + 1 - s;
      const TColor32 c = dx * dx + dy * dy <= s * s ? ink : key;
      row[x] = c == key ? NoMarkColor : c;
    }
  }
  return dab;
}

void TShapeBrush::Stamp(int x, int y, TBitmap32& target) {
  if (Dab.Empty()) return;
  // An erase colour draws through the rule the mode selected; without one nothing is drawn.
  const bool erase = Color == EraseMarker;
  if (erase && Mode != ModeErase) return;
  // 64-bit so that a far-off pointer position cannot overflow the clipping.
  const std::int64_t left = std::int64_t(x) - Size / 2, top = std::int64_t(y) - Size / 2;
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t x1 = std::min<std::int64_t>(left + Size, target.Width());
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t y1 = std::min<std::int64_t>(top + Size, target.Height());
  for (std::int64_t yy = y0; yy < y1; ++yy) {
    const TColor32* src = Dab.ScanLine(int(yy - top)) + (x0 - left);
    TColor32* dst = target.ScanLine(int(yy)) + x0;
    const std::int64_t n = x1 - x0;
    if (erase) {
      for (std::int64_t i = 0; i < n; ++i) dst[i] = EraseCombine(src[i], dst[i]);
    } else {
      // Dabs are opaque or clear almost everywhere; blend only what is neither.
      for (std::int64_t i = 0; i < n; ++i) {
        const TColor32 c = src[i];
        const unsigned a = AlphaComponent(c);
        if (a == 255)
          dst[i] = c;
        else if (a != 0)
          dst[i] = BlendColor32(c, dst[i]);
      }
    }
  }
}
