// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli convert, pack and unpack, run as a user runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;

namespace {

TEST(CliFiles, ConvertRoundTripsPicturesExactly) {
  TScratch dir;
  const std::string photo = DataPath("chelsea.png");
  ASSERT_EQ(Cli(dir, {"convert", photo, dir("a.bmp")}).status, 0);
  ASSERT_EQ(Cli(dir, {"convert", dir("a.bmp"), dir("b.png")}).status, 0);
  ASSERT_EQ(Cli(dir, {"convert", dir("b.png"), dir("c.tnv")}).status, 0);
  ASSERT_EQ(Cli(dir, {"convert", dir("c.tnv"), dir("d.bmp")}).status, 0);
  const TBitmap32 original = ReadPictureFile(photo);
  EXPECT_TRUE(ReadPictureFile(dir("b.png")).SamePixels(original));
  // Both BMPs hold the photo, one written straight from it and one after a pass through PNG and
  // project, so equal bytes mean that no step on the way lost anything.
  EXPECT_EQ(ReadBytes(dir("a.bmp")), ReadBytes(dir("d.bmp")));
  // A picture becomes a project with an empty marks layer of its size.
  TBitmap32 p, m;
  ReadProjectFile(dir("c.tnv"), p, m);
  EXPECT_TRUE(p.SamePixels(original));
  EXPECT_TRUE(m.SamePixels(TBitmap32(original.Width(), original.Height(), NoMarkColor)));
  // JPEG by the quality asked for.
  ASSERT_EQ(Cli(dir, {"convert", "--quality", "20", photo, dir("lo.jpg")}).status, 0);
  // The option may also follow the files and be joined to its value by an equals sign, and the
  // extension may be in capitals.
  ASSERT_EQ(Cli(dir, {"convert", photo, dir("hi.JPEG"), "--quality=98"}).status, 0);
  EXPECT_LT(ReadBytes(dir("lo.jpg")).size() * 2, ReadBytes(dir("hi.JPEG")).size());
}

TEST(CliFiles, ConvertDecodesBmpVariants) {
  TScratch dir;
  for (const char* name :
       {"pal1", "pal4", "pal8-topdown", "os2-pal8", "rgb565-bf40", "rgba32-v5"}) {
    ASSERT_EQ(
        Cli(dir, {"convert", DataPath(std::string("bmp/") + name + ".bmp"), dir("x.bmp")}).status,
        0)
        << name;
    // The reference is read as 11 x 7 pixels; a difference of 1 per channel passes, which leaves
    // room for rounding when 5-bit and 6-bit channels are widened to 8 bits.
    const TBitmap32 ref = ReadRgbaReference(DataPath(std::string("bmp/") + name + ".rgba"), 11, 7);
    EXPECT_LE(MaxChannelDiff(ReadPictureFile(dir("x.bmp")), ref), 1) << name;
  }
}

TEST(CliFiles, PhotosAreReadUprightAsInTheEditor) {
  TScratch dir;
  // Stored 3 x 2, shown 2 x 3: the picture and its marks the same way up.
  const std::string turned = DataPath("exif/orient-6.jpg");
  ASSERT_EQ(Cli(dir, {"convert", turned, dir("x.png")}).status, 0);
  EXPECT_TRUE(ReadPictureFile(dir("x.png")).SamePixels(ReadPictureFile(turned)));
  ASSERT_EQ(Cli(dir, {"pack", turned, DataPath("exif/orient-8.jpg"), dir("p.tnv")}).status, 0);
  TBitmap32 p, m;
  ReadProjectFile(dir("p.tnv"), p, m);
  EXPECT_TRUE(p.SamePixels(ReadPictureFile(turned)));
  // The layer has the upright size, 2 x 3, as the import draws into a bitmap that already has the
  // picture's size.
  TBitmap32 marks(2, 3, NoMarkColor);
  ImportMarksFile(DataPath("exif/orient-8.jpg"), marks);
  EXPECT_TRUE(m.SamePixels(marks));
}

TEST(CliFiles, PackAndUnpackRoundTrip) {
  TScratch dir;
  // Marks: white background is a mark, black is none; a picture half the size.
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  TBitmap32 strokes(300, 200, clBlack32);
  // The stroke is one pixel high, on row 100 of 200. At twice the size it covers rows 200 and 201,
  // which is why (100, 201) is looked at below; (100, 50) comes from the black at (50, 25).
  for (int x = 10; x < 290; ++x) strokes.SetPixel(x, 100, 0xFFFF8000u);
  WritePictureFile(dir("strokes.png"), strokes, 90);
  ASSERT_EQ(Cli(dir, {"pack", DataPath("coffee.png"), dir("strokes.png"), dir("p.tnv")}).status, 0);
  TBitmap32 p, m;
  ReadProjectFile(dir("p.tnv"), p, m);
  EXPECT_TRUE(p.SamePixels(picture));
  TBitmap32 expected(600, 400, NoMarkColor);
  ImportMarksFile(dir("strokes.png"), expected);
  EXPECT_TRUE(m.SamePixels(expected));
  EXPECT_EQ(m.Pixel(100, 201), 0xFFFF8000u);
  EXPECT_EQ(m.Pixel(100, 50), NoMarkColor);

  ASSERT_EQ(Cli(dir, {"unpack", dir("p.tnv"), dir("pic.png"), dir("marks.bmp")}).status, 0);
  EXPECT_TRUE(ReadPictureFile(dir("pic.png")).SamePixels(picture));
  EXPECT_TRUE(ReadPictureFile(dir("marks.bmp")).SamePixels(m));  // alpha kept
  // Packing the unpacked files again must give the same project byte for byte, which needs the
  // alpha in marks.bmp: it tells marks from unmarked pixels.
  ASSERT_EQ(Cli(dir, {"pack", dir("pic.png"), dir("marks.bmp"), dir("q.tnv")}).status, 0);
  EXPECT_EQ(ReadBytes(dir("q.tnv")), ReadBytes(dir("p.tnv")));
}

TEST(CliFiles, ErrorsAreOneLineWithStatusOne) {
  TScratch dir;
  ExpectError(Cli(dir, {"convert", dir("missing.png"), dir("x.bmp")}), "Cannot read");
  Bytes rle = ReadBytes(DataPath("bmp/rle8.bmp"));
  // Dropping the last 40 bytes takes the end-of-bitmap code away while the headers stay whole, so
  // the error comes from decoding the pixels.
  rle.resize(rle.size() - 40);
  WriteBytes(dir("cut.bmp"), rle);
  ExpectError(Cli(dir, {"convert", dir("cut.bmp"), dir("x.png")}),
              "truncated (RLE data ends before the end-of-bitmap code)");
  ExpectError(Cli(dir, {"convert", DataPath("jpeg/truncated.jpg"), dir("x.png")}), "truncated");
  ExpectError(Cli(dir, {"convert", DataPath("coffee.png"), dir("no/folder/x.png")}),
              "Cannot write");
  ExpectError(Cli(dir, {"pack", DataPath("coffee.png"), DataPath("png/pal8.png"), dir("p.tnv")}),
              "Palletized PNG files are not supported");
  // A valid project, so that pack turns it down as a marks file for its type and not for being
  // damaged.
  WriteProjectFile(dir("p.tnv"), TBitmap32(2, 2), TBitmap32(2, 2));
  ExpectError(Cli(dir, {"pack", DataPath("coffee.png"), dir("p.tnv"), dir("q.tnv")}),
              "*.TNV files cannot be imported");
  ExpectError(Cli(dir, {"unpack", DataPath("coffee.png"), dir("a.png"), dir("b.png")}),
              "Cannot read");
  // The commands that failed must not leave an output behind, not even the first of unpack's two.
  EXPECT_FALSE(std::filesystem::exists(dir("q.tnv")));
  EXPECT_FALSE(std::filesystem::exists(dir("a.png")));
}

TEST(CliFiles, BadUsageIsStatusTwo) {
  TScratch dir;
  const std::string in = DataPath("coffee.png");
  // Too few or too many files, unknown or missing extensions, bad or missing option values, an
  // unknown option, and one output named twice. p.tnv is not created here, so status 2 for unpack
  // also shows that the arguments are checked before the project is read.
  const std::vector<std::vector<std::string>> cases = {
      {"convert", in},
      {"convert", in, dir("x.bmp"), dir("y.bmp")},
      {"convert", in, dir("x.gif")},
      {"convert", in, dir("x")},
      {"convert", "--quality", "0", in, dir("x.jpg")},
      {"convert", "--quality", "high", in, dir("x.jpg")},
      {"convert", "--quality"},
      {"convert", "--colour", in, dir("x.bmp")},
      {"pack", in, in},
      {"pack", in, in, dir("x.bmp")},
      {"unpack", dir("p.tnv"), dir("a.png")},
      {"unpack", dir("p.tnv"), dir("a.png"), dir("b.tnv")},
      {"unpack", dir("p.tnv"), dir("a.png"), dir("a.png")},
  };
  for (const auto& args : cases) {
    const TRun r = Cli(dir, args);
    EXPECT_EQ(r.status, 2) << args.size() << " " << args.back() << ": " << r.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("tintavo-cli: ", 0), 0u) << r.err;
  }
  // Refused commands leave the folder empty, without outputs or temporary files.
  EXPECT_EQ(dir.Names().size(), 0u);
}

TEST(CliFiles, AFailedWriteKeepsTheOldFile) {
  TScratch dir;
  WritePictureFile(dir("out.bmp"), TBitmap32(2, 2, clWhite32), 90);
  const Bytes before = ReadBytes(dir("out.bmp"));
  // A file-size limit of 512 bytes makes the write fail midway: with SIGXFSZ ignored by the
  // caller, and with its default action (the tool ignores it itself, so that the write fails
  // with EFBIG instead of the tool being killed).
  for (const std::string trap : {"trap '' XFSZ; ", ""}) {
    const TRun r =
        Cli(dir, {"convert", DataPath("coffee.png"), dir("out.bmp")}, trap + "ulimit -f 1; ");
    ExpectError(r, "Cannot write " + dir("out.bmp"));
    // This text belongs to EFBIG, so the write did run into the limit and did not fail earlier for
    // another reason.
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir("out.bmp")), before);
    // The old file is the only name left, so the partly written data was cleaned up; the second
    // pass starts from the same state.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.bmp"});
  }
}

TEST(CliFiles, UnpackRefusesOneFileUnderTwoNames) {
  TScratch dir;
  WriteProjectFile(dir("p.tnv"), TBitmap32(3, 2, clWhite32), TBitmap32(3, 2, 0xFFFF0000u));
  std::filesystem::create_directory(dir("sub"));
  WritePictureFile(dir("old.png"), TBitmap32(1, 1, clBlack32), 90);
  ASSERT_EQ(symlink("old.png", dir("link.png").c_str()), 0);
  ASSERT_EQ(symlink("new.png", dir("dangling.png").c_str()), 0);
  const Bytes before = ReadBytes(dir("old.png"));
  const std::vector<std::vector<std::string>> pairs = {
      {dir("old.png"), dir("link.png")},        // a symbolic link to the other
      {dir("old.png"), dir("sub/../old.png")},  // an existing file, spelled twice
      {dir("new.png"), dir("sub/../new.png")},  // a file still to be made
      {dir("new.png"), dir("./new.png")},
      {dir("dangling.png"), dir("new.png")},  // a link to a file still to be made
  };
  for (const auto& pair : pairs) {
    const TRun r = Cli(dir, {"unpack", dir("p.tnv"), pair[0], pair[1]});
    EXPECT_EQ(r.status, 2) << pair[1] << ": " << r.err;
    EXPECT_NE(r.err.find("must be different files"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadBytes(dir("old.png")), before);
  EXPECT_FALSE(std::filesystem::exists(dir("new.png")));
  EXPECT_EQ(dir.Names().size(), 5u);  // p.tnv, sub, old.png, link.png, dangling.png
}

TEST(CliFiles, UnpackReplacesNeitherFileWhenTheSecondWriteFails) {
  TScratch dir;
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  // The marks layer has the picture's 600 x 400 pixels, so its BMP takes 600 * 400 * 4 = 960000
  // bytes. The limit of 400 blocks is 204800 bytes with blocks of 512, or 409600 with blocks of
  // 1024, and stops it either way.
  WriteProjectFile(dir("p.tnv"), picture, TBitmap32(picture.Width(), picture.Height()));
  WritePictureFile(dir("pic.jpg"), TBitmap32(1, 1, clWhite32), 90);
  WritePictureFile(dir("marks.bmp"), TBitmap32(1, 1, clWhite32), 90);
  const Bytes pic = ReadBytes(dir("pic.jpg")), marks = ReadBytes(dir("marks.bmp"));
  // Room for the picture's JPEG (tens of KB) but not for the marks' 32-bit BMP (about 1 MB).
  ExpectError(
      Cli(dir, {"unpack", dir("p.tnv"), dir("pic.jpg"), dir("marks.bmp")}, "ulimit -f 400; "),
      "File too large");
  // The JPEG fits under the limit, so its old bytes survive only if the first output is not put in
  // place until the second has been written too.
  EXPECT_EQ(ReadBytes(dir("pic.jpg")), pic);
  EXPECT_EQ(ReadBytes(dir("marks.bmp")), marks);
  // p.tnv, pic.jpg and marks.bmp: no temporary file is left of either output.
  EXPECT_EQ(dir.Names().size(), 3u);
  // Without the limit both are replaced.
  ASSERT_EQ(Cli(dir, {"unpack", dir("p.tnv"), dir("pic.jpg"), dir("marks.bmp")}).status, 0);
  // The same command now succeeds, so the limit alone caused the failure above.
  EXPECT_NE(ReadBytes(dir("pic.jpg")), pic);
  EXPECT_NE(ReadBytes(dir("marks.bmp")), marks);
}

// Names up to ext4's limit of 255 bytes, in ASCII and in Cyrillic (two bytes a letter).
TEST(CliFiles, OutputNamesUpToTheNameLimitAreWritten) {
  TScratch dir;
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  auto nameOf = [](std::size_t bytes, const std::string& unit, const std::string& ext) {
    std::string name;
    while (name.size() + unit.size() + ext.size() <= bytes) name += unit;
    return name + std::string(bytes - ext.size() - name.size(), 'x') + ext;
  };
  const std::vector<std::string> names = {nameOf(250, "a", ".png"), nameOf(255, "b", ".bmp"),
                                          nameOf(255, "фото", ".png"), nameOf(250, "ф", ".tnv")};
  for (const std::string& name : names) {
    ASSERT_LE(name.size(), 255u);
    for (int again = 0; again < 2; ++again) {  // made, then replaced
      const TRun r = Cli(dir, {"convert", DataPath("coffee.png"), dir(name)});
      ASSERT_EQ(r.status, 0) << name.size() << ": " << r.err;
    }
    TBitmap32 p, m;
    if (IsProjectFile(name))
      ReadProjectFile(dir(name), p, m);
    else
      p = ReadPictureFile(dir(name));
    EXPECT_TRUE(p.SamePixels(picture)) << name;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    std::filesystem::remove(dir(name));
  }
  // Both outputs of unpack at the limit.
  WriteProjectFile(dir("p.tnv"), picture, TBitmap32(picture.Width(), picture.Height()));
  const std::string pic = nameOf(255, "п", ".png"), marks = nameOf(255, "м", ".bmp");
  ASSERT_EQ(Cli(dir, {"unpack", dir("p.tnv"), dir(pic), dir(marks)}).status, 0);
  EXPECT_TRUE(ReadPictureFile(dir(pic)).SamePixels(picture));
  EXPECT_EQ(dir.Names().size(), 3u);
  // One byte more is refused at once, and nothing is made.
  const std::string over = nameOf(256, "a", ".png");
  ExpectError(Cli(dir, {"convert", DataPath("coffee.png"), dir(over)}), "File name too long");
  EXPECT_EQ(dir.Names().size(), 3u);
}

// A link is written through whether its target exists or not: the link stays.
TEST(CliFiles, ALinkAsOutputKeepsTheLinkAndWritesItsTarget) {
  TScratch dir;
  std::filesystem::create_directory(dir("sub"));
  const TBitmap32 picture = ReadPictureFile(DataPath("coffee.png"));
  const std::vector<std::string> targets = {"made.png", "sub/made.png", dir("abs.png")};
  for (const std::string& target : targets) {
    const std::string link = dir("link.png");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    for (int again = 0; again < 2; ++again) {  // dangling, then to the file just made
      const TRun r = Cli(dir, {"convert", DataPath("coffee.png"), link});
      ASSERT_EQ(r.status, 0) << target << ": " << r.err;
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << target;
      EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
      EXPECT_TRUE(ReadPictureFile(target[0] == '/' ? target : dir(target)).SamePixels(picture));
    }
    std::filesystem::remove(link);
  }
  EXPECT_EQ(dir.Names().size(), 3u);  // sub, made.png, abs.png
  // A loop of links is an error, and nothing is made.
  ASSERT_EQ(symlink("loop.png", dir("loop.png").c_str()), 0);
  ExpectError(Cli(dir, {"convert", DataPath("coffee.png"), dir("loop.png")}),
              "Too many levels of symbolic links");
  EXPECT_EQ(dir.Names().size(), 4u);
}

}  // namespace
