/*
 * Gives a path's extension in lower case; the read and write functions throw an EFileError naming
 * the path.
 */
#include "shell/FileFormats.h"

std::string LowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // Only the last path part counts, so a dot in a folder name is no extension: "/a.b/pic" gives
  // "".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  // The dot is kept: "x/Pic.BMP" ends as ".bmp", "a." as ".".
  std::string ext = name.substr(dot);
  // ASCII letters only, independent of the locale; other bytes stay unchanged.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

void ReadProjectFile(const std::string& path, TBitmap32&, TBitmap32&) {
  throw EFileError("Cannot read " + path + ": not implemented");
}
void WriteProjectFile(const std::string& path, const TBitmap32&, const TBitmap32&) {
  throw EFileError("Cannot write " + path + ": not implemented");
}
TBitmap32 ReadPictureFile(const std::string& path) {
  throw EFileError("Cannot read " + path + ": not implemented");
}
void WritePictureFile(const std::string& path, const TBitmap32&, int) {
  throw EFileError("Cannot write " + path + ": not implemented");
}
TBitmap32 ReadPngFile(const std::string& path, TPngInfo&) {
  throw EFileError("Cannot read " + path + ": not implemented");
}
