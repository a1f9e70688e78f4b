#include "formats/FileFormats.h"

#include "formats/BmpFormat.h"
#include "formats/FileIO.h"
#include "formats/JpegFormat.h"
#include "formats/PngFormat.h"
#include "formats/ProjectFile.h"
#include "platform/SafeFile.h"

#include <string>

std::string LowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

namespace {

void RequirePixels(const std::string& path, const TBitmap32& picture) {
  if (picture.Width() <= 0 || picture.Height() <= 0)
    throw EFileError("Cannot write " + path + ": the picture has no pixels (" +
                     std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                     ")");
}

}  // namespace

void ReadProjectFile(const std::string& path, TBitmap32& picture, TBitmap32& marks) {
  TFileInStream in(path);
  WithReadErrors(path, [&] { ReadProjectStream(in, picture, marks); });
}

void WriteProjectFile(const std::string& path, const TBitmap32& picture, const TBitmap32& marks) {
  RequirePixels(path, picture);
  TSafeFileWriter out(path);
  WriteProjectStream(out, picture, marks);
  out.Commit();
}

TBitmap32 ReadPictureFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".tnv") {
    TBitmap32 picture, marks;
    ReadProjectFile(path, picture, marks);
    return picture;
  }
  if (ext != ".bmp" && ext != ".jpg" && ext != ".jpeg" && ext != ".png")
    throw EFileError(
        ReadErrorMessage(path, ext.empty() ? "the file name has no extension that says its type"
                                           : "files of type \"" + ext + "\" cannot be read"));
  TFileInStream in(path);
  return WithReadErrors(path, [&] {
    if (ext == ".bmp") return ReadBmpFile(in);
    if (ext == ".png") {
      TPngInfo info;
      TBitmap32 picture = ReadPng(in, info);
      FlattenOverBlack(picture);
      return picture;
    }
    return ReadJpeg(in);
  });
}

bool IsPictureExtension(const std::string& ext) {
  return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

void WritePictureTo(TSafeFileWriter& out, const TBitmap32& picture, int quality) {
  const std::string ext = LowerExtension(out.Path());
  if (!IsPictureExtension(ext)) out.Fail("files of type \"" + ext + "\" cannot be written");
  RequirePixels(out.Path(), picture);
  try {
    if (ext == ".bmp")
      WriteBmpRecord(out, picture);
    else if (ext == ".png")
      WritePng(out.File(), picture);
    else
      WriteJpeg(out.File(), picture, quality);
  } catch (const EFormatError& e) {
    out.Fail(e.what());
  }
}

void WritePictureFile(const std::string& path, const TBitmap32& picture, int quality) {
  if (!IsPictureExtension(LowerExtension(path))) return;
  RequirePixels(path, picture);
  TSafeFileWriter out(path);
  WritePictureTo(out, picture, quality);
  out.Commit();
}

TBitmap32 ReadPngFile(const std::string& path, TPngInfo& info) {
  TFileInStream in(path);
  return WithReadErrors(path, [&] { return ReadPng(in, info); });
}
