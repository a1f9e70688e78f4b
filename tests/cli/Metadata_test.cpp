// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The command-line tool keeps a photo's metadata in its results: colorize SOURCE MARKS OUTPUT
// keeps SOURCE's (never the marks'), convert keeps its input's, through standard input and
// output as through files, --strip-metadata leaves it out, and a project or a BMP brings none.
#include <gtest/gtest.h>

#include "formats/FileFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/MetadataFixtures.h"

namespace {

using namespace clitest;
using namespace filetest;
using namespace metafix;

struct TInputs {
  std::string Photo, Marks;
  TMetadata Source;
};

// A grey photo stored a quarter turned (orientation 6) with a camera's metadata, and marks
// for its upright size saved as a JPEG with metadata of their own.
TInputs Make(const TScratch& dir) {
  const TGradientInputs in = GradientWithTwoStrokes(40, 30);
  TInputs r;
  r.Source = Photo(6, 70000);
  // Stored 30 x 40, upright 40 x 30 as the marks.
  TBitmap32 stored(30, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) stored.SetPixel(x, y, in.Grey.Pixel(y, 29 - x));
  WritePictureFile(dir("stored.jpg"), stored, 95);
  r.Photo = dir("photo.jpg");
  WriteBytes(r.Photo, WithSegments(ReadBytes(dir("stored.jpg")), PhotoSegments(r.Source)));
  TMetadata other;
  other.Exif = CameraExif(1, true);
  r.Marks = dir("marks.png");
  WritePictureFile(r.Marks, in.Marks, 95, &other);
  return r;
}

TMetadata MetadataOf(const std::string& path, int w = 40, int h = 30) {
  TMetadata m;
  const TBitmap32 bmp = ReadPictureFile(path, &m);
  EXPECT_EQ(bmp.Width(), w) << path;
  EXPECT_EQ(bmp.Height(), h) << path;
  return m;
}

void ExpectSources(const TMetadata& source, const TMetadata& got, bool jpeg) {
  EXPECT_EQ(got.Exif, ExifForUprightPicture(source.Exif));
  EXPECT_EQ(OrientationOf(got.Exif), 1);
  EXPECT_TRUE(Contains(got.Exif, kDate));
  EXPECT_EQ(got.Xmp, source.Xmp);
  EXPECT_EQ(got.ExtendedXmp.size(), jpeg ? 1u : 0u);
  EXPECT_EQ(got.Photoshop, Resource(0x0404, Iptc()));
  EXPECT_EQ(got.Icc, source.Icc);
}

TEST(CliMetadata, ColorizeKeepsTheSourcesMetadataUnlessStripped) {
  TScratch dir;
  const TInputs in = Make(dir);
  for (const char* out : {"result.jpg", "result.png"}) {
    SCOPED_TRACE(out);
    const bool jpeg = std::string(out).find(".jpg") != std::string::npos;
    TRun r = Cli(dir, {"colorize", "--method", "fast", in.Photo, in.Marks, dir(out)});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectSources(in.Source, MetadataOf(dir(out)), jpeg);
    r = Cli(dir, {"colorize", "--method", "fast", "--strip-metadata", in.Photo, in.Marks,
                  dir(std::string("bare-") + out)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(MetadataOf(dir(std::string("bare-") + out)).Empty());
  }
  // A BMP result keeps none; nor does a project's (the project format holds none).
  ASSERT_EQ(Cli(dir, {"colorize", "--method", "fast", in.Photo, in.Marks, dir("r.bmp")}).status, 0);
  EXPECT_TRUE(MetadataOf(dir("r.bmp")).Empty());
  ASSERT_EQ(Cli(dir, {"pack", in.Photo, in.Marks, dir("p.tnv")}).status, 0);
  ASSERT_EQ(Cli(dir, {"colorize", "--method", "fast", dir("p.tnv"), dir("p.jpg")}).status, 0);
  EXPECT_TRUE(MetadataOf(dir("p.jpg")).Empty());
}

TEST(CliMetadata, ConvertKeepsItAcrossTypesUnlessStripped) {
  TScratch dir;
  const TInputs in = Make(dir);
  ASSERT_EQ(Cli(dir, {"convert", in.Photo, dir("a.png")}).status, 0);
  ExpectSources(in.Source, MetadataOf(dir("a.png")), false);
  ASSERT_EQ(Cli(dir, {"convert", dir("a.png"), dir("b.jpg")}).status, 0);
  ExpectSources(in.Source, MetadataOf(dir("b.jpg")), false);
  ASSERT_EQ(Cli(dir, {"convert", "--strip-metadata", in.Photo, dir("c.jpg")}).status, 0);
  EXPECT_TRUE(MetadataOf(dir("c.jpg")).Empty());
  // Not an option of pack, whose project holds none anyway: bad usage.
  EXPECT_EQ(Cli(dir, {"pack", "--strip-metadata", in.Photo, in.Marks, dir("p.tnv")}).status, 2);
}

// Standard input and output carry it as files do: the same bytes as the file form, and a
// batch of projects writes none.
TEST(CliMetadata, StandardStreamsKeepItAsFilesDo) {
  TScratch dir;
  const TInputs in = Make(dir);
  ASSERT_EQ(Cli(dir, {"colorize", "--method", "fast", in.Photo, in.Marks, dir("file.jpg")}).status,
            0);
  TRun r = CliStreams(dir, {"colorize", "--method", "fast", "--format", "jpeg", "-", in.Marks, "-"},
                      in.Photo, dir("out.jpg"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir("out.jpg")), ReadBytes(dir("file.jpg")));
  ExpectSources(in.Source, MetadataOf(dir("out.jpg")), true);
  r = CliStreams(dir, {"convert", "-", "-"}, in.Photo, dir("out.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectSources(in.Source, MetadataOf(dir("out.png")), false);
  r = CliStreams(dir, {"convert", "--strip-metadata", "-", "-"}, in.Photo, dir("bare.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(MetadataOf(dir("bare.png")).Empty());

  ASSERT_EQ(Cli(dir, {"pack", in.Photo, in.Marks, dir("p.tnv")}).status, 0);
  r = Cli(dir, {"colorize", "--method", "fast", "--format", "jpeg", "--output-dir", dir("out"),
                dir("p.tnv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(MetadataOf(dir("out/p.jpg")).Empty());
}

}  // namespace
