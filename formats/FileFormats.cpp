// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/FileFormats.h"

#include "formats/BmpFormat.h"
#include "formats/FileIO.h"
#include "formats/JpegFormat.h"
#include "formats/PngFormat.h"
#include "formats/ProjectFile.h"
#include "platform/SafeFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Routes picture and project files to the codec that handles them, choosing the row of one table
// by the lower-cased extension or, for nameless data, by the first bytes. Readers open the path as
// a stream and run the row's Read inside WithReadErrors, so a decoding failure comes out naming
// the file. Writers check the type and the size first, then fill a TSafeFileWriter, and Commit
// comes last, reached only when nothing threw. EncodePicture takes the same codecs to memory
// instead.
std::string LowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // The directory part goes first, so a dot in a folder name does not count: "/a.b/photo" gives
  // "", while "/a.b/Photo.JPG" gives ".jpg".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

namespace {

TBitmap32 ReadPngFlattened(TInStream& in, TMetadata* metadata) {
  TPngInfo info;
  TBitmap32 picture = ReadPng(in, info, metadata);
  FlattenOverBlack(picture);
  return picture;
}

// A project keeps no metadata.
TBitmap32 ReadProjectPicture(TInStream& in, TMetadata* metadata) {
  if (metadata) metadata->Clear();
  TBitmap32 picture, marks;
  // The stream holds both layers and the reader fills both; the marks are dropped on return.
  ReadProjectStream(in, picture, marks);
  return picture;
}

// A BMP keeps no metadata.
TBitmap32 ReadBmp(TInStream& in, TMetadata* metadata) {
  if (metadata) metadata->Clear();
  return ReadBmpFile(in);
}
void WriteBmp(TSafeFileWriter& out, const TBitmap32& picture, int, const TMetadata*) {
  WriteBmpRecord(out, picture);
}
void WritePngFile(TSafeFileWriter& out, const TBitmap32& picture, int, const TMetadata* metadata) {
  WritePng(out.File(), picture, metadata);
}
void WriteJpegFile(TSafeFileWriter& out, const TBitmap32& picture, int quality,
                   const TMetadata* metadata) {
  WriteJpeg(out.File(), picture, quality, metadata);
}

// The function pointers also serve as identities: EncodePicture compares Write with WriteBmp and
// WritePngFile to pick its path. A null Write is what keeps projects out of IsPictureFile and the
// picture writers.
const TFileType kFileTypes[] = {
    {"Точечный рисунок Windows (*.bmp)", {".bmp", ""}, false, ReadBmp, WriteBmp},
    {"JPEG (*.jpg, *.jpeg)", {".jpg", ".jpeg"}, false, ReadJpeg, WriteJpegFile},
    {"Графические сетевые (*.png)", {".png", ""}, false, ReadPngFlattened, WritePngFile},
    {"Tintavo Project (*.tnv)", {".tnv", ""}, true, ReadProjectPicture, nullptr},
};

void RequirePixels(const std::string& path, const TBitmap32& picture) {
  if (picture.Width() <= 0 || picture.Height() <= 0)
    throw EFileError("Cannot write " + path + ": the picture has no pixels (" +
                     std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                     ")");
}

}  // namespace

std::span<const TFileType> FileTypes() {
  return kFileTypes;
}

const TFileType* FileTypeOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  // Needed because unused extension slots hold "": without this return, a name such as "photo"
  // would match the BMP row.
  if (ext.empty()) return nullptr;
  for (const TFileType& type : kFileTypes)
    for (std::string_view e : type.Extensions)
      if (e == ext) return &type;
  return nullptr;
}

bool IsProjectFile(const std::string& path) {
  const TFileType* type = FileTypeOf(path);
  return type && type->Project;
}

bool IsPictureFile(const std::string& path) {
  const TFileType* type = FileTypeOf(path);
  return type && type->Write;
}

void ReadProjectFile(const std::string& path, TBitmap32& picture, TBitmap32& marks) {
  // Opened outside WithReadErrors, as the constructor's own errors already name the path.
  TFileInStream in(path);
  WithReadErrors(path, [&] { ReadProjectStream(in, picture, marks); });
}

void WriteProjectFile(const std::string& path, const TBitmap32& picture, const TBitmap32& marks) {
  // Checks the picture alone; the size of marks is not looked at here.
  RequirePixels(path, picture);
  TSafeFileWriter out(path);
  WriteProjectStream(out, picture, marks);
  out.Commit();
}

TBitmap32 ReadPictureFile(const std::string& path, TMetadata* metadata) {
  const TFileType* type = FileTypeOf(path);
  // Decided from the name before the file is opened: "a.gif" is reported as type ".gif", and "a"
  // as having no extension.
  if (!type) {
    const std::string ext = LowerExtension(path);
    throw EFileError(
        ReadErrorMessage(path, ext.empty() ? "the file name has no extension that says its type"
                                           : "files of type \"" + ext + "\" cannot be read"));
  }
  return ReadPictureFile(path, *type, metadata);
}

TBitmap32 ReadPictureFile(const std::string& path, const TFileType& type, TMetadata* metadata) {
  TFileInStream in(path);
  return WithReadErrors(path, [&] { return type.Read(in, metadata); });
}

const TFileType* FileTypeOfContent(const std::uint8_t* head, std::size_t n) {
  auto starts = [&](const char* magic, std::size_t k) {
    // The length test comes first, so a head shorter than the signature is a mismatch and memcmp
    // stays within its n bytes.
    return n >= k && std::memcmp(head, magic, k) == 0;
  };
  const char* ext = starts("BM", 2)                  ? ".bmp"
                    : starts("\xFF\xD8\xFF", 3)      ? ".jpg"
                    : starts("\x89PNG\r\n\x1A\n", 8) ? ".png"
                    : starts("TNVF", 4)              ? ".tnv"
                                                     : nullptr;
  // A bare extension works as a path here: in ".png" the last dot is at position 0, so
  // LowerExtension returns the whole string.
  return ext ? FileTypeOf(ext) : nullptr;
}

void WritePictureTo(TSafeFileWriter& out, const TBitmap32& picture, int quality,
                    const TMetadata* metadata) {
  const TFileType* type = FileTypeOf(out.Path());
  // Fail has to leave the function, since type is dereferenced below and may be null here. The
  // type comes from the writer's path, so a writer made for "x.tnv" is refused too.
  if (!type || !type->Write) out.Fail("unknown file type");
  RequirePixels(out.Path(), picture);
  try {
    type->Write(out, picture, quality, metadata);
  } catch (const EFormatError& e) {
    out.Fail(e.what());
  }
}

std::vector<std::uint8_t> EncodePicture(const TFileType& type, const TBitmap32& picture,
                                        int quality, const std::string& name,
                                        const TMetadata* metadata) {
  if (!type.Write) throw EFileError("Cannot write " + name + ": unknown file type");
  RequirePixels(name, picture);
  // BMP needs no stdio, as its record writer takes any TOutStream.
  if (type.Write == WriteBmp) {
    TMemoryOutStream out;
    WriteBmpRecord(out, picture);
    return std::move(out.Bytes);
  }
  // The codecs write through stdio, here into memory.
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  if (!f) throw EFileError("Cannot write " + name + ": " + std::strerror(errno));
  // Holds a reference, not a copy: the stream sets and may move the buffer as it grows, so the
  // pointer to free is the one data has at scope exit.
  struct TFree {
    char*& data;
    ~TFree() { std::free(data); }
  } release{data};
  try {
    // Whatever is neither BMP nor PNG is encoded as JPEG, so a new picture type in the table needs
    // its own branch here.
    if (type.Write == WritePngFile)
      WritePng(f, picture, metadata);
    else
      WriteJpeg(f, picture, quality, metadata);
  } catch (const EFormatError& e) {
    // Closed before the throw, so the stream is finished with the buffer when release frees it.
    std::fclose(f);
    throw EFileError("Cannot write " + name + ": " + e.what());
  }
  // data and size are only final once the stream is flushed or closed, so the bytes are copied
  // after this. A failed close means that the buffered tail did not get into memory.
  if (std::fclose(f) != 0) throw EFileError("Cannot write " + name + ": not enough memory");
  return std::vector<std::uint8_t>(data, data + size);
}

void WritePictureFile(const std::string& path, const TBitmap32& picture, int quality,
                      const TMetadata* metadata) {
  // Refused before anything is made: no file is left behind.
  if (!IsPictureFile(path)) throw EFileError("Cannot write " + path + ": unknown file type");
  RequirePixels(path, picture);
  TSafeFileWriter out(path);
  WritePictureTo(out, picture, quality, metadata);
  out.Commit();
}

TBitmap32 ReadPngFile(const std::string& path, TPngInfo& info) {
  TFileInStream in(path);
  // No extension check and no flattening, unlike ReadPictureFile, so the caller gets the alpha and
  // info that ReadPngFlattened discards.
  return WithReadErrors(path, [&] { return ReadPng(in, info); });
}
