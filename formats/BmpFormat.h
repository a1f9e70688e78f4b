// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Windows bitmaps: the reader takes every uncompressed variant and the run-length coded ones
// (RLE8, RLE4); the writer produces the picture record of a project (32 bits per pixel,
// alpha kept, bottom row first).
#pragma once

#include <cstdint>

#include "formats/FileIO.h"
#include "platform/gr32/GR32.h"

// One picture record as it lies inside a project: the file header, the info header, the
// colour table, then the pixel bytes biSizeImage names (or the rows' size when it is 0),
// never more than remain. Leaves the stream at the first byte after the record.
// Throws EFormatError or EBitmapError.
TBitmap32 ReadBmpRecord(TInStream& in);

// A stand-alone BMP file: the pixel data starts at bfOffBits. A 32-bit uncompressed file
// whose fourth bytes are all 0 is read as opaque: that byte is unused in such files, and
// reading it as alpha would make the whole picture invisible.
TBitmap32 ReadBmpFile(TInStream& in);

// The picture record: 54 bytes of headers, then 4·W·H bytes of pixels.
void WriteBmpRecord(TOutStream& out, const TBitmap32& picture);
constexpr std::uint64_t BmpRecordSize(int width, int height) {
  return 54 + 4 * std::uint64_t(width) * std::uint64_t(height);
}
