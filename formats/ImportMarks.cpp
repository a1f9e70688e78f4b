// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/ImportMarks.h"

#include "formats/FileFormats.h"

#include <algorithm>

namespace {

// Opaque black is the absence of a mark in imported pictures without transparency.
TBitmap32 BlackToNoMark(TBitmap32 bmp) {
  TColor32* p = bmp.Bits();
  for (std::size_t i = 0, n = bmp.PixelCount(); i < n; ++i)
    if (p[i] == clBlack32) p[i] = NoMarkColor;
  return bmp;
}

}  // namespace

void ImportMarksFile(const std::string& path, TBitmap32& marks) {
  DrawImportedMarks(ReadImportedMarks(path), marks);
}

TBitmap32 ReadImportedMarks(const std::string& path) {
  if (IsProjectFile(path)) throw EImportError("*.TNV files cannot be imported");
  const TFileType* type = FileTypeOf(path);
  if (!type) return BlackToNoMark(ReadPictureFile(path));  // which says why it cannot be read
  return ReadImportedMarks(path, *type);
}

TBitmap32 ReadImportedMarks(const std::string& path, const TFileType& type) {
  if (type.Project) throw EImportError("*.TNV files cannot be imported");
  if (type.Read != FileTypeOf(".png")->Read) return BlackToNoMark(ReadPictureFile(path, type));
  TPngInfo info;
  TBitmap32 imported = ReadPngFile(path, info);
  if (info.ColorType == 3) throw EImportError("Palletized PNG files are not supported");
  TColor32* p = imported.Bits();
  const std::size_t n = imported.PixelCount();
  if (info.HasAlpha) {
    // The PNG's own alpha stands.
  } else if (info.HasTransparentColor) {
    // The reader gave alpha 0 to the pixels equal to the transparent colour.
    for (std::size_t i = 0; i < n; ++i)
      if (AlphaComponent(p[i]) == 0 || p[i] == info.TransparentColor) p[i] = NoMarkColor;
  } else {
    imported = BlackToNoMark(std::move(imported));
  }
  return imported;
}

void DrawImportedMarks(const TBitmap32& imported, TBitmap32& marks) {
  if (imported.Empty() || marks.Empty()) return;
  StretchDraw(imported, imported.BoundsRect(), marks, marks.BoundsRect(), TResampler::Nearest,
              TDrawMode::dmBlend);
}

TBitmap32 MarksOfSize(const TBitmap32& marks, int width, int height) {
  // Filled with no-mark pixels first, so whatever the copy doesn't reach is padding. Fitting 100 x
  // 50 marks to 80 x 60 copies 80 pixels in each of 50 rows and leaves the last 10 rows empty.
  TBitmap32 fitted(width, height, NoMarkColor);
  const int w = std::min(marks.Width(), width), h = std::min(marks.Height(), height);
  for (int y = 0; y < h; ++y) std::copy_n(marks.ScanLine(y), w, fitted.ScanLine(y));
  return fitted;
}
