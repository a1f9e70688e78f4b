// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Importing a marks picture onto a document's marks layer.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/gr32/GR32.h"

// Refused imports: "*.TNV files cannot be imported", "Palletized PNG files are not supported".
class EImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the marks picture at path by its extension, turns its no-mark pixels into
// 0x00000000 (by alpha or transparent colour for PNG, opaque black otherwise) and draws it
// stretched (nearest neighbour) and blended over the whole of marks. On any error the
// layer is left as it was.
void ImportMarksFile(const std::string& path, TBitmap32& marks);
// The reading half of it: the marks picture at path with its no-mark pixels 0x00000000.
TBitmap32 ReadImportedMarks(const std::string& path);
// The same for a file whose name does not tell its type (standard input kept in a file),
// read as type.
struct TFileType;
TBitmap32 ReadImportedMarks(const std::string& path, const TFileType& type);
// The same from a picture already read: no-mark conversion done by the caller.
void DrawImportedMarks(const TBitmap32& imported, TBitmap32& marks);
// Marks of width × height from a layer of another size (a project may bring one): cut, or
// padded with no-mark pixels (0), anchored at the top-left corner as the layer is shown.
TBitmap32 MarksOfSize(const TBitmap32& marks, int width, int height);
