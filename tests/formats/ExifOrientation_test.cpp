// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// JPEG photos with an EXIF orientation read upright; damaged EXIF data read as upright.
#include "formats/ExifOrientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "formats/JpegFormat.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

// The stored picture of upright size turned back: each upright pixel from where the
// orientation's definition (TIFF 6.0, tag 274) says its stored pixel is.
TBitmap32 Upright(const TBitmap32& stored, int orientation) {
  const int w = stored.Width(), h = stored.Height();
  const bool swap = orientation >= 5 && orientation <= 8;
  TBitmap32 out(swap ? h : w, swap ? w : h);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y, sy = x;
          break;
      }
      out.SetPixel(x, y, stored.Pixel(sx, sy));
    }
  return out;
}

// TIFF data in either byte order, written field by field.
class TTiff {
 public:
  explicit TTiff(bool big) : big_(big) {
    const char* order = big ? "MM" : "II";
    Bytes_.assign({'E', 'x', 'i', 'f', 0, 0, std::uint8_t(order[0]), std::uint8_t(order[1])});
    U16(42);
  }
  TTiff& U16(std::uint32_t v) {
    Put(v, 2);
    return *this;
  }
  TTiff& U32(std::uint32_t v) {
    Put(v, 4);
    return *this;
  }
  // One IFD entry whose value fits in the entry.
  TTiff& Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    U16(tag).U16(type).U32(count);
    if (type == 3) return U16(value).U16(0);
    return U32(value);
  }
  Bytes Bytes_;

 private:
  void Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) Bytes_.push_back(std::uint8_t(v >> 8 * (big_ ? n - 1 - i : i)));
  }
  bool big_;
};

// EXIF data whose IFD0 holds a Make entry and the orientation (type SHORT, count 1).
Bytes Exif(int orientation, bool big = false) {
  TTiff t(big);
  t.U32(8).U16(2).Entry(0x010F, 2, 4, 0x00414243).Entry(0x0112, 3, 1, orientation).U32(0);
  return t.Bytes_;
}

// The file with an APP1 segment of payload after its start-of-image marker (or before its
// end-of-image marker).
Bytes WithApp1(Bytes jpeg, const Bytes& payload, bool atEnd = false) {
  Bytes seg = {0xFF, 0xE1, std::uint8_t((payload.size() + 2) >> 8),
               std::uint8_t(payload.size() + 2)};
  seg.insert(seg.end(), payload.begin(), payload.end());
  jpeg.insert(atEnd ? jpeg.end() - 2 : jpeg.begin() + 2, seg.begin(), seg.end());
  return jpeg;
}

TBitmap32 Decode(const Bytes& jpeg) {
  TMemoryInStream in(jpeg.data(), jpeg.size());
  return ReadJpeg(in);
}

// The stored fixture picture: red green blue over cyan magenta yellow.
TColor32 Named(char c) {
  switch (c) {
    case 'R':
      return Color32(255, 0, 0);
    case 'G':
      return Color32(0, 255, 0);
    case 'B':
      return Color32(0, 0, 255);
    case 'C':
      return Color32(0, 255, 255);
    case 'M':
      return Color32(255, 0, 255);
    default:
      return Color32(255, 255, 0);
  }
}

TBitmap32 Grid(const std::vector<std::string>& rows) {
  TBitmap32 bmp(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) bmp.SetPixel(x, y, Named(rows[y][x]));
  return bmp;
}

TEST(ExifOrientation, FixturesReadAsViewersShowThem) {
  // Made by tests/data/exif/make-fixtures.py: both byte orders, the thumbnail's IFD1 saying
  // 1, an XMP segment before the EXIF one in orientation 6.
  const std::vector<std::vector<std::string>> upright = {
      {"RGB", "CMY"},      // 1
      {"BGR", "YMC"},      // 2 mirrored
      {"YMC", "BGR"},      // 3 half turn
      {"CMY", "RGB"},      // 4 mirrored top to bottom
      {"RC", "GM", "BY"},  // 5 mirrored across the diagonal
      {"CR", "MG", "YB"},  // 6 turned clockwise
      {"YB", "MG", "CR"},  // 7
      {"BY", "GM", "RC"},  // 8 turned anticlockwise
  };
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const std::string path = DataPath("exif/orient-" + std::to_string(o) + ".jpg");
    const TBitmap32 bmp = ReadPictureFile(path);
    EXPECT_LE(MaxChannelDiff(bmp, Grid(upright[o - 1])), 8);
    // Marks imported from it agree with the picture read: no stretching of a stored 3 x 2.
    TBitmap32 marks(bmp.Width(), bmp.Height(), NoMarkColor);
    ImportMarksFile(path, marks);
    EXPECT_LE(MaxChannelDiff(marks, Grid(upright[o - 1])), 8);
  }
}

TEST(ExifOrientation, EveryOrientationOfEveryKindOfJpeg) {
  TScratch dir;
  // A picture of several strips of rows, neither side a multiple of 8 or 16.
  WritePictureFile(dir("strips.jpg"), Pattern(37, 43), 95);
  for (const std::string& path :
       {DataPath("jpeg/rgb.jpg"), DataPath("jpeg/gray.jpg"), DataPath("jpeg/cmyk.jpg"),
        DataPath("jpeg/progressive.jpg"), dir("strips.jpg")}) {
    const Bytes jpeg = ReadBytes(path);
    const TBitmap32 stored = Decode(jpeg);
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(path + " orientation " + std::to_string(o));
      const TBitmap32 expected = Upright(stored, o);
      EXPECT_TRUE(Decode(WithApp1(jpeg, Exif(o, o % 2 == 0))).SamePixels(expected));
      const Bytes big = Exif(o, true);
      EXPECT_EQ(ExifOrientation(big.data(), big.size()), o);
    }
  }
}

TEST(ExifOrientation, WhichSegmentCounts) {
  const Bytes jpeg = ReadBytes(DataPath("jpeg/rgb.jpg"));
  const TBitmap32 stored = Decode(jpeg);
  // The first EXIF segment; a later one (a copy, an edited file's leftover) is not read.
  EXPECT_TRUE(Decode(WithApp1(WithApp1(jpeg, Exif(3)), Exif(6))).SamePixels(Upright(stored, 6)));
  // Other APP1 data before it is passed over.
  const char xmp[] = "http://ns.adobe.com/xap/1.0/";
  EXPECT_TRUE(Decode(WithApp1(WithApp1(jpeg, Exif(6)), Bytes(xmp, xmp + sizeof xmp)))
                  .SamePixels(Upright(stored, 6)));
  // After the scans it comes too late: libjpeg has the picture by then.
  EXPECT_TRUE(Decode(WithApp1(jpeg, Exif(6), true)).SamePixels(stored));
  // IFD0 anywhere in the data.
  TTiff far(true);
  far.U32(20).U32(0).U32(0).U32(0).U16(1).Entry(0x0112, 3, 1, 8).U32(0);
  EXPECT_EQ(ExifOrientation(far.Bytes_.data(), far.Bytes_.size()), 8);
}

TEST(ExifOrientation, DamagedDataIsUpright) {
  std::vector<std::pair<std::string, Bytes>> cases;
  auto add = [&](const std::string& why, const Bytes& b) { cases.emplace_back(why, b); };
  const Bytes good = Exif(6, true);
  // Every cut before the orientation's entry is whole (6 + 8 + 2 + 2 * 12 bytes).
  for (std::size_t n = 0; n < 40; ++n)
    add("cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + n));
  Bytes b = good;
  b[5] = 1;
  add("no EXIF signature", b);
  b = good;
  b[6] = 'I';
  add("mixed byte order", b);
  b = good;
  b[9] = 43;
  add("not TIFF", b);
  for (std::uint32_t at : {0xFFFFFFFFu, 0xFFFFFFFAu, 0x7FFFFFFFu, std::uint32_t(good.size() - 6),
                           std::uint32_t(good.size() - 7)}) {
    TTiff t(true);
    t.U32(at).U16(2).Entry(0x010F, 2, 4, 0).Entry(0x0112, 3, 1, 6).U32(0);
    add("IFD0 at " + std::to_string(at), t.Bytes_);
  }
  for (std::uint32_t count : {0xFFFFu, 3u, 0u}) {
    TTiff t(false);
    t.U32(8).U16(count).Entry(0x010F, 2, 4, 0);
    add(std::to_string(count) + " entries, one there", t.Bytes_);
  }
  for (std::uint32_t value : {0u, 9u, 0xFFFFu})
    add("orientation " + std::to_string(value), Exif(int(value)));
  for (auto [type, count] : {std::pair{4, 1u}, {3, 0u}, {3, 2u}, {3, 0xFFFFFFFFu}}) {
    TTiff t(false);
    t.U32(8).U16(1).Entry(0x0112, std::uint16_t(type), count, 6).U32(0);
    add("type " + std::to_string(type) + " count " + std::to_string(count), t.Bytes_);
  }
  {
    // IFD0 without the tag, linking to itself: the next IFDs are never followed.
    TTiff t(false);
    t.U32(8).U16(1).Entry(0x010F, 2, 4, 0).U32(8);
    add("IFD0 linking to itself", t.Bytes_);
    // IFD0 -> IFD1 (the thumbnail's, saying 6) -> IFD0.
    TTiff u(true);
    u.U32(8).U16(1).Entry(0x010F, 2, 4, 0).U32(26).U16(1).Entry(0x0112, 3, 1, 6).U32(8);
    add("IFD0 and IFD1 linking round", u.Bytes_);
  }

  const Bytes jpeg = ReadBytes(DataPath("jpeg/rgb.jpg"));
  const TBitmap32 stored = Decode(jpeg);
  for (const auto& [why, payload] : cases) {
    SCOPED_TRACE(why);
    EXPECT_EQ(ExifOrientation(payload.data(), payload.size()), 1);
    if (!payload.empty()) {  // an empty payload is no segment libjpeg takes
      TBitmap32 bmp;
      EXPECT_NO_THROW(bmp = Decode(WithApp1(jpeg, payload)));
      EXPECT_TRUE(bmp.SamePixels(stored));
    }
  }
}

TEST(ExifOrientation, SavedUprightWithoutOrientation) {
  TScratch dir;
  // Red left of blue in whole blocks of the writer's subsampling, stored to be turned.
  TBitmap32 stored(32, 16, Color32(255, 0, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) stored.SetPixel(x, y, Color32(0, 0, 255));
  WritePictureFile(dir("stored.jpg"), stored, 100);
  WriteBytes(dir("turned.jpg"), WithApp1(ReadBytes(dir("stored.jpg")), Exif(6)));
  const TBitmap32 upright = ReadPictureFile(dir("turned.jpg"));
  ASSERT_EQ(upright.Width(), 16);
  EXPECT_GT(RedComponent(upright.Pixel(8, 4)), 200);  // red on top
  WritePictureFile(dir("saved.jpg"), upright, 100);
  const Bytes saved = ReadBytes(dir("saved.jpg"));
  const std::string exif("Exif\0\0", 6);
  EXPECT_EQ(std::search(saved.begin(), saved.end(), exif.begin(), exif.end()), saved.end());
  // Read back the same way up, not turned a second time.
  const TBitmap32 back = ReadPictureFile(dir("saved.jpg"));
  ASSERT_EQ(back.Width(), 16);
  EXPECT_GT(RedComponent(back.Pixel(8, 4)), 200);
  EXPECT_GT(BlueComponent(back.Pixel(8, 28)), 200);
}

}  // namespace
