// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Picture and project files: .bmp, .jpg/.jpeg, .png and .tnv projects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Metadata.h"
#include "platform/SafeFile.h"
#include "platform/gr32/GR32.h"

class TInStream;

// The lower-cased extension of a path's file name, dot included ("" when none).
std::string LowerExtension(const std::string& path);

// One type of file the program reads and writes, by its extensions.
struct TFileType {
  // Its entry in the open and save dialogs, as shown (UTF-8).
  const char* Description;
  // Lower-cased, dot included; the first is the one a new name gets ("" for none more).
  std::array<std::string_view, 2> Extensions;
  // A project keeps the marks beside the picture (ReadProjectFile, WriteProjectFile).
  bool Project;
  // The picture of a whole file (a project's picture); throws EFormatError. Fills metadata,
  // when given, with what the file keeps of it (nothing for a BMP or a project).
  TBitmap32 (*Read)(TInStream& in, TMetadata* metadata);
  // Pictures only: writes the picture at a JPEG quality of 1..100 (used by JPEG alone), with
  // the metadata when given (JPEG and PNG keep it, BMP none).
  void (*Write)(TSafeFileWriter& out, const TBitmap32& picture, int quality,
                const TMetadata* metadata);
};
// In the order of the open and save dialogs: bmp, JPEG, png, project.
std::span<const TFileType> FileTypes();
// The dialogs' last entry, every type at once.
inline constexpr const char* kAllPicturesDescription = "Файлы изображений";
// The type of a path by its extension (letter case aside), or null.
const TFileType* FileTypeOf(const std::string& path);
bool IsProjectFile(const std::string& path);
// A type WritePictureFile writes.
bool IsPictureFile(const std::string& path);

// A project: magic "TNVF", the words 1 and 2, the picture record, the marks record.
// Reading changes picture and marks only when the whole project was read.
void ReadProjectFile(const std::string& path, TBitmap32& picture, TBitmap32& marks);
void WriteProjectFile(const std::string& path, const TBitmap32& picture, const TBitmap32& marks);

// By the lower-cased extension: .bmp (32-bit keeps its alpha), .jpg/.jpeg, .png (flattened
// over black, opaque), .tnv (the project's picture). Every other picture is opaque.
// With metadata, it gets the photo's EXIF, XMP, IPTC and ICC profile from a JPEG or PNG
// file (see Metadata.h) and is cleared for the other types; damaged metadata is left out
// and never keeps the picture from being read.
TBitmap32 ReadPictureFile(const std::string& path, TMetadata* metadata = nullptr);
// The same for a file whose name does not tell its type (standard input kept in a file),
// read as type.
TBitmap32 ReadPictureFile(const std::string& path, const TFileType& type,
                          TMetadata* metadata = nullptr);
// The type a file's first bytes show: "BM" a BMP, FF D8 FF a JPEG, the PNG signature, "TNVF"
// a project (which the project reader itself does not require); null for none of them.
const TFileType* FileTypeOfContent(const std::uint8_t* head, std::size_t n);
// By the lower-cased extension: .bmp (a 32-bit picture record), .jpg/.jpeg (24-bit at
// quality 1..100), .png (truecolour, 8 bits, no alpha). Any other extension (a project's
// too) throws EFileError "Cannot write <path>: unknown file type" and writes nothing.
// An existing file is replaced only once the new one is complete.
// A picture without pixels (0 x 0) is refused before anything is written, by every writer.
// With metadata, a JPEG or PNG file keeps it (its EXIF orientation 1 and no thumbnail, as
// the picture is written upright); a BMP file keeps none.
void WritePictureFile(const std::string& path, const TBitmap32& picture, int quality,
                      const TMetadata* metadata = nullptr);
// The same into an open writer, named by the path it was made for, without committing it:
// for replacing several files only once all of them are written.
void WritePictureTo(TSafeFileWriter& out, const TBitmap32& picture, int quality,
                    const TMetadata* metadata = nullptr);
// The bytes WritePictureFile writes for a file of type (a picture type), with the metadata
// as there, for output that is not a file (standard output); name is the output's in
// messages ("Cannot write <name>: ...").
std::vector<std::uint8_t> EncodePicture(const TFileType& type, const TBitmap32& picture,
                                        int quality, const std::string& name,
                                        const TMetadata* metadata = nullptr);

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
