// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// JPEG through libjpeg(-turbo): reading what libjpeg reads, writing 24-bit colour.
#pragma once

#include <cstdio>

#include "formats/FileIO.h"
#include "formats/Metadata.h"
#include "platform/gr32/GR32.h"

// An opaque picture. Grey, YCbCr, RGB, CMYK and YCCK files are read; a truncated or
// corrupt file is an error (libjpeg would only warn and pad the picture with grey). A photo
// with an EXIF orientation comes upright, turned or mirrored as viewers show it (damaged
// EXIF data counts as upright); the picture no longer needs the orientation, and
// WriteJpeg writes none. With metadata, the photo's metadata is gathered too (set only when
// the picture is read; damaged metadata is left out, never an error).
// Throws EFormatError or EBitmapError.
TBitmap32 ReadJpeg(TInStream& in, TMetadata* metadata = nullptr);

// 24-bit colour at quality 1..100 (clamped) to an open file; the alpha is dropped. With
// metadata, its blocks follow the JFIF header (JpegSegmentsOf).
// Throws EFormatError with the reason when libjpeg or the file fails.
void WriteJpeg(std::FILE* file, const TBitmap32& picture, int quality,
               const TMetadata* metadata = nullptr);
