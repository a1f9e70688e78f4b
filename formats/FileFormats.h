// Picture and project files: .bmp, .jpg/.jpeg, .png and .tnv projects.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/SafeFile.h"
#include "platform/gr32/GR32.h"

// The lower-cased extension of a path's file name, dot included ("" when none).
std::string LowerExtension(const std::string& path);

// A project: magic "TNVF", the words 1 and 2, the picture record, the marks record.
// Reading changes picture and marks only when the whole project was read.
void ReadProjectFile(const std::string& path, TBitmap32& picture, TBitmap32& marks);
void WriteProjectFile(const std::string& path, const TBitmap32& picture, const TBitmap32& marks);

// By the lower-cased extension: .bmp (32-bit keeps its alpha), .jpg/.jpeg, .png (flattened
// over black, opaque), .tnv (the project's picture). Every other picture is opaque.
TBitmap32 ReadPictureFile(const std::string& path);
// By the lower-cased extension: .bmp (a 32-bit picture record), .jpg/.jpeg (24-bit at
// quality 1..100), .png (truecolour, 8 bits, no alpha). Other extensions write nothing.
// An existing file is replaced only once the new one is complete.
// A picture without pixels (0 x 0) is refused before anything is written, by every writer.
void WritePictureFile(const std::string& path, const TBitmap32& picture, int quality);
// The same into an open writer, named by the path it was made for, without committing it:
// for replacing several files only once all of them are written.
void WritePictureTo(TSafeFileWriter& out, const TBitmap32& picture, int quality);
// True for .bmp, .jpg, .jpeg and .png (the lower-cased extension).
bool IsPictureExtension(const std::string& ext);

// What the PNG reader tells beside the pixels (the import of marks decides by it).
struct TPngInfo {
  int ColorType = 0;      // PNG colour type: 0 grey, 2 rgb, 3 palette, 4 grey+alpha, 6 rgba
  bool HasAlpha = false;  // an alpha channel (colour types 4 and 6)
  bool HasTransparentColor = false;  // a tRNS chunk naming one grey or rgb colour
  TColor32 TransparentColor = 0;     // that colour, opaque, at 8 bits per channel
};
// The PNG's pixels with its own alpha, not flattened: the alpha channel or the palette's
// transparency, alpha 0 for pixels equal to the transparent colour, else 255.
TBitmap32 ReadPngFile(const std::string& path, TPngInfo& info);
