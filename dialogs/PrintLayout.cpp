// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/PrintLayout.h"

#include <charconv>
#include <climits>
#include <cmath>

// Works out where a picture lands on paper and in the preview, and reads the number of copies.
// Both layouts follow one rule: if the printable area is relatively taller than the picture, the
// width sets the size, otherwise the height, and the other side follows from the picture's
// proportions. Metrics are checked before any division by them.
bool TPrinterMetrics::Usable() const {
  return DpiX > 0 && DpiY > 0 && PhysicalWidth > 0 && PhysicalHeight > 0 && PageWidth > 0 &&
         PageHeight > 0;
}

int RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  // nearbyint rounds in the default mode, to nearest with halves to even.
  const double r = std::nearbyint(x);
  // Limits are tested before the cast, because converting a double outside the int range is
  // undefined.
  if (r >= double(INT_MAX)) return INT_MAX;
  if (r <= double(INT_MIN)) return INT_MIN;
  return int(r);
}

namespace {

bool Drawable(const TPrinterMetrics& m, double scale, int w, int h) {
  return m.Usable() && w > 0 && h > 0 && std::isfinite(scale) && scale > 0;
}

}  // namespace

TRect LayoutPrint(const TPrinterMetrics& m, double scale, int w, int h) {
  if (!Drawable(m, scale, w, h)) return {};
  double wi, hi;
  // Measured in inches so that unequal DpiX and DpiY do not distort the picture. At 100 dpi, a 400
  // × 200 picture at scale 1 on an 800 × 1000 area becomes 800 × 400 at (0, 300).
  if (m.PrintableHeightIn() / m.PrintableWidthIn() > double(h) / w) {
    wi = scale * m.PrintableWidthIn();
    hi = double(h) / w * wi;
  } else {
    hi = scale * m.PrintableHeightIn();
    wi = double(w) / h * hi;
  }
  const int pw = RoundHalfEven(m.DpiX * wi);
  const int ph = RoundHalfEven(m.DpiY * hi);
  // Negative when the scale is above 1; the picture then overhangs both sides equally.
  const int left = RoundHalfEven((double(m.PageWidth) - pw) / 2);
  const int top = RoundHalfEven((double(m.PageHeight) - ph) / 2);
  return {left, top, left + pw, top + ph};
}

TPreviewLayout LayoutPreview(const TPrinterMetrics& m, double scale, int w, int h, int size) {
  TPreviewLayout out;
  if (!m.Usable() || size <= 0) return out;
  if (m.Landscape)
    out.Page = {0, 0, size, RoundHalfEven(m.PhysicalHeightIn() / m.PhysicalWidthIn() * size)};
  else
    out.Page = {0, 0, RoundHalfEven(m.PhysicalWidthIn() / m.PhysicalHeightIn() * size), size};
  // The sheet is still returned when there is no picture to place on it.
  if (!Drawable(m, scale, w, h)) return out;
  // page size / physical size turns printer pixels into preview pixels.
  int pw, ph;
  // A portrait sheet of 850 × 1100 in a box of 110 is 85 wide, so the picture above becomes 80 ×
  // 40, at left 2 because 2.5 rounds to even.
  if (m.PrintableHeightIn() / m.PrintableWidthIn() > double(h) / w) {
    pw = RoundHalfEven(m.PrintableWidthIn() *
                       (scale * (double(out.Page.Width()) / m.PhysicalWidth)) * m.DpiX);
    ph = RoundHalfEven(double(h) / w * pw);
  } else {
    ph = RoundHalfEven(m.PrintableHeightIn() *
                       (scale * (double(out.Page.Height()) / m.PhysicalHeight)) * m.DpiY);
    pw = RoundHalfEven(double(w) / h * ph);
  }
  const int left = RoundHalfEven((double(out.Page.Width()) - pw) / 2);
  const int top = RoundHalfEven((double(out.Page.Height()) - ph) / 2);
  out.Picture = {left, top, left + pw, top + ph};
  return out;
}

int ParseCopies(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Digits only from here: from_chars would take a minus sign, which gives 1 anyway.
  if (text.empty() || text.front() < '0' || text.front() > '9') return 1;
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Tested before the range error, so an overlong number followed by letters gives 1, while digits
  // alone give the maximum.
  if (end != text.data() + text.size()) return 1;
  if (ec == std::errc::result_out_of_range) return MaxPrintCopies;
  if (ec != std::errc() || n < 1) return 1;
  return n > MaxPrintCopies ? MaxPrintCopies : int(n);
}
