// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// convert, pack and unpack.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/Cli.h"
#include "cli/StdStreams.h"
#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "platform/SafeFile.h"
#include "platform/SettingsTable.h"

namespace {

void RequirePictureName(const std::string& what, const std::string& path) {
  if (!IsPictureFile(path))
    throw EUsage(what + " must end in " + ExtensionList(false) + ": " + path);
}

// Whether two names reach one file: the same device and inode for files that exist (links,
// "./" and "../" spellings), the same canonical path for files still to be made (also the
// target of a dangling link, which the writer creates).
bool SameFile(const std::string& nameA, const std::string& nameB) {
  const std::string a = WriteTarget(nameA), b = WriteTarget(nameB);
  struct stat sa {
  }, sb{};
  const bool hasA = stat(a.c_str(), &sa) == 0, hasB = stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA != hasB) return false;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

// The type --format names (png, jpeg or bmp), or null without it.
const TFileType* FormatOption(const TParsedArgs& p) {
  const std::string* f = p.Value("--format");
  if (!f) return nullptr;
  const std::string ext = *f == "png"                   ? ".png"
                          : *f == "jpeg" || *f == "jpg" ? ".jpg"
                          : *f == "bmp"                 ? ".bmp"
                                                        : "";
  if (ext.empty()) throw EUsage("--format must be png, jpeg or bmp, not \"" + *f + "\"");
  return FileTypeOf(ext);
}

// At most one input of a command may be "-".
void RequireOneStandardInput(const std::vector<std::string>& inputs) {
  int n = 0;
  for (const std::string& in : inputs) n += in == "-";
  if (n > 1) throw EUsage("only one input may be - (standard input)");
}

// A .tnv input gives its picture; a .tnv output is a project (a picture input gets an
// empty marks layer, a project input keeps its marks). A picture output holds no marks.
// "-" reads standard input, or writes standard output as the --format type (PNG without).
// A picture output keeps a photo input's metadata, unless told to strip it.
int CmdConvert(const TArgs& args) {
  const TParsedArgs p = ParseArgs(args, {"--quality", "--format"}, {"--strip-metadata"});
  const int quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);
  const TFileType* format = FormatOption(p);
  if (p.positional.size() != 2) throw EUsage("convert needs INPUT and OUTPUT");
  const std::string& output = p.positional[1];
  const bool toStdout = output == "-";
  const bool projectOut = !toStdout && IsProjectFile(output);
  if (!toStdout && !projectOut && !IsPictureFile(output))
    throw EUsage("OUTPUT must end in " + ExtensionList(true) + " or be -: " + output);
  if (!toStdout && format && FileTypeOf(output) != format)
    throw EUsage("--format names the type of OUTPUT -; " + output + " goes by its extension");
  if (toStdout && isatty(STDOUT_FILENO) == 1)
    throw EUsage("OUTPUT - writes the picture to standard output, which is a terminal here");
  const TInput input = InputOf(p.positional[0]);

  if (!projectOut) {
    TMetadata metadata;
    const TBitmap32 picture =
        ReadPictureInput(input, true, p.Has("--strip-metadata") ? nullptr : &metadata);
    if (toStdout)
      WriteStandardOutput(EncodePicture(format ? *format : *FileTypeOf(".png"), picture, quality,
                                        kStandardOutputName, &metadata));
    else
      WritePictureFile(output, picture, quality, &metadata);
    return 0;
  }
  TBitmap32 picture, marks;
  if (IsProjectInput(input)) {
    ReadProjectInput(input, picture, marks);
  } else {
    picture = ReadPictureInput(input, false);
    marks.SetSize(picture.Width(), picture.Height());
  }
  WriteProjectFile(output, picture, marks);
  return 0;
}

// The marks are imported onto an empty layer of the picture's size, as Import marks does.
int CmdPack(const TArgs& args) {
  const TParsedArgs p = ParseArgs(args, {}, {});
  if (p.positional.size() != 3) throw EUsage("pack needs PICTURE, MARKS and OUT.tnv");
  const std::string& output = p.positional[2];
  if (!IsProjectFile(output)) throw EUsage("the project must end in .tnv: " + output);
  RequireOneStandardInput({p.positional[0], p.positional[1]});
  const TInput pictureIn = InputOf(p.positional[0]);
  TBitmap32 picture = ReadPictureInput(pictureIn, true);
  TBitmap32 marks(picture.Width(), picture.Height(), NoMarkColor);
  DrawImportedMarks(ReadMarksInput(InputOf(p.positional[1])), marks);
  WriteProjectFile(output, picture, marks);
  return 0;
}

// A .bmp keeps the marks' alpha; the other types drop it. Both files are written in full
// before either replaces what was there, so a failed write leaves both as they were.
int CmdUnpack(const TArgs& args) {
  const TParsedArgs p = ParseArgs(args, {"--quality"}, {});
  const int quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);
  if (p.positional.size() != 3) throw EUsage("unpack needs IN.tnv, PICTURE and MARKS");
  const std::string& pictureOut = p.positional[1];
  const std::string& marksOut = p.positional[2];
  RequirePictureName("PICTURE", pictureOut);
  RequirePictureName("MARKS", marksOut);
  if (pictureOut == marksOut || SameFile(pictureOut, marksOut))
    throw EUsage("PICTURE and MARKS must be different files");
  TBitmap32 picture, marks;
  ReadProjectInput(InputOf(p.positional[0]), picture, marks);
  TSafeFileWriter pictureFile(pictureOut), marksFile(marksOut);
  WritePictureTo(pictureFile, picture, quality);
  WritePictureTo(marksFile, marks, quality);
  pictureFile.Finish();
  marksFile.Finish();
  pictureFile.Commit();
  marksFile.Commit();
  return 0;
}
