// convert, pack and unpack.
#include <sys/stat.h>

#include <filesystem>

#include "cli/Cli.h"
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

// A .tnv input gives its picture; a .tnv output is a project (a picture input gets an
// empty marks layer, a project input keeps its marks). A picture output holds no marks.
// A picture output keeps a photo input's metadata, unless told to strip it.
int CmdConvert(const TArgs& args) {
  const TParsedArgs p = ParseArgs(args, {"--quality"}, {"--strip-metadata"});
  const int quality = IntOption(p, "--quality", settings::JPEGQuality.Default, 1, 100);
  if (p.positional.size() != 2) throw EUsage("convert needs INPUT and OUTPUT");
  const std::string& input = p.positional[0];
  const std::string& output = p.positional[1];
  const bool projectOut = IsProjectFile(output);
  if (!projectOut && !IsPictureFile(output))
    throw EUsage("OUTPUT must end in " + ExtensionList(true) + ": " + output);

  if (!projectOut) {
    TMetadata metadata;
    const TBitmap32 picture =
        ReadPictureFile(input, p.Has("--strip-metadata") ? nullptr : &metadata);
    WritePictureFile(output, picture, quality, &metadata);
    return 0;
  }
  TBitmap32 picture, marks;
  if (IsProjectFile(input)) {
    ReadProjectFile(input, picture, marks);
  } else {
    picture = ReadPictureFile(input);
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
  TBitmap32 picture = ReadPictureFile(p.positional[0]);
  TBitmap32 marks(picture.Width(), picture.Height(), NoMarkColor);
  ImportMarksFile(p.positional[1], marks);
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
  ReadProjectFile(p.positional[0], picture, marks);
  TSafeFileWriter pictureFile(pictureOut), marksFile(marksOut);
  WritePictureTo(pictureFile, picture, quality);
  WritePictureTo(marksFile, marks, quality);
  pictureFile.Finish();
  marksFile.Finish();
  pictureFile.Commit();
  marksFile.Commit();
  return 0;
}
