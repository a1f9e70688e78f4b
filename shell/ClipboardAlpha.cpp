// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/ClipboardAlpha.h"

#include <string>

#include "formats/ImportMarks.h"
#include "formats/PngFormat.h"

// Packs a picture's alpha into a byte record, puts such a record back, and prepares pasted
// pictures. PasteStrokesOnto flattens the picture, applies the record if there is one, and only
// then draws on the marks.
std::vector<std::uint8_t> MakeAlphaRecord(const TBitmap32& bitmap) {
  const std::size_t n = bitmap.PixelCount();
  std::vector<std::uint8_t> record(4 + n);
  // A 20 × 15 picture has 300 pixels, 0x12C: the record begins 0x2C, 1, 0, 0 and is 304 bytes
  // long.
  for (int i = 0; i < 4; ++i) record[std::size_t(i)] = std::uint8_t(std::uint32_t(n) >> (8 * i));
  const TColor32* p = bitmap.Bits();
  for (std::size_t i = 0; i < n; ++i) record[4 + i] = AlphaComponent(p[i]);
  return record;
}

void ApplyAlphaRecord(std::span<const std::uint8_t> record, TBitmap32& bitmap) {
  const std::size_t size = record.size();
  if (size < 4)
    throw EClipboardError("The clipboard's alpha channel is cut short: " + std::to_string(size) +
                          " bytes, not even the pixel count");
  const std::uint32_t count = std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 |
                              std::uint32_t(record[2]) << 16 | std::uint32_t(record[3]) << 24;
  const std::size_t n = bitmap.PixelCount();
  if (count != n)
    throw EClipboardError("The clipboard's alpha channel is for " + std::to_string(count) +
                          " pixels, its picture has " + std::to_string(n));
  // size is at least 4 by now, so the subtraction cannot wrap.
  if (size - 4 < n)
    throw EClipboardError("The clipboard's alpha channel is cut short: " +
                          std::to_string(size - 4) + " of " + std::to_string(n) + " bytes");
  TColor32* p = bitmap.Bits();
  for (std::size_t i = 0; i < n; ++i) p[i] = (p[i] & 0x00FFFFFFu) | TColor32(record[4 + i]) << 24;
}

TBitmap32 OpaqueColors(const TBitmap32& bitmap) {
  TBitmap32 out(bitmap);
  TColor32* p = out.Bits();
  for (std::size_t i = 0, n = out.PixelCount(); i < n; ++i) p[i] |= 0xFF000000u;
  return out;
}

TBitmap32 FlattenedPicture(TBitmap32 pasted) {
  // pasted is a by-value copy, so the caller's picture keeps its alpha.
  FlattenOverBlack(pasted);
  return pasted;
}

void PasteStrokesOnto(TBitmap32 pasted, std::optional<std::span<const std::uint8_t>> record,
                      TBitmap32& marks) {
  FlattenOverBlack(pasted);
  // Must follow the flattening, which would make the restored alpha opaque again. A bad record
  // throws here, before marks is touched.
  if (record) ApplyAlphaRecord(*record, pasted);
  DrawImportedMarks(pasted, marks);
}
