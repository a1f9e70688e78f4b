// PNG: reading every colour type and bit depth through libpng, writing truecolour.
#pragma once

#include <cstdio>

#include "formats/FileFormats.h"
#include "formats/FileIO.h"
#include "platform/gr32/GR32.h"

// The PNG's pixels at 8 bits per channel with their own alpha: the alpha channel, the
// palette's transparency, alpha 0 where a pixel equals the tRNS colour of a grey or
// truecolour picture, 255 everywhere else. Throws EFormatError or EBitmapError.
TBitmap32 ReadPng(TInStream& in, TPngInfo& info);

// Truecolour, 8 bits per channel, no alpha, not interlaced, to an open file; large pictures
// are compressed on all cores, into the same bytes on any number of them (PngWriter.cpp).
// Throws EFormatError with the reason when the file fails.
void WritePng(std::FILE* file, const TBitmap32& picture);

// Every pixel over black by its alpha, then opaque: how a PNG opens as a picture.
void FlattenOverBlack(TBitmap32& picture);
