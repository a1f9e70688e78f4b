// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Where a picture lands when printed: on the printer's printable area, and in the print
// dialog's small preview of the sheet. Pure arithmetic on the printer's metrics.
#pragma once

#include <string_view>

#include "platform/gr32/GR32.h"

// A printer as the layout sees it; sizes in printer pixels.
struct TPrinterMetrics {
  int DpiX = 0, DpiY = 0;
  // The whole sheet.
  int PhysicalWidth = 0, PhysicalHeight = 0;
  // The printable area (the printer's page).
  int PageWidth = 0, PageHeight = 0;
  bool Landscape = false;

  double PhysicalWidthIn() const { return double(PhysicalWidth) / DpiX; }
  double PhysicalHeightIn() const { return double(PhysicalHeight) / DpiY; }
  double PrintableWidthIn() const { return double(PageWidth) / DpiX; }
  double PrintableHeightIn() const { return double(PageHeight) / DpiY; }
  // Every value positive: a printer that reports a zero has nothing to lay out on.
  bool Usable() const;
  bool operator==(const TPrinterMetrics&) const = default;
};

// The preview's sheet at (0, 0) and the picture centred on it, in preview pixels.
struct TPreviewLayout {
  TRect Page;
  TRect Picture;
};

// Nearest whole number, halves to the even neighbour; beyond the int range it saturates and
// NaN gives 0, so hostile sizes never reach undefined conversions.
int RoundHalfEven(double x);

// The picture (w × h) at `scale` of the printable area, centred on it; relative to the
// printable area's top-left corner. Empty when the printer or the picture has no size.
TRect LayoutPrint(const TPrinterMetrics& m, double scale, int w, int h);

// The sheet fitted into a square box of `size` pixels (its long side is the box) and the
// picture on it at the same scale, centred on the sheet.
TPreviewLayout LayoutPreview(const TPrinterMetrics& m, double scale, int w, int h, int size);

// The most copies one print emits: a mistyped count must not keep the program printing
// for hours.
inline constexpr int MaxPrintCopies = 999;

// Copies typed into the dialog: a positive whole number (spaces around it allowed), at most
// MaxPrintCopies; anything else gives 1.
int ParseCopies(std::string_view text);
