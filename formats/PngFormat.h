// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// PNG: reading every colour type and bit depth through libpng, writing truecolour.
#pragma once

#include <cstdio>

#include "formats/FileFormats.h"
#include "formats/FileIO.h"
#include "formats/Metadata.h"
#include "platform/gr32/GR32.h"

// The PNG's pixels at 8 bits per channel with their own alpha: the alpha channel, the
// palette's transparency, alpha 0 where a pixel equals the tRNS colour of a grey or
// truecolour picture, 255 everywhere else. With metadata, the photo's metadata is read from
// its chunks too (ReadPngMetadata; set only when the picture is read).
// Throws EFormatError or EBitmapError.
TBitmap32 ReadPng(TInStream& in, TPngInfo& info, TMetadata* metadata = nullptr);

// Truecolour, 8 bits per channel, no alpha, not interlaced, to an open file; large pictures
// are compressed on all cores, into the same bytes on any number of them (PngWriter.cpp).
// With metadata, its chunks follow IHDR (PngChunksOf).
// Throws EFormatError with the reason when the file fails.
void WritePng(std::FILE* file, const TBitmap32& picture, const TMetadata* metadata = nullptr);

// Every pixel over black by its alpha, then opaque: how a PNG opens as a picture.
void FlattenOverBlack(TBitmap32& picture);
