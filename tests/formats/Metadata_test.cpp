// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A photo's metadata through reading and writing: JPEG and PNG to either, the EXIF edited
// only where the upright picture needs it, BMP and projects keeping none, and hostile
// metadata left out while the picture still opens.
#include <gtest/gtest.h>
#include <zlib.h>

#include "formats/FileFormats.h"
#include "formats/FileIO.h"
#include "formats/JpegFormat.h"
#include "formats/PngFormat.h"
#include "tests/formats/FileTestUtil.h"
#include "tests/formats/MetadataFixtures.h"

namespace {

using namespace filetest;
using namespace metafix;

// A stored picture of 8 x 6 whose left half is dark, so a turn shows.
TBitmap32 Stored() {
  TBitmap32 bmp(8, 6, Color32(230, 230, 230));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, y, Color32(20, 20, 20));
  return bmp;
}

// A photo file: the stored picture as JPEG with m's segments as a camera writes them.
std::string PhotoFile(const TScratch& dir, const std::string& name, const TMetadata& m) {
  WritePictureFile(dir("plain.jpg"), Stored(), 95);
  WriteBytes(dir(name), WithSegments(ReadBytes(dir("plain.jpg")), PhotoSegments(m)));
  return dir(name);
}

void ExpectCarried(const TMetadata& source, const TMetadata& got, bool jpeg) {
  EXPECT_EQ(got.Exif, ExifForUprightPicture(source.Exif));
  EXPECT_EQ(OrientationOf(got.Exif), 1);
  EXPECT_EQ(NextIfdLink(got.Exif), 0u);  // no thumbnail
  EXPECT_TRUE(Contains(got.Exif, kDate));
  EXPECT_TRUE(Contains(got.Exif, kCaption));
  EXPECT_EQ(got.Xmp, source.Xmp);
  // Extended XMP has a place in JPEG files alone.
  EXPECT_EQ(got.ExtendedXmp, jpeg ? source.ExtendedXmp : std::vector<Bytes>{});
  EXPECT_EQ(got.Photoshop, Resource(0x0404, Iptc()));
  EXPECT_TRUE(Contains(got.Photoshop, kIptcCaption));
  EXPECT_EQ(got.Icc, source.Icc);
}

TEST(Metadata, APhotoKeepsItsMetadataInEveryTypeThatHoldsIt) {
  TScratch dir;
  const TMetadata source = Photo(6);
  const std::string photo = PhotoFile(dir, "photo.jpg", source);
  TMetadata read;
  const TBitmap32 upright = ReadPictureFile(photo, &read);
  // Read as it was, the orientation too; the thumbnail resource is no metadata worth keeping.
  EXPECT_EQ(read.Exif, source.Exif);
  EXPECT_EQ(OrientationOf(read.Exif), 6);
  EXPECT_EQ(read.Xmp, source.Xmp);
  EXPECT_EQ(read.ExtendedXmp, source.ExtendedXmp);
  EXPECT_EQ(read.Photoshop, Resource(0x0404, Iptc()));
  EXPECT_EQ(read.Icc, source.Icc);
  ASSERT_EQ(upright.Width(), 6);  // turned upright
  ASSERT_EQ(upright.Height(), 8);

  struct TCase {
    const char* Name;
    bool Jpeg;
  };
  for (const TCase& c : {TCase{"out.jpg", true}, TCase{"out.png", false}}) {
    SCOPED_TRACE(c.Name);
    WritePictureFile(dir(c.Name), upright, 95, &read);
    TMetadata got;
    const TBitmap32 again = ReadPictureFile(dir(c.Name), &got);
    ExpectCarried(source, got, c.Jpeg);
    // Orientation 1: opened again, the picture is not turned a second time.
    EXPECT_EQ(again.Width(), 6);
    EXPECT_EQ(again.Height(), 8);
    // And on to the other type: PNG to JPEG, JPEG to PNG.
    const std::string next = c.Jpeg ? dir("next.png") : dir("next.jpg");
    WritePictureFile(next, again, 95, &got);
    TMetadata last;
    ReadPictureFile(next, &last);
    ExpectCarried(source, last, false);
  }
  // BMP keeps none, and reading one empties what was there.
  WritePictureFile(dir("out.bmp"), upright, 95, &read);
  TMetadata none = read;
  ReadPictureFile(dir("out.bmp"), &none);
  EXPECT_TRUE(none.Empty());
  // Nor does a project, nor a write without metadata.
  WriteProjectFile(dir("out.tnv"), upright, TBitmap32(6, 8));
  none = read;
  ReadPictureFile(dir("out.tnv"), &none);
  EXPECT_TRUE(none.Empty());
  WritePictureFile(dir("plain.png"), upright, 95);
  ReadPictureFile(dir("plain.png"), &none);
  EXPECT_TRUE(none.Empty());
}

TEST(Metadata, TheExifIsEditedOnlyAtTheOrientationAndTheThumbnailLink) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const Bytes exif = CameraExif(8, big);
    const Bytes upright = ExifForUprightPicture(exif);
    ASSERT_EQ(upright.size(), exif.size());
    EXPECT_EQ(OrientationOf(upright), 1);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < exif.size(); ++i) changed += exif[i] != upright[i];
    // The orientation's low byte 8 -> 1 and the link's one non-zero byte (IFD1 lies below 256).
    EXPECT_EQ(changed, 2u);
  }
  // Without an orientation tag nothing but the link changes; damaged data gives none.
  Bytes noTag = CameraExif(1);
  EXPECT_EQ(ExifForUprightPicture(noTag).size(), noTag.size());
  EXPECT_TRUE(ExifForUprightPicture(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}).empty());
  EXPECT_TRUE(ExifForUprightPicture(Bytes(kMaxExifBytes + 1, 0)).empty());
}

TEST(Metadata, TheXmpOrientationIsSetUprightInPlace) {
  struct TCase {
    std::string In, Out;
  };
  const TCase cases[] = {
      {"<d tiff:Orientation=\"6\" x='1'/>", "<d tiff:Orientation=\"1\" x='1'/>"},
      {"<d tiff:Orientation = '8'/>", "<d tiff:Orientation = '1'/>"},
      {"<tiff:Orientation>3</tiff:Orientation>", "<tiff:Orientation>1</tiff:Orientation>"},
      {"a tiff:Orientation=\"2\" b tiff:Orientation=\"5\"",
       "a tiff:Orientation=\"1\" b tiff:Orientation=\"1\""},
      // Nothing else is touched: upright already, other values, other names, cut short.
      {"<d tiff:Orientation=\"1\"/>", "<d tiff:Orientation=\"1\"/>"},
      {"<d tiff:Orientation=\"9\"/>", "<d tiff:Orientation=\"9\"/>"},
      {"<d tiff:Orientation=\"66\"/>", "<d tiff:Orientation=\"66\"/>"},
      {"<d tiff:OrientationX=\"6\"/>", "<d tiff:OrientationX=\"6\"/>"},
      {"<d exif:Orientation=\"6\"/>", "<d exif:Orientation=\"6\"/>"},
      {"<d tiff:Orientation=\"6", "<d tiff:Orientation=\"6"},
      {"tiff:Orientation", "tiff:Orientation"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    const Bytes out = XmpForUprightPicture(Bytes(c.In.begin(), c.In.end()));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.Out);
  }
  // Through a file.
  TScratch dir;
  TMetadata m;
  const std::string xmp = "<x:xmpmeta><rdf:Description tiff:Orientation='6'/></x:xmpmeta>";
  m.Xmp.assign(xmp.begin(), xmp.end());
  WritePictureFile(dir("a.jpg"), Stored(), 90, &m);
  TMetadata got;
  ReadPictureFile(dir("a.jpg"), &got);
  EXPECT_TRUE(Contains(got.Xmp, "tiff:Orientation='1'"));
}

// The pixels of a file and whether it opened.
TBitmap32 Pixels(const std::string& path) {
  return ReadPictureFile(path);
}

TEST(Metadata, HostileJpegMetadataIsLeftOutAndThePictureOpens) {
  TScratch dir;
  const std::string plain = PhotoFile(dir, "plain-photo.jpg", TMetadata());
  const TBitmap32 expected = Pixels(plain);
  const Bytes good = CameraExif(1);
  auto with = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> v) {
    std::copy(v.begin(), v.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  auto icc = [](int seq, int count, const Bytes& data) {
    Bytes p = {std::uint8_t(seq), std::uint8_t(count)};
    p.insert(p.end(), data.begin(), data.end());
    return Segment(0xE2, std::string("ICC_PROFILE\0", 12), p);
  };
  auto exifSeg = [](const Bytes& tiff) { return Segment(0xE1, std::string("Exif\0\0", 6), tiff); };
  const Bytes rgb = Profile("RGB ", 2000);
  const Bytes half1(rgb.begin(), rgb.begin() + 1000), half2(rgb.begin() + 1000, rgb.end());
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct TCase {
    const char* Name;
    Bytes Segments;
  };
  const TCase cases[] = {
      {"IFD0 past the end", exifSeg(with(good, 4, {0xF0, 0xFF, 0xFF, 0xFF}))},
      {"IFD0 inside the header", exifSeg(with(good, 4, {2, 0, 0, 0}))},
      {"entry count past the end", exifSeg(with(good, 8, {0xFF, 0xFF}))},
      {"no byte-order mark", exifSeg(with(good, 0, {'X', 'Y'}))},
      {"not 42", exifSeg(with(good, 2, {43}))},
      {"cut short", exifSeg(Bytes(good.begin(), good.begin() + 20))},
      {"empty", exifSeg({})},
      {"ICC chunk missing", icc(1, 2, half1)},
      {"ICC chunk twice", cat(icc(1, 2, half1), cat(icc(1, 2, half1), icc(2, 2, half2)))},
      {"ICC counts disagree", cat(icc(1, 2, half1), icc(2, 3, half2))},
      {"ICC number 0", cat(icc(0, 2, half1), icc(2, 2, half2))},
      {"ICC shorter than it says", icc(1, 1, half1)},
      {"grey ICC", icc(1, 1, Profile("GRAY", 500))},
      {"CMYK ICC", icc(1, 1, Profile("CMYK", 500))},
      {"Photoshop resource past the end",
       Segment(0xED, std::string("Photoshop 3.0\0", 14),
               with(Resource(0x0404, Iptc()), 8, {0x7F, 0xFF, 0xFF, 0xFF}))},
      {"Photoshop garbage", Segment(0xED, std::string("Photoshop 3.0\0", 14), Bytes(50, 0xEE))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(dir("hostile.jpg"), WithSegments(ReadBytes(plain), c.Segments));
    TMetadata m;
    TBitmap32 bmp;
    ASSERT_NO_THROW(bmp = ReadPictureFile(dir("hostile.jpg"), &m));
    EXPECT_TRUE(bmp.SamePixels(expected));
    EXPECT_TRUE(m.Empty());
    // Written with it, the file holds nothing of it either.
    WritePictureFile(dir("written.jpg"), bmp, 90, &m);
    TMetadata again;
    ReadPictureFile(dir("written.jpg"), &again);
    EXPECT_TRUE(again.Empty());
  }
  // A good ICC profile in two chunks, beside damaged EXIF, is kept on its own.
  WriteBytes(dir("mixed.jpg"),
             WithSegments(ReadBytes(plain), cat(exifSeg(with(good, 8, {0xFF, 0xFF})),
                                                cat(icc(2, 2, half2), icc(1, 2, half1)))));
  TMetadata m;
  ReadPictureFile(dir("mixed.jpg"), &m);
  EXPECT_TRUE(m.Exif.empty());
  EXPECT_EQ(m.Icc, rgb);
  // A profile padded past the size its header gives is cut to that size.
  WriteBytes(dir("padded.jpg"), WithSegments(ReadBytes(plain), icc(1, 1, cat(rgb, Bytes(7, 0)))));
  ReadPictureFile(dir("padded.jpg"), &m);
  EXPECT_EQ(m.Icc, rgb);
}

// PNG chunk bytes: length, type, data, checksum.
Bytes Chunk(const std::string& type, const Bytes& data, bool badCrc = false) {
  Bytes c;
  c.reserve(data.size() + 12);
  for (int s = 24; s >= 0; s -= 8) c.push_back(std::uint8_t(data.size() >> s));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  uLong crc = crc32(0, c.data() + 4, uInt(4 + data.size()));
  if (badCrc) crc ^= 1;
  for (int s = 24; s >= 0; s -= 8) c.push_back(std::uint8_t(crc >> s));
  return c;
}

Bytes Zlib(const Bytes& b) {
  uLongf n = compressBound(uLong(b.size()));
  Bytes out(n);
  compress2(out.data(), &n, b.data(), uLong(b.size()), 9);
  out.resize(n);
  return out;
}

// A PNG file with chunks placed after IHDR (or before IEND).
Bytes PngWith(const Bytes& png, const Bytes& chunks, bool atEnd = false) {
  Bytes out(png);
  out.insert(atEnd ? out.end() - 12 : out.begin() + 33, chunks.begin(), chunks.end());
  return out;
}

Bytes Text(const std::string& keyword, const std::string& text) {
  Bytes b(keyword.begin(), keyword.end());
  b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// The ImageMagick form of a profile in a text chunk.
std::string RawProfile(const std::string& type, const Bytes& data) {
  static const char hex[] = "0123456789abcdef";
  std::string s = "\n" + type + "\n" + std::to_string(data.size()) + "\n";
  for (std::size_t i = 0; i < data.size(); ++i) {
    s += hex[data[i] >> 4];
    s += hex[data[i] & 15];
    if (i % 36 == 35) s += '\n';
  }
  return s + "\n";
}

TEST(Metadata, PngChunksOfOtherWritersAndHostileOnes) {
  TScratch dir;
  WritePictureFile(dir("plain.png"), Stored(), 90);
  const Bytes png = ReadBytes(dir("plain.png"));
  const Bytes exif = CameraExif(3);
  const std::string xmp(kXmp);
  auto read = [&](const Bytes& file) {
    WriteBytes(dir("in.png"), file);
    TMetadata m;
    TBitmap32 bmp;
    EXPECT_NO_THROW(bmp = ReadPictureFile(dir("in.png"), &m));
    EXPECT_TRUE(bmp.SamePixels(Stored()));
    return m;
  };
  // Chunks after the pixels count too; the JPEG segment's header in eXIf is tolerated.
  TMetadata m = read(PngWith(png, Chunk("eXIf", Bytes(exif)), true));
  EXPECT_EQ(m.Exif, exif);
  Bytes withHeader = {'E', 'x', 'i', 'f', 0, 0};
  withHeader.insert(withHeader.end(), exif.begin(), exif.end());
  EXPECT_EQ(read(PngWith(png, Chunk("eXIf", withHeader))).Exif, exif);
  // A compressed iTXt XMP.
  Bytes itxt(Text("XML:com.adobe.xmp", ""));
  itxt.insert(itxt.end(), {1, 0, 0, 0});
  const Bytes packed = Zlib(Bytes(xmp.begin(), xmp.end()));
  itxt.insert(itxt.end(), packed.begin(), packed.end());
  EXPECT_EQ(read(PngWith(png, Chunk("iTXt", itxt))).Xmp, Bytes(xmp.begin(), xmp.end()));
  // Converters' raw profiles: EXIF with its header, IPTC alone (wrapped as a resource), an
  // ICC profile; the standard chunk wins over a raw one.
  const Bytes icc = Profile("RGB ", 700);
  Bytes raw = Chunk("tEXt", Text("Raw profile type exif", RawProfile("exif", withHeader)));
  const std::string iptcText = RawProfile("iptc", Iptc());
  const Bytes iptcZ = Zlib(Bytes(iptcText.begin(), iptcText.end()));
  Bytes ztxt = Text("Raw profile type iptc", "");
  ztxt.push_back(0);
  ztxt.insert(ztxt.end(), iptcZ.begin(), iptcZ.end());
  raw = PngWith(png, raw);
  raw = PngWith(raw, Chunk("zTXt", ztxt));
  raw = PngWith(raw, Chunk("tEXt", Text("Raw profile type icc", RawProfile("icc", icc))));
  m = read(raw);
  EXPECT_EQ(m.Exif, exif);
  EXPECT_EQ(m.Photoshop, Resource(0x0404, Iptc()));
  EXPECT_EQ(m.Icc, icc);
  EXPECT_EQ(read(PngWith(raw, Chunk("eXIf", CameraExif(5)), true)).Exif, CameraExif(5));

  // Hostile: each left out, the picture still read.
  Bytes bomb(Text("bomb", ""));
  bomb.push_back(0);
  const Bytes zeros = Zlib(Bytes(kMaxMetadataBytes + 1024, 0));
  bomb.insert(bomb.end(), zeros.begin(), zeros.end());
  Bytes cut(Text("ICC Profile", ""));
  cut.push_back(0);
  const Bytes iccZ = Zlib(icc);
  cut.insert(cut.end(), iccZ.begin(), iccZ.end() - 5);  // its checksum and more missing
  Bytes notZlib(Text("ICC Profile", ""));
  notZlib.insert(notZlib.end(), {0, 1, 2, 3, 4, 5});
  struct TCase {
    const char* Name;
    Bytes Chunks;
  };
  const TCase cases[] = {
      {"eXIf with a wrong checksum", Chunk("eXIf", exif, true)},
      {"eXIf damaged", Chunk("eXIf", Bytes(exif.begin(), exif.begin() + 12))},
      {"iCCP inflating past the bound", Chunk("iCCP", bomb)},
      {"iCCP cut short", Chunk("iCCP", cut)},
      {"iCCP not deflated", Chunk("iCCP", notZlib)},
      {"iTXt without its fields", Chunk("iTXt", Text("XML:com.adobe.xmp", ""))},
      {"raw profile with bad digits",
       Chunk("tEXt", Text("Raw profile type exif", "\nexif\n10\nzz00112233445566778899\n"))},
      {"raw profile longer than it says",
       Chunk("tEXt", Text("Raw profile type icc", "\nicc\n999999999999\n00\n"))},
      {"raw profile shorter than it says",
       Chunk("tEXt", Text("Raw profile type exif", "\nexif\n200\n4949\n"))},
      {"a chunk claiming more than the file has", Bytes{0x7F, 0, 0, 0, 'e', 'X', 'I', 'f'}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Before the pixels, where the picture reader meets them too; the last one after them,
    // where it does not look (before them it refuses the file).
    const bool last = &c == &cases[std::size(cases) - 1];
    EXPECT_TRUE(read(PngWith(png, c.Chunks, last)).Empty());
  }
}

// A PNG's pixels are read as stored, whatever its orientation says: its results keep the
// orientation (EXIF and XMP), so that they show as the photo does; only the thumbnail goes.
TEST(Metadata, APngPhotosOrientationStaysWithItsUnturnedPixels) {
  TScratch dir;
  WritePictureFile(dir("plain.png"), Stored(), 90);
  const Bytes exif = CameraExif(6);
  const std::string xmp = "<x:xmpmeta><rdf:Description tiff:Orientation='6'/></x:xmpmeta>";
  Bytes itxt(Text("XML:com.adobe.xmp", ""));
  itxt.insert(itxt.end(), {0, 0, 0, 0});
  itxt.insert(itxt.end(), xmp.begin(), xmp.end());
  Bytes chunks = Chunk("eXIf", exif);
  const Bytes xmpChunk = Chunk("iTXt", itxt);
  chunks.insert(chunks.end(), xmpChunk.begin(), xmpChunk.end());
  WriteBytes(dir("photo.png"), PngWith(ReadBytes(dir("plain.png")), chunks));
  TMetadata read;
  const TBitmap32 stored = ReadPictureFile(dir("photo.png"), &read);
  ASSERT_TRUE(stored.SamePixels(Stored()));
  for (const char* name : {"out.png", "out.jpg"}) {
    SCOPED_TRACE(name);
    WritePictureFile(dir(name), stored, 95, &read);
    TMetadata got;
    ReadPictureFile(dir(name), &got);
    EXPECT_EQ(OrientationOf(got.Exif), 6);
    EXPECT_EQ(NextIfdLink(got.Exif), 0u);  // no thumbnail
    EXPECT_TRUE(Contains(got.Xmp, "tiff:Orientation='6'"));
  }
  // The JPEG reader applies it, as viewers of either file do.
  const TBitmap32 turned = ReadPictureFile(dir("out.jpg"));
  EXPECT_EQ(turned.Width(), 6);
  EXPECT_EQ(turned.Height(), 8);
}

// A JPEG is turned by its EXIF orientation alone: an XMP orientation without one (or beside
// an upright EXIF) did not turn the pixels, so it stays for the viewers that follow it.
TEST(Metadata, AnXmpOrientationThatTurnedNothingStays) {
  TScratch dir;
  const std::string xmp = "<x:xmpmeta><rdf:Description tiff:Orientation='6'/></x:xmpmeta>";
  for (int exif : {0, 1, 6}) {
    SCOPED_TRACE(exif);
    TMetadata m;
    m.Xmp.assign(xmp.begin(), xmp.end());
    if (exif) m.Exif = CameraExif(exif);
    TMetadata read;
    const TBitmap32 picture = ReadPictureFile(PhotoFile(dir, "photo.jpg", m), &read);
    EXPECT_EQ(picture.Width(), exif == 6 ? 6 : 8);
    for (const char* name : {"out.jpg", "out.png"}) {
      SCOPED_TRACE(name);
      WritePictureFile(dir(name), picture, 95, &read);
      TMetadata got;
      ReadPictureFile(dir(name), &got);
      EXPECT_TRUE(Contains(got.Xmp, exif == 6 ? "tiff:Orientation='1'" : "tiff:Orientation='6'"));
      if (exif) {
        EXPECT_EQ(OrientationOf(got.Exif), 1);
      }
    }
  }
}

// PNG holds one XMP packet of any size: a JPEG's extended XMP (Photoshop's history and
// ancestors, long descriptions) is merged into it rather than lost; damaged extensions are
// left out and the main packet goes alone.
TEST(Metadata, AJpegsExtendedXmpGoesIntoAPngsOnePacket) {
  const std::string guid(32, 'C');
  const std::string main =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/"
      "22-rdf-syntax-ns#'><rdf:Description xmlns:xmpNote='http://ns.adobe.com/xmp/note/' "
      "xmpNote:HasExtendedXMP='" +
      guid + "'/></rdf:RDF></x:xmpmeta>";
  const std::string description =
      "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description>" +
      std::string(3000, 'L') + "</dc:description></rdf:Description>";
  const std::string extension =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/"
      "22-rdf-syntax-ns#'>" +
      description + "</rdf:RDF></x:xmpmeta>";
  const auto part = [&](const std::string& id, std::size_t full, std::size_t at, std::size_t n) {
    Bytes b(id.begin(), id.end());
    for (std::uint32_t v : {std::uint32_t(full), std::uint32_t(at)})
      for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
    b.insert(b.end(), extension.begin() + std::ptrdiff_t(at),
             extension.begin() + std::ptrdiff_t(at + n));
    return b;
  };
  const std::size_t full = extension.size(), half = full / 2;
  std::string merged = main;
  merged.insert(merged.rfind("</rdf:RDF>"), description);

  TScratch dir;
  TMetadata photo;
  photo.Xmp.assign(main.begin(), main.end());
  // Parts in any order, as the segments may come.
  photo.ExtendedXmp = {part(guid, full, half, full - half), part(guid, full, 0, half)};
  const std::string jpeg = PhotoFile(dir, "photo.jpg", photo);
  TMetadata read;
  const TBitmap32 picture = ReadPictureFile(jpeg, &read);
  ASSERT_EQ(read.ExtendedXmp.size(), 2u);
  WritePictureFile(dir("out.png"), picture, 95, &read);
  TMetadata got;
  ReadPictureFile(dir("out.png"), &got);
  EXPECT_EQ(std::string(got.Xmp.begin(), got.Xmp.end()), merged);

  const std::string other(32, 'D');
  const struct {
    const char* Name;
    std::vector<Bytes> Parts;
  } damaged[] = {
      {"a part missing", {part(guid, full, 0, half)}},
      {"parts of two GUIDs", {part(guid, full, 0, half), part(other, full, half, full - half)}},
      {"a GUID the packet does not name", {part(other, full, 0, full)}},
      {"a part past the full length", {part(guid, half, 0, full)}},
      {"a part cut short", {Bytes(guid.begin(), guid.end())}},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.Name);
    TMetadata m;
    m.Xmp.assign(main.begin(), main.end());
    m.ExtendedXmp = c.Parts;
    EXPECT_EQ(XmpWithExtension(m), m.Xmp);
  }
}

TEST(Metadata, DensityAndCommentsGoAcrossTypes) {
  TScratch dir;
  using D = TMetadata::TDensity;
  struct TCase {
    D Density;
    D ThroughPng;  // PNG counts per metre: whole inches come back as inches
  };
  const TCase cases[] = {
      {{1, 300, 300}, {1, 300, 300}},
      {{1, 72, 96}, {1, 72, 96}},
      {{2, 28, 28}, {2, 28, 28}},
      {{0, 2, 1}, {0, 2, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Density.Unit) + " " + std::to_string(c.Density.X));
    TMetadata m;
    m.Density = c.Density;
    m.Comments = {Bytes{'o', 'n', 'e'}, Bytes{'t', 'w', 'o'}};
    WritePictureFile(dir("a.jpg"), Stored(), 90, &m);
    TMetadata jpeg;
    ReadPictureFile(dir("a.jpg"), &jpeg);
    EXPECT_EQ(jpeg.Density.Unit, c.Density.Unit);
    EXPECT_EQ(jpeg.Density.X, c.Density.X);
    EXPECT_EQ(jpeg.Density.Y, c.Density.Y);
    EXPECT_EQ(jpeg.Comments, m.Comments);
    WritePictureFile(dir("a.png"), Stored(), 90, &jpeg);
    TMetadata png;
    ReadPictureFile(dir("a.png"), &png);
    EXPECT_EQ(png.Density.Unit, c.ThroughPng.Unit);
    EXPECT_EQ(png.Density.X, c.ThroughPng.X);
    EXPECT_EQ(png.Density.Y, c.ThroughPng.Y);
    EXPECT_EQ(png.Comments, m.Comments);
  }
  // A photo stored a quarter turned: its density turns with it. Square pixels without a unit
  // (libjpeg's default) say nothing.
  const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 96, 0, 0};
  TMetadata turned;
  turned.Exif = CameraExif(6);
  WriteBytes(dir("turned.jpg"),
             WithSegments(ReadBytes(PhotoFile(dir, "p.jpg", turned)), Segment(0xE0, "", jfif)));
  TMetadata got;
  ReadPictureFile(dir("turned.jpg"), &got);
  EXPECT_EQ(got.Density.Unit, 1);
  EXPECT_EQ(got.Density.X, 96);
  EXPECT_EQ(got.Density.Y, 72);
  ReadPictureFile(dir("p.jpg"), &got);
  EXPECT_EQ(got.Density.Unit, -1);
}

TEST(Metadata, ProfilesAndPacketsTooLargeForJpegSegmentsStayInPng) {
  TScratch dir;
  // An XMP packet over one segment is left out of a JPEG but kept in a PNG; an ICC profile
  // of many chunks goes into both.
  TMetadata m;
  m.Xmp.assign(70000, 'x');
  m.Icc = Profile("RGB ", 400000);
  WritePictureFile(dir("a.png"), Stored(), 90, &m);
  WritePictureFile(dir("a.jpg"), Stored(), 90, &m);
  TMetadata png, jpeg;
  ReadPictureFile(dir("a.png"), &png);
  ReadPictureFile(dir("a.jpg"), &jpeg);
  EXPECT_EQ(png.Xmp, m.Xmp);
  EXPECT_EQ(png.Icc, m.Icc);
  EXPECT_TRUE(jpeg.Xmp.empty());
  EXPECT_EQ(jpeg.Icc, m.Icc);
}

}  // namespace
