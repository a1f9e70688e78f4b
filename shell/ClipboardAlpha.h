// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The marks on the clipboard: their colours as an opaque picture, their alpha in a record
// of its own that other programs knowing the format name read as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/gr32/GR32.h"

// The registered name of the alpha record, and the same record under a type of ours.
inline constexpr char AlphaRecordFormat[] = "G32 Bitmap32 Alpha Channel";
inline constexpr char AlphaRecordMimeType[] = "application/x-tintavo-marks-alpha";

// The clipboard refused, or what it held cannot be used.
class EClipboardError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pixel count W·H as 32-bit little-endian, then each pixel's alpha, top row first.
std::vector<std::uint8_t> MakeAlphaRecord(const TBitmap32& bitmap);

// Puts the record's alpha bytes into the pixels. A record whose count is not the
// picture's pixel count, or that is shorter than its count, throws EClipboardError and
// leaves the picture as it was; bytes after the count's end are ignored.
void ApplyAlphaRecord(std::span<const std::uint8_t> record, TBitmap32& bitmap);

// Red, green and blue of every pixel, whatever its alpha, made opaque (no mark: black).
TBitmap32 OpaqueColors(const TBitmap32& bitmap);

// A pasted picture made opaque the way an opened PNG is: flattened over black.
TBitmap32 FlattenedPicture(TBitmap32 pasted);

// Paste strokes: the pasted picture made opaque, then given the record's alpha when there
// is one (or none), drawn over the whole marks layer stretched nearest-neighbour
// and blended. On an error the layer is left as it was.
void PasteStrokesOnto(TBitmap32 pasted, std::optional<std::span<const std::uint8_t>> record,
                      TBitmap32& marks);
