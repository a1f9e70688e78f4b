// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The table of file types: what each extension means to the readers, the writer and the
// dialogs built on it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

// Checks the file type table from three sides: lookup by name, the table's own consistency, and a
// write and read through each picture extension. The round trip walks the table itself, so a newly
// added picture type is exercised without a new case. Its source picture is opaque because PNG
// output drops alpha, and at 5 x 3 the channels reach only 160 and 100, well within a byte.
TBitmap32 Opaque(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(40 * x, 50 * y, 200));
  return b;
}

}  // namespace

TEST(FileTypes, EachExtensionNamesOneTypeInAnyLetterCase) {
  // Only the last extension of the last path component counts: "dir.tnv/a.png" is a picture, while
  // ".png/a" and "a.png." have no known type.
  const struct {
    const char* name;
    const char* firstExtension;  // of the type found, "" for none
    bool picture, project;
  } cases[] = {
      {"a.bmp", ".bmp", true, false},
      {"A.BMP", ".bmp", true, false},
      {"a.jpg", ".jpg", true, false},
      {"a.JPeG", ".jpg", true, false},
      {"dir.tnv/a.png", ".png", true, false},
      {"a.Tnv", ".tnv", false, true},
      {"a.gif", "", false, false},
      {"a", "", false, false},
      {".png/a", "", false, false},
      {"a.png.", "", false, false},
  };
  for (const auto& c : cases) {
    const TFileType* type = FileTypeOf(c.name);
    EXPECT_EQ(type ? std::string(type->Extensions[0]) : "", c.firstExtension) << c.name;
    EXPECT_EQ(IsPictureFile(c.name), c.picture) << c.name;
    EXPECT_EQ(IsProjectFile(c.name), c.project) << c.name;
  }
}

TEST(FileTypes, TableIsConsistent) {
  // The dialogs' order, and no extension claimed twice.
  const char* const order[] = {".bmp", ".jpg", ".png", ".tnv"};
  // Stops the test on a size mismatch, since the loop below indexes order by table position.
  ASSERT_EQ(FileTypes().size(), std::size(order));
  std::set<std::string> seen;
  for (std::size_t i = 0; i < FileTypes().size(); ++i) {
    const TFileType& type = FileTypes()[i];
    EXPECT_EQ(type.Extensions[0], order[i]);
    EXPECT_NE(std::string(type.Description), "");
    EXPECT_TRUE(type.Read);
    // Exactly the project types lack a picture writer, as a project needs marks as well.
    EXPECT_EQ(type.Write == nullptr, type.Project) << order[i];
    for (std::string_view ext : type.Extensions) {
      // Unused extension slots are empty and may repeat, so they stay out of the duplicate check.
      if (!ext.empty()) {
        EXPECT_TRUE(seen.insert(std::string(ext)).second) << ext;
      }
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{".bmp", ".jpeg", ".jpg", ".png", ".tnv"}));
}

TEST(FileTypes, EveryPictureExtensionWritesWhatItsReaderReads) {
  TScratch dir;
  const TBitmap32 picture = Opaque(5, 3);
  for (const TFileType& type : FileTypes()) {
    for (std::string_view ext : type.Extensions) {
      if (ext.empty() || type.Project) continue;
      const std::string path = dir(std::string("p").append(ext));
      WritePictureFile(path, picture, 100);
      const TBitmap32 back = ReadPictureFile(path);
      ASSERT_EQ(back.Width(), 5) << ext;
      ASSERT_EQ(back.Height(), 3) << ext;
      if (ext == ".jpg" || ext == ".jpeg") continue;  // the lossless types give the pixels back
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixel(x, y), picture.Pixel(x, y)) << ext;
    }
  }
  // A project reads as its picture.
  WriteProjectFile(dir("p.tnv"), picture, TBitmap32(5, 3));
  const TBitmap32 back = ReadPictureFile(dir("p.tnv"));
  ASSERT_EQ(back.Width(), 5);
  EXPECT_EQ(back.Pixel(4, 2), picture.Pixel(4, 2));
  // Four pictures (.bmp, .jpg, .jpeg, .png) and the project.
  EXPECT_EQ(dir.Names().size(), 5u);  // one file per extension, no temporary left
}
