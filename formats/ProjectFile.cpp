// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/ProjectFile.h"

#include <utility>

#include "formats/BmpFormat.h"

namespace {

// Stores a project as a 12-byte header and two BMP records, picture before marks, an order that
// reader and writer must share, and rethrows a failed record's error as EFormatError with that
// record's name added.
TBitmap32 ReadRecord(TInStream& in, const char* which) {
  try {
    return ReadBmpRecord(in);
  } catch (const EFormatError& e) {
    throw EFormatError(std::string(e.what()) + ", in the " + which + " record");
  } catch (const EBitmapError& e) {
    throw EFormatError(std::string(e.what()) + ", in the " + which + " record");
  }
}

}  // namespace

void ReadProjectStream(TInStream& in, TBitmap32& picture, TBitmap32& marks) {
  std::uint8_t header[12];
  in.ReadExact(header, sizeof header, "project header");
  // Both records are decoded into locals, so an exception from the second one leaves the caller's
  // bitmaps untouched.
  TBitmap32 p = ReadRecord(in, "picture");
  TBitmap32 m = ReadRecord(in, "marks");
  // Moved, not copied: a large project would otherwise be held twice at the end.
  picture = std::move(p);
  marks = std::move(m);
}

void WriteProjectStream(TOutStream& out, const TBitmap32& picture, const TBitmap32& marks) {
  std::uint8_t header[12] = {'T', 'N', 'V', 'F'};
  PutU32(header + 4, 1);
  PutU32(header + 8, 2);
  out.Write(header, sizeof header);
  WriteBmpRecord(out, picture);
  WriteBmpRecord(out, marks);
}
