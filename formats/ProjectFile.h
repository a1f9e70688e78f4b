// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The project file: "TNVF", the words 1 and 2, the picture record, the marks record.
#pragma once

#include "formats/FileIO.h"
#include "platform/gr32/GR32.h"

// Reads the 12-byte header (not checked) and the two picture records. picture and marks
// change only when both records were read. Throws EFormatError or EBitmapError.
void ReadProjectStream(TInStream& in, TBitmap32& picture, TBitmap32& marks);
void WriteProjectStream(TOutStream& out, const TBitmap32& picture, const TBitmap32& marks);
