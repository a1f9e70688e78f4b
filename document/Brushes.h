// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The brush: a prepared tip (the dab) stamped along Bresenham lines onto a marks layer,
// painting its colour or erasing. Qt-free; the view draws the outline through
// BrushOutlineCombine / PaintBrushOutline.
#pragma once

#include <cstdint>

#include "platform/gr32/GR32.h"

// The colour that stands for erasing; the marking tools pair it with ModeErase.
constexpr TColor32 EraseMarker = 0x11111111u;

enum TBrushMode : std::uint8_t { ModePaint = 0, ModeErase = 1 };
enum TBrushShape : std::uint8_t { ShapeCircle = 0, ShapeSquare = 1 };

class TGenericBrush {
 public:
  virtual ~TGenericBrush() = default;

  virtual void SetMode(TBrushMode mode);
  virtual void SetColor(TColor32 color);
  virtual void SetSize(int size);
  // One dab centred on (x, y); for even sizes the extra row and column lie below and to
  // the right. Pixels outside the target are dropped.
  virtual void Stamp(int x, int y, TBitmap32& target) = 0;

  void StampColor(int x, int y, TBitmap32& target, TColor32 color);
  // A dab at every point of the Bresenham line, both ends included:
  // max(|x1 - x0|, |y1 - y0|) + 1 stamps.
  void Line(int x0, int y0, int x1, int y1, TBitmap32& target, TColor32 color);

  // Read freely; change only through the setters, which keep the dab in step.
  int Size = 1;
  TColor32 Color = clBlack32;
  TBrushMode Mode = ModePaint;
};

class TShapeBrush : public TGenericBrush {
 public:
  TShapeBrush();

  void SetMode(TBrushMode mode) override;
  // Rebuilds the dab only when the colour really changes.
  void SetColor(TColor32 color) override;
  // Always rebuilds. A negative size is taken as 0, the empty dab that paints nothing;
  // one too large for a picture throws EBitmapError and changes nothing.
  void SetSize(int size) override;
  void Stamp(int x, int y, TBitmap32& target) override;

  // Set by the main window right after creating the brush, before SetSize.
  TBrushShape Shape = ShapeCircle;
  // Size × Size pixels, blend mode: the colour where the tip paints, 0x00000000 elsewhere.
  TBitmap32 Dab;

 private:
  void Rebuild();
  static TBitmap32 MakeDab(int size, TBrushShape shape, TColor32 color);
};

// The key colour of a round dab: differs from the colour in red, green or blue (except
// for a black colour that is not opaque, whose dab then comes out empty).
TColor32 DabKeyColor(TColor32 color);

// The erase rule: a target pixel under any dab pixel that is not 0x00000000 is cleared.
TColor32 EraseCombine(TColor32 dabPixel, TColor32 target);

// The outline rule: a view pixel under a dab pixel that is not 0x00000000 is mixed with
// opaque black at 128/255 (about half its brightness); others stay.
TColor32 BrushOutlineCombine(TColor32 dabPixel, TColor32 viewPixel);

// Draws the darkened silhouette of bitmap (normally a copy of the dab) onto view, stretched
// nearest-neighbour to dstRect (view coordinates, clipped). The bitmap itself is not changed.
void PaintBrushOutline(const TBitmap32& bitmap, TBitmap32& view, const TRect& dstRect);
