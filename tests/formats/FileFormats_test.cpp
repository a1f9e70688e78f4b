// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Projects and picture files through the path-level operations.
#include "formats/FileFormats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

// Joins four bytes into a number, lowest byte first: 4E 00 00 00 gives 78. Each byte is widened
// before its shift, so a high byte of 0x80 or more never lands in the sign bit of an int. The
// index is not checked, so callers must first know that at + 3 lies inside the buffer.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

TEST(ProjectFile, WritesTheBytesOfTheLayout) {
  TScratch dir;
  TBitmap32 picture(3, 2), marks(3, 2);
  for (int i = 0; i < 6; ++i) {
    picture.Bits()[i] = 0xFF000000u | TColor32(0x10101 * (i + 1));
    // Index 3 in a picture 3 wide is pixel (0, 1), the bottom-left one, so this half-transparent
    // red must come first in the marks' pixel data.
    marks.Bits()[i] = i == 3 ? 0x80FF0000u : NoMarkColor;
  }
  WriteProjectFile(dir("p.tnv"), picture, marks);
  const Bytes b = ReadBytes(dir("p.tnv"));
  // A 12-byte header, then two records of 14 + 40 + 3 * 2 * 4 = 78 bytes. This has to be an
  // ASSERT, as the checks below index the buffer without bounds.
  ASSERT_EQ(b.size(), 12u + 78 + 78);
  // The length is given because the expected bytes contain zeros, which would end a string
  // comparison early.
  EXPECT_EQ(std::memcmp(b.data(), "TNVF\x01\0\0\0\x02\0\0\0", 12), 0);
  // The marks record starts right after the picture record, at 12 + 78 = 90.
  for (std::size_t rec : {std::size_t(12), std::size_t(90)}) {
    SCOPED_TRACE(rec);
    EXPECT_EQ(b[rec], 'B');
    EXPECT_EQ(b[rec + 1], 'M');
    // The size counts this record alone, not the whole project, so each record is a complete BMP
    // in itself.
    EXPECT_EQ(U32(b, rec + 2), 78u);   // bfSize
    EXPECT_EQ(U32(b, rec + 6), 0u);    // reserved
    EXPECT_EQ(U32(b, rec + 10), 54u);  // bfOffBits
    EXPECT_EQ(U32(b, rec + 14), 40u);
    EXPECT_EQ(U32(b, rec + 18), 3u);
    EXPECT_EQ(U32(b, rec + 22), 2u);
    // Two 16-bit fields read as one number: planes in the low half, bits per pixel in the high
    // half.
    EXPECT_EQ(U32(b, rec + 26), 1u | 32u << 16);  // planes, bit count
    EXPECT_EQ(U32(b, rec + 30), 0u);
    EXPECT_EQ(U32(b, rec + 34), 24u);  // biSizeImage
    for (std::size_t at = rec + 38; at < rec + 54; at += 4) EXPECT_EQ(U32(b, at), 0u);
  }
  // Bottom row first, left to right, B G R A.
  EXPECT_EQ(U32(b, 12 + 54), picture.Pixel(0, 1));
  // A row takes 3 * 4 = 12 bytes and needs no padding at 32 bits, so the second stored row, the
  // top one, starts 12 bytes on.
  EXPECT_EQ(U32(b, 12 + 54 + 4 * 3), picture.Pixel(0, 0));
  EXPECT_EQ(U32(b, 90 + 54), 0x80FF0000u);  // the marks' bottom-left pixel, alpha kept
}

TEST(ProjectFile, RoundTripKeepsEveryByteAndAnyHeaderOpens) {
  TScratch dir;
  const TBitmap32 picture = Pattern(7, 5);
  TBitmap32 marks(7, 5, NoMarkColor);
  marks.SetPixel(2, 3, 0xFF00FF00u);
  // Colour under an alpha of 1 would be lost if the pixels were premultiplied or flattened on the
  // way.
  marks.SetPixel(6, 0, 0x01020304u);
  WriteProjectFile(dir("a.tnv"), picture, marks);
  TBitmap32 p, m;
  ReadProjectFile(dir("a.tnv"), p, m);
  EXPECT_TRUE(p.SamePixels(picture));
  EXPECT_TRUE(m.SamePixels(marks));
  // The 12-byte header is not checked.
  Bytes b = ReadBytes(dir("a.tnv"));
  // Writes A5 to B0 over the header; each value differs from the byte it replaces, while both
  // records stay intact.
  for (int i = 0; i < 12; ++i) b[std::size_t(i)] = std::uint8_t(0xA5 + i);
  WriteBytes(dir("b.tnv"), b);
  TBitmap32 p2, m2;
  ReadProjectFile(dir("b.tnv"), p2, m2);
  EXPECT_TRUE(m2.SamePixels(marks));
  // A project's picture opens as a picture too.
  EXPECT_TRUE(ReadPictureFile(dir("b.tnv")).SamePixels(picture));
}

TEST(ProjectFile, DamagedProjectsNameTheFileAndLeaveTheBitmaps) {
  TScratch dir;
  WriteProjectFile(dir("a.tnv"), Pattern(4, 4), Pattern(4, 4));
  const Bytes whole = ReadBytes(dir("a.tnv"));
  struct TCase {
    // A 4 x 4 record is 54 + 64 = 118 bytes, so the whole file has 248. The cuts leave nothing,
    // the header alone, 10 bytes of the picture's pixels, the picture without any marks, and all
    // but the last byte.
    std::size_t keep;
    const char* reason;
  } cases[] = {{0, "truncated (project header"},
               {12, "truncated (file header cut short), in the picture record"},
               {12 + 54 + 10, "pixel data shorter than its header says), in the picture record"},
               {12 + 118, "truncated (file header cut short), in the marks record"},
               {whole.size() - 1, "in the marks record"}};
  for (const auto& c : cases) {
    WriteBytes(dir("cut.tnv"), Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.keep)));
    // Sizes and colours that the file does not hold, so any write to either bitmap shows up below.
    TBitmap32 p(2, 2, 0x12345678u), m(1, 1, 0x9ABCDEF0u);
    try {
      ReadProjectFile(dir("cut.tnv"), p, m);
      ADD_FAILURE() << "read a project cut to " << c.keep;
    } catch (const EFileError& e) {
      const std::string msg = e.what();
      // Searching backwards from position 0 can match at the very start and nowhere else, which
      // makes this a prefix test.
      EXPECT_EQ(msg.rfind("Cannot read " + dir("cut.tnv") + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    }
    // In the last two cases the picture record is complete, yet p must stay as it was: neither
    // bitmap may change until both records have been read.
    EXPECT_EQ(p.Width(), 2);
    EXPECT_EQ(p.Pixel(1, 1), 0x12345678u);
    EXPECT_EQ(m.Pixel(0, 0), 0x9ABCDEF0u);
  }
  TBitmap32 p, m;
  EXPECT_THROW(ReadProjectFile(dir("missing.tnv"), p, m), EFileError);
  EXPECT_THROW(ReadProjectFile(dir(""), p, m), EFileError);  // a folder
}

TEST(PictureFiles, BmpRoundTripKeepsAlphaExactly) {
  TScratch dir;
  const TBitmap32 pic = Pattern(9, 4);
  WritePictureFile(dir("x.BMP"), pic, 90);
  const Bytes b = ReadBytes(dir("x.BMP"));
  // The exact size shows 4 bytes per pixel and nothing after the pixel data; the upper-case
  // extension must still select the BMP writer.
  EXPECT_EQ(b.size(), 54u + 4 * 9 * 4);
  EXPECT_TRUE(ReadPictureFile(dir("x.BMP")).SamePixels(pic));
}

TEST(PictureFiles, PngRoundTripIsExactAndTruecolour) {
  TScratch dir;
  TBitmap32 pic = Pattern(13, 6);
  WritePictureFile(dir("x.png"), pic, 90);
  const Bytes b = ReadBytes(dir("x.png"));
  // The 8-byte signature plus the IHDR chunk of 4 + 4 + 13 + 4 bytes makes 33. The chunk's type is
  // therefore at 12 and its data starts at 16, with the bit depth at 24.
  ASSERT_GT(b.size(), 33u);
  EXPECT_EQ(std::memcmp(b.data() + 12, "IHDR", 4), 0);
  EXPECT_EQ(b[24], 8);  // bit depth
  EXPECT_EQ(b[25], 2);  // truecolour
  EXPECT_EQ(b[28], 0);  // not interlaced
  const std::string_view trns = "tRNS";
  EXPECT_EQ(std::search(b.begin(), b.end(), trns.begin(), trns.end()), b.end());
  TPngInfo info;
  const TBitmap32 back = ReadPngFile(dir("x.png"), info);
  EXPECT_EQ(info.ColorType, 2);
  EXPECT_FALSE(info.HasAlpha);
  EXPECT_FALSE(info.HasTransparentColor);
  // The file stores no alpha and the reader returns opaque pixels, so the expected picture is made
  // opaque before comparing.
  for (std::size_t i = 0; i < pic.PixelCount(); ++i) pic.Bits()[i] |= 0xFF000000u;
  EXPECT_TRUE(back.SamePixels(pic));
}

TEST(PictureFiles, JpegRoundTripFollowsTheQuality) {
  TScratch dir;
  const TBitmap32 photo = ReadPictureFile(DataPath("coffee.png"));
  WritePictureFile(dir("hi.jpg"), photo, 95);
  WritePictureFile(dir("lo.jpeg"), photo, 10);
  const TBitmap32 hi = ReadPictureFile(dir("hi.jpg"));
  const TBitmap32 lo = ReadPictureFile(dir("lo.jpeg"));
  ASSERT_EQ(hi.Width(), 600);
  ASSERT_EQ(hi.Height(), 400);
  double err = 0;
  for (std::size_t i = 0; i < hi.PixelCount(); ++i) {
    ASSERT_EQ(hi.Bits()[i] >> 24, 255u);
    for (int s = 0; s < 24; s += 8) {
      const double d = double((hi.Bits()[i] >> s) & 0xFF) - double((photo.Bits()[i] >> s) & 0xFF);
      err += d * d;
    }
  }
  // The mean squared error over three channels: 255 * 255 / 20 is about 3251, or 35.1 dB.
  EXPECT_LT(err / double(hi.PixelCount() * 3), 20.0);  // PSNR above 35 dB
  EXPECT_LT(ReadBytes(dir("lo.jpeg")).size() * 3, ReadBytes(dir("hi.jpg")).size());
  EXPECT_EQ(lo.Width(), 600);
}

TEST(PictureFiles, JpegFixturesDecodeLikeTheReference) {
  for (const char* name : {"rgb", "progressive", "gray", "cmyk"}) {
    SCOPED_TRACE(name);
    const TBitmap32 bmp = ReadPictureFile(DataPath(std::string("jpeg/") + name + ".jpg"));
    const TBitmap32 ref =
        ReadRgbaReference(DataPath(std::string("jpeg/") + name + ".rgba"), 24, 16);
    // One step of tolerance allows for decoders that round differently. Pictures of unequal size
    // give 1 << 20, so a wrong size fails here too.
    EXPECT_LE(MaxChannelDiff(bmp, ref), 1);
  }
}

TEST(PictureFiles, TruncatedOrForeignDataIsAnError) {
  TScratch dir;
  struct TCase {
    std::string path;
    const char* reason;
  } cases[] = {
      {DataPath("jpeg/truncated.jpg"), "truncated"}, {DataPath("png/truncated.png"), "truncated"},
      {DataPath("png/rgb8.png"), "not a JPEG"},  // by extension: copied below as .jpg
      {DataPath("coffee.png"), "not a BMP file"},    {DataPath("jpeg/rgb.jpg"), "not a PNG file"},
  };
  // The reader is chosen by the extension, not the content, so renamed copies reach the wrong one.
  // Each copy must be made before its path is overwritten, since that path is the source.
  std::filesystem::copy_file(cases[2].path, dir("png.jpg"));
  cases[2].path = dir("png.jpg");
  std::filesystem::copy_file(cases[3].path, dir("png.bmp"));
  cases[3].path = dir("png.bmp");
  std::filesystem::copy_file(cases[4].path, dir("jpeg.png"));
  cases[4].path = dir("jpeg.png");
  for (const auto& c : cases) {
    try {
      ReadPictureFile(c.path);
      ADD_FAILURE() << "read " << c.path;
    } catch (const EFileError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("Cannot read " + c.path + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    }
  }
  // Damaged entropy data: never a grey-padded picture.
  Bytes jpg = ReadBytes(DataPath("jpeg/rgb.jpg"));
  // The second half is overwritten, but the last two bytes, the end marker, are kept, so the file
  // does not look merely cut off.
  for (std::size_t i = jpg.size() / 2; i < jpg.size() - 2; ++i) jpg[i] = 0xFF;
  WriteBytes(dir("bad.jpg"), jpg);
  EXPECT_THROW(ReadPictureFile(dir("bad.jpg")), EFileError);
  // A small file whose frame header claims 16000 x 16000 pixels: refused before the
  // picture is allocated.
  Bytes huge = ReadBytes(DataPath("jpeg/rgb.jpg"));
  // Finds the baseline frame header, FF C0. Height is at offset 5 and width at 7, each two bytes
  // with the high one first; the loop's bound keeps the writes up to offset 8 inside the buffer.
  std::size_t sof = 0;
  while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, huge.size());
  for (std::size_t at : {sof + 5, sof + 7}) {
    // 16000 is 0x3E80, stored as 3E 80.
    huge[at] = 16000 >> 8;
    huge[at + 1] = 16000 & 0xFF;
  }
  WriteBytes(dir("huge.jpg"), huge);
  try {
    ReadPictureFile(dir("huge.jpg"));
    ADD_FAILURE() << "read huge.jpg";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("too short for a 16000 x 16000"), std::string::npos)
        << e.what();
  }
  // Stray bytes before the end marker leave the picture whole: not an error.
  Bytes stray = ReadBytes(DataPath("jpeg/rgb.jpg"));
  ASSERT_EQ(stray[stray.size() - 2], 0xFF);
  stray.insert(stray.end() - 2, {1, 2, 3});
  WriteBytes(dir("stray.jpg"), stray);
  EXPECT_TRUE(
      ReadPictureFile(dir("stray.jpg")).SamePixels(ReadPictureFile(DataPath("jpeg/rgb.jpg"))));
  WriteBytes(dir("notes.gif"), Bytes(10, 0));
  EXPECT_THROW(ReadPictureFile(dir("notes.gif")), EFileError);
  EXPECT_THROW(ReadPictureFile(dir("none.bmp")), EFileError);
}

TEST(PictureFiles, AnotherExtensionIsRefusedAndWritesNothing) {
  TScratch dir;
  // A project holds marks beside the picture: the picture writer refuses it too.
  for (const char* name : {"x.gif", "x", "x.png.txt", "p.tnv"}) {
    try {
      WritePictureFile(dir(name), Pattern(2, 2), 90);
      ADD_FAILURE() << name;
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write " + dir(name) + ": unknown file type");
    }
  }
  // Checks for temporaries as well: the refusal must come before any file is created.
  EXPECT_TRUE(dir.Names().empty());
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TScratch dir;
  WritePictureFile(dir("keep.png"), Pattern(3, 3), 90);
  const Bytes before = ReadBytes(dir("keep.png"));
  // A picture without pixels is refused by every writer, before anything is written.
  for (const char* name : {"keep.png", "keep.jpg", "keep.bmp", "keep.tnv"}) {
    // The other three hold PNG bytes under their own names, which is enough, as they are compared
    // and never decoded.
    if (std::string(name) != "keep.png") WriteBytes(dir(name), before);
    for (const TBitmap32& empty : {TBitmap32(), TBitmap32(0, 3), TBitmap32(3, 0)}) {
      try {
        // The picture writer would refuse a project's name with another message, so the project
        // writer has to be called for it.
        if (LowerExtension(name) == ".tnv")
          WriteProjectFile(dir(name), empty, empty);
        else
          WritePictureFile(dir(name), empty, 90);
        ADD_FAILURE() << name;
      } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write " + dir(name) + ": ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("no pixels"), std::string::npos) << e.what();
      }
      EXPECT_EQ(ReadBytes(dir(name)), before);
    }
  }
  EXPECT_EQ(dir.Names().size(), 4u);
  EXPECT_THROW(WriteProjectFile(dir("no/such/folder/p.tnv"), Pattern(1, 1), Pattern(1, 1)),
               EFileError);
  std::filesystem::create_directory(dir("folder.bmp"));
  EXPECT_THROW(WritePictureFile(dir("folder.bmp"), Pattern(1, 1), 90), EFileError);
  // The four files and the new folder: neither failed write left a temporary behind or created the
  // missing folders.
  EXPECT_EQ(dir.Names().size(), 5u);
}

TEST(SafeWrite, ReplacesThroughLinksAndKeepsPermissions) {
  TScratch dir;
  WritePictureFile(dir("real.bmp"), Pattern(1, 1), 90);
  // A mode that a newly created file would not normally get, so the check below shows that it was
  // carried over.
  ASSERT_EQ(chmod(dir("real.bmp").c_str(), 0640), 0);
  // The target is relative and resolves against the link's own folder, not the working directory.
  ASSERT_EQ(symlink("real.bmp", dir("link.bmp").c_str()), 0);
  const TBitmap32 pic = Pattern(5, 5);
  WritePictureFile(dir("link.bmp"), pic, 90);
  EXPECT_TRUE(std::filesystem::is_symlink(dir("link.bmp")));
  EXPECT_TRUE(ReadPictureFile(dir("real.bmp")).SamePixels(pic));
  struct stat st {};
  ASSERT_EQ(stat(dir("real.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The link and its target: the replacement left no temporary in the folder.
  EXPECT_EQ(dir.Names().size(), 2u);
}

}  // namespace
