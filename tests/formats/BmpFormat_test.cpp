// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The BMP reader against fixtures made by a real encoder, and against damaged input.
#include "formats/BmpFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

// One stored test picture. The name is the stem of both files of a pair: name.bmp is what the
// reader decodes and name.rgba holds the pixels expected of it. The tolerance is the largest
// difference per colour channel that still passes, so 0 asks for an exact match.
struct TFixture {
  const char* name;
  int tolerance;  // 16-bit fields: ImageMagick replicates bits where we round
};

// Every file is 11 x 7 (odd rows need padding); see tests/data/bmp/make-fixtures.sh.
const TFixture kFixtures[] = {
    {"pal1", 0},          {"pal2", 0},        {"pal4", 0},           {"pal4-4colors", 0},
    {"pal8", 0},          {"gray8", 0},       {"pal8-clrused", 0},   {"pal8-offbits", 0},
    {"pal8-topdown", 0},  {"pal8-v5", 0},     {"pal8-os2v2", 0},     {"pal8-os2v2-16", 0},
    {"os2-pal4", 0},      {"os2-pal8", 0},    {"os2-rgb24", 0},      {"rgb24", 0},
    {"rgb24-topdown", 0}, {"rgb24-v5", 0},    {"rgb24-table", 0},    {"rgb555", 1},
    {"rgb565", 1},        {"rgb565-bf40", 1}, {"argb1555", 0},       {"argb4444", 0},
    {"argb4444-abf", 0},  {"rgba32-bmp3", 0}, {"rgba32-topdown", 0}, {"rgba32-v5", 0},
    {"rgba32-v4", 0},     {"rgba32-h56", 0},  {"rgba32-1010102", 0}, {"rgb32-xbgr", 0},
    {"rgb32-xrgb", 0},    {"rle8", 0},        {"rle4", 0},           {"rle8-delta", 0},
};

// Compares each fixture with its raw RGBA reference. A wrong size is fatal and ends the whole
// test, because a pixel comparison needs equal sizes; a colour difference is recorded and the loop
// goes on to the next fixture.
TEST(BmpReader, DecodesEveryFixtureLikeTheReference) {
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const TBitmap32 bmp = ReadPictureFile(DataPath(std::string("bmp/") + f.name + ".bmp"));
    const TBitmap32 ref =
        ReadRgbaReference(DataPath(std::string("bmp/") + f.name + ".rgba"), 11, 7);
    ASSERT_EQ(bmp.Width(), 11);
    ASSERT_EQ(bmp.Height(), 7);
    EXPECT_LE(MaxChannelDiff(bmp, ref), f.tolerance);
  }
}

TEST(BmpReader, AlphaOnlyWhereTheFileHasIt) {
  // 32-bit uncompressed: the fourth byte; an all-zero fourth byte is unused, so opaque.
  const TBitmap32 rgba = ReadPictureFile(DataPath("bmp/rgba32-bmp3.bmp"));
  // The top row is opaque and row 6, the last of 7, is nearly transparent. Checking both ends
  // shows that the alpha is read from the file, and that the rows are not upside down.
  EXPECT_EQ(AlphaComponent(rgba.Pixel(0, 0)), 255);
  EXPECT_LT(AlphaComponent(rgba.Pixel(0, 6)), 40);
  const TBitmap32 xrgb = ReadPictureFile(DataPath("bmp/rgb32-xrgb.bmp"));
  // The alpha is the top byte of a pixel, so shifting right by 24 leaves just that byte to
  // compare.
  for (std::size_t i = 0; i < xrgb.PixelCount(); ++i) ASSERT_EQ(xrgb.Bits()[i] >> 24, 255u);
  // Palette and 24-bit pictures are opaque.
  const TBitmap32 pal = ReadPictureFile(DataPath("bmp/pal4.bmp"));
  for (std::size_t i = 0; i < pal.PixelCount(); ++i) ASSERT_EQ(pal.Bits()[i] >> 24, 255u);
}

// Overwrites four bytes in place, lowest byte first as BMP stores its numbers: 66 becomes 0x42, 0,
// 0, 0. Nothing is checked or grown, so at + 4 must not exceed the size of b.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
// Keeps the first n bytes (erase: resize would let the compiler fear growth).
void Keep(Bytes& b, std::size_t n) {
  // A count at or beyond the size leaves the bytes as they are; this helper never lengthens them.
  if (n < b.size()) b.erase(b.begin() + std::ptrdiff_t(n), b.end());
}
// The two-byte counterpart of Put32, with the same byte order and the same need for room at the
// offset.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

// What reading bytes as a stand-alone file throws ("" when it reads).
std::string FileError(const Bytes& b) {
  // Just the two expected exception types become text. Another type leaves this function and fails
  // the calling test, so a crash of a different kind cannot pass as a refusal.
  try {
    TMemoryInStream in(b.data(), b.size());
    ReadBmpFile(in);
    return "";
  } catch (const EFormatError& e) {
    return e.what();
  } catch (const EBitmapError& e) {
    return e.what();
  }
}

TEST(BmpReader, RefusesDamagedFilesWithTheReason) {
  const Bytes rgb24 = ReadBytes(DataPath("bmp/rgb24.bmp"));
  const Bytes pal8 = ReadBytes(DataPath("bmp/pal8.bmp"));
  // A row of 11 pixels takes 33 bytes, padded to 36, and 7 such rows follow 54 bytes of headers.
  // The damage below relies on this layout: offset 54 is directly after the headers, and one row
  // fewer means 36 bytes fewer.
  ASSERT_EQ(rgb24.size(), 54u + 7 * 36);
  // A case points to an intact file, edits a copy of it and names a part of the message that must
  // result. Matching a part keeps the cases independent of the rest of the wording.
  struct TCase {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // The offsets count from the start of the file: 10 is where the pixels begin, 14 the info
  // header's size, 18 the width, 22 the height, 26 the planes, 28 the bit count, 30 the
  // compression, 46 the number of table entries.
  const TCase cases[] = {
      {"empty", &rgb24, [](Bytes& b) { b.clear(); }, "truncated (file header"},
      {"wrong magic", &rgb24, [](Bytes& b) { b[1] = 'A'; }, "not a BMP file"},
      {"png data", &rgb24,
       [](Bytes& b) {
         b[0] = 0x89;
         b[1] = 'P';
       },
       "not a BMP file"},
      {"header cut", &rgb24, [](Bytes& b) { Keep(b, 30); }, "truncated (info header"},
      {"header size 66", &rgb24, [](Bytes& b) { Put32(b, 14, 66); }, "info header size (66"},
      {"header size 4G", &rgb24, [](Bytes& b) { Put32(b, 14, 0xFFFFFFFF); }, "info header size"},
      {"colour table cut", &pal8, [](Bytes& b) { Keep(b, 54 + 100); }, "colour table"},
      {"pixels cut", &rgb24, [](Bytes& b) { Keep(b, b.size() - 40); }, "pixel data shorter"},
      {"taller than data", &rgb24, [](Bytes& b) { Put32(b, 22, 8); }, "pixel data shorter"},
      {"huge and short", &rgb24,
       [](Bytes& b) {
         // These 240 million pixels must get past the size limits and fail for lack of data: rows
         // of 90000 bytes times 8000 is 720 MB, against the 252 bytes there.
         Put32(b, 18, 30000);
         Put32(b, 22, 8000);
       },
       "pixel data shorter"},
      {"too wide", &rgb24, [](Bytes& b) { Put32(b, 18, 32768); }, "too large"},
      {"too many pixels", &rgb24,
       [](Bytes& b) {
         // Each side is below the 32768 refused above, so it is the product, 400 million pixels,
         // that must be refused.
         Put32(b, 18, 20000);
         Put32(b, 22, 20000);
       },
       "too large"},
      {"most negative height", &rgb24, [](Bytes& b) { Put32(b, 22, 0x80000000u); }, "too large"},
      {"negative width", &rgb24, [](Bytes& b) { Put32(b, 18, std::uint32_t(-11)); },
       "width is negative"},
      {"bit count 0", &rgb24, [](Bytes& b) { Put16(b, 28, 0); }, "unsupported bit count 0"},
      {"bit count 3", &rgb24, [](Bytes& b) { Put16(b, 28, 3); }, "unsupported bit count 3"},
      {"bit count 64", &rgb24, [](Bytes& b) { Put16(b, 28, 64); }, "unsupported bit count 64"},
      {"zero planes", &rgb24, [](Bytes& b) { Put16(b, 26, 0); }, "colour planes (0"},
      {"palette too big", &pal8, [](Bytes& b) { Put32(b, 46, 0xFFFFFFFF); }, "more than a 8-bit"},
      {"RLE4 at 8 bits", &pal8, [](Bytes& b) { Put32(b, 30, 2); },
       "RLE4 compression needs 4 bits per pixel, not 8"},
      {"RLE8 at 24 bits", &rgb24, [](Bytes& b) { Put32(b, 30, 1); },
       "RLE8 compression needs 8 bits per pixel, not 24"},
      {"JPEG", &rgb24, [](Bytes& b) { Put32(b, 30, 4); }, "JPEG compression is not supported"},
      {"PNG", &rgb24, [](Bytes& b) { Put32(b, 30, 5); }, "PNG compression is not supported"},
      {"unknown compression", &rgb24, [](Bytes& b) { Put32(b, 30, 99); },
       "unknown compression method 99"},
      {"bit fields at 24 bits", &rgb24, [](Bytes& b) { Put32(b, 30, 3); }, "need 16 or 32 bits"},
      {"split mask", &rgb24,
       [](Bytes& b) {
         // Bit fields need 16 or 32 bits per pixel, so the bit count changes along with the
         // compression, or the previous case's error would come first. The red mask then lies at
         // 54, over the first pixel bytes; 0xF00F has bits 0 to 3 and 12 to 15 set, with a gap
         // between.
         Put16(b, 28, 16);
         Put32(b, 30, 3);
         Put32(b, 54, 0xF00F);
       },
       "not one run of bits"},
      {"zero masks", &rgb24,
       [](Bytes& b) {
         Put16(b, 28, 32);
         Put32(b, 30, 3);
         Put32(b, 54, 0);
         Put32(b, 58, 0);
         Put32(b, 62, 0);
       },
       "all zero"},
      {"pixels past the end", &rgb24, [](Bytes& b) { Put32(b, 10, 100000); }, "past its end"},
  };
  for (const TCase& c : cases) {
    // A fresh copy for each case, so that damage does not add up from one case to the next.
    Bytes b = *c.base;
    c.damage(b);
    const std::string error = FileError(b);
    // A file that reads without error gives an empty string, which contains none of the reasons,
    // so accepting damaged input fails here too.
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.name << ": \"" << error << "\" lacks \"" << c.reason << "\"";
  }
}

// Cuts each file at every length below its own. For rgb24, 306 bytes long, cuts to 0 up to 302
// bytes must fail; from 303 on the last row's 33 pixel bytes are complete, so the reader may
// either refuse the file or return the whole picture.
TEST(BmpReader, EveryTruncationIsAnErrorUntilOnlyTheLastPaddingIsMissing) {
  for (const char* name :
       {"rgb24", "pal8", "os2-pal4", "rgb565-bf40", "rgba32-v5", "rle8", "rle4"}) {
    const Bytes full = ReadBytes(DataPath(std::string("bmp/") + name + ".bmp"));
    // The lambda is called at once, which lets the picture be const and keeps its stream out of
    // the loop below.
    const TBitmap32 whole = [&] {
      TMemoryInStream in(full.data(), full.size());
      return ReadBmpFile(in);
    }();
    for (std::size_t n = 0; n < full.size(); ++n) {
      Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
      const std::string error = FileError(cut);
      // Only the padding of the last stored row may be missing (at most 3 bytes).
      if (n + 3 < full.size()) {
        ASSERT_NE(error, "") << name << " cut to " << n << " bytes";
        ASSERT_NE(error.find("truncated"), std::string::npos) << name << ": " << error;
      } else if (error.empty()) {
        // FileError drops the picture it reads, so the cut file is read again to compare its
        // pixels with those of the whole file.
        TMemoryInStream in(cut.data(), cut.size());
        ASSERT_TRUE(ReadBmpFile(in).SamePixels(whole));
      }
    }
  }
}

// A run-length coded file of w x h pixels (RLE8 at 8 bits, RLE4 at 4) with a table of 16
// entries: index i is grey 16·i + 15, so that every set pixel differs from black.
Bytes RleFile(int w, int h, const Bytes& codes, int bpp = 8) {
  // Room for the codes from the start: GCC warns of appending to a vector of a known size.
  Bytes b;
  b.reserve(54 + 64 + codes.size());
  // 54 bytes of headers and 16 table entries of 4 bytes, all zero until filled in. The pixel codes
  // therefore start at 118.
  b.resize(54 + 64, 0);
  b[0] = 'B';
  b[1] = 'M';
  // Both this and the pixel offset below use b.size() while it is still 118, so they must be
  // written before the codes are appended.
  Put32(b, 2, std::uint32_t(b.size() + codes.size()));
  Put32(b, 10, std::uint32_t(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, std::uint32_t(w));
  // A negative height wraps to its two's complement form, which is how the top-down case below
  // gets its -2 into the header.
  Put32(b, 22, std::uint32_t(h));
  Put16(b, 26, 1);
  Put16(b, 28, std::uint16_t(bpp));
  Put32(b, 30, bpp == 8 ? 1 : 2);
  Put32(b, 34, std::uint32_t(codes.size()));
  // The table has 16 entries even at 8 bits, which makes it possible to code an index past its
  // end.
  Put32(b, 46, 16);
  // Sets the three colour bytes of each entry and leaves the fourth at 0. Index 0 gives 15 and
  // index 15 gives 255.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) b[54 + 4 * i + c] = std::uint8_t(16 * i + 15);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

// Codes come in pairs: a count and a value for a run, or 0 followed by 0 for end of line, 1 for
// end of bitmap, 2 for a delta with its two distances, and 3 or more for a literal run of that
// many pixels.
TEST(BmpReader, RleCodesThatLeaveThePictureOrEndEarlyAreRefused) {
  struct TCase {
    const char* name;
    int w, h, bpp;
    Bytes codes;
    const char* reason;
  };
  // Rows are padded to 32 bits, and a run may reach into that padding but not beyond. At 4 bits a
  // row of 3 pixels has room for 8, so a run of 9 is refused. With one row, a single end of line
  // is allowed and the run after it is refused, while a second end of line is itself refused.
  const TCase cases[] = {
      {"run past the right edge", 4, 2, 8, {4, 1, 1, 1, 0, 1}, "a run reaches outside"},
      {"RLE4 run past the padding", 3, 1, 4, {9, 0x12, 0, 1}, "a run reaches outside"},
      {"literal past the edge", 4, 1, 8, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}, "a literal run"},
      {"RLE4 literal past the padding", 3, 1, 4, {0, 9, 1, 2, 3, 4, 5, 0, 0, 1}, "a literal run"},
      {"delta past the right edge", 4, 2, 8, {0, 2, 5, 0, 0, 1}, "a delta reaches outside"},
      {"delta past the top", 4, 2, 8, {0, 2, 0, 2, 0, 1}, "a delta reaches outside"},
      {"end of line past the top", 4, 1, 8, {0, 0, 0, 0, 0, 1}, "an end of line reaches"},
      {"run above the last row", 4, 1, 8, {0, 0, 1, 1, 0, 1}, "a run reaches outside"},
      {"no end while rows remain", 4, 2, 8, {4, 1, 0, 0}, "truncated (RLE data ends"},
      {"cut inside a literal", 4, 1, 8, {0, 4, 1, 1}, "truncated (RLE data ends inside a literal"},
      {"cut inside a delta", 4, 2, 8, {0, 2, 1}, "truncated (RLE data ends inside a delta"},
      {"top-down", 4, -2, 8, {0, 1}, "cannot be stored top-down"},
      {"gigapixel from a few bytes", 16000, 16000, 8, {0, 1}, "far too short"},
  };
  for (const TCase& c : cases) {
    const std::string error = FileError(RleFile(c.w, c.h, c.codes, c.bpp));
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.name << ": \"" << error << "\" lacks \"" << c.reason << "\"";
  }
  // Through the picture reader the message names the file.
  TScratch dir;
  // The delta case from above, now read from disk: the format error must come out as an EFileError
  // that puts the path before the reason.
  WriteBytes(dir("bad.bmp"), RleFile(4, 2, {0, 2, 5, 0, 0, 1}));
  try {
    ReadPictureFile(dir("bad.bmp"));
    FAIL() << "read a damaged RLE file";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read " + dir("bad.bmp") +
                  ": the RLE data is damaged (a delta reaches outside the picture)");
  }
}

TEST(BmpReader, RlePixelsTheCodesLeaveUnsetAreBlackAndPaddingIsDropped) {
  const TColor32 k = clBlack32;
  // Repeats the formula of the table in RleFile; the two must change together.
  auto grey = [](int i) {
    return Color32(std::uint8_t(16 * i + 15), std::uint8_t(16 * i + 15), std::uint8_t(16 * i + 15));
  };
  struct TCase {
    const char* name;
    int w, h, bpp;
    Bytes codes;
    std::vector<TColor32> pixels;  // top row first
  };
  // Codes fill the bottom row first, while the expected pixels list the top row first. In the
  // delta case, 1 right and 1 up leads to the second pixel of the top row, where the run of 2 sets
  // grey(5), which is 95. In the alternating case, 0x12 repeated for 5 pixels gives 1, 2, 1, 2, 1,
  // and the literal 0x34, 0x50 gives 3, 4, 5 and drops the last half byte.
  const TCase cases[] = {
      {"end of bitmap at once", 3, 2, 8, {0, 1}, {k, k, k, k, k, k}},
      {"delta, then a run", 3, 2, 8, {0, 2, 1, 1, 2, 5, 0, 1}, {k, grey(5), grey(5), k, k, k}},
      {"rows complete, end code missing",
       2,
       2,
       8,
       {2, 3, 0, 0, 1, 4, 1, 6, 0, 0},
       {grey(4), grey(6), grey(3), grey(3)}},
      {"RLE4 alternating run and odd literal",
       5,
       2,
       4,
       {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
       {grey(3), grey(4), grey(5), k, k, grey(1), grey(2), grey(1), grey(2), grey(1)}},
      {"index past the table", 2, 1, 8, {1, 200, 1, 15, 0, 1}, {k, grey(15)}},
      // Runs into a row's padding (to 32 bits) are dropped, as encoders code it too.
      {"RLE8 padding",
       2,
       2,
       8,
       {4, 2, 0, 0, 0, 4, 3, 3, 3, 3, 0, 1},
       {grey(3), grey(3), grey(2), grey(2)}},
      {"RLE4 padding", 3, 1, 4, {8, 0x77, 0, 1}, {grey(7), grey(7), grey(7)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = RleFile(c.w, c.h, c.codes, c.bpp);
    // Reading once through FileError first turns a refusal into a readable message, and stops
    // before the read below would throw.
    ASSERT_EQ(FileError(file), "");
    TMemoryInStream in(file.data(), file.size());
    const TBitmap32 bmp = ReadBmpFile(in);
    ASSERT_EQ(bmp.Width(), c.w);
    ASSERT_EQ(bmp.Height(), c.h);
    EXPECT_EQ(std::vector<TColor32>(bmp.Bits(), bmp.Bits() + bmp.PixelCount()), c.pixels);
  }
  // As a record, the stream ends up after the data its header counts, codes or not.
  Bytes two = RleFile(3, 2, {0, 1, 0xEE, 0xEE});
  const Bytes next = ReadBytes(DataPath("bmp/pal8.bmp"));
  // The header of the first record counts 4 bytes of codes, though the picture ends after 2.
  // Stopping at the end code would leave the two 0xEE bytes in front of the next record.
  two.insert(two.end(), next.begin(), next.end());
  TMemoryInStream in(two.data(), two.size());
  EXPECT_EQ(ReadBmpRecord(in).Width(), 3);
  EXPECT_EQ(in.Remaining(), next.size());
}

TEST(BmpRecord, ConsumesExactlyWhatItsHeadersSay) {
  // An 8-bit record with its table, then a 24-bit record whose biSizeImage counts 8 bytes
  // more than its rows: the reader steps over them and stops at the next record.
  Bytes pal8 = ReadBytes(DataPath("bmp/pal8.bmp"));
  Bytes rgb24 = ReadBytes(DataPath("bmp/rgb24.bmp"));
  // The rows take 252 bytes, so the header now says 260, and the 8 filler bytes appended next make
  // that true.
  Put32(rgb24, 34, 7 * 36 + 8);
  rgb24.insert(rgb24.end(), 8, 0xEE);
  Bytes both = pal8;
  both.insert(both.end(), rgb24.begin(), rgb24.end());
  both.insert(both.end(), pal8.begin(), pal8.end());
  TMemoryInStream in(both.data(), both.size());
  EXPECT_EQ(ReadBmpRecord(in).Width(), 11);
  // The first record must leave the position exactly at the second; one byte too many or too few
  // would make the next read start in the wrong place.
  EXPECT_EQ(in.Remaining(), rgb24.size() + pal8.size());
  const TBitmap32 second = ReadBmpRecord(in);
  EXPECT_TRUE(second.SamePixels(ReadPictureFile(DataPath("bmp/rgb24.bmp"))));
  EXPECT_EQ(in.Remaining(), pal8.size());
}

TEST(BmpRecord, PixelSizeInTheHeaderMustCoverThePicture) {
  Bytes rgb24 = ReadBytes(DataPath("bmp/rgb24.bmp"));
  Put32(rgb24, 34, 100);  // biSizeImage below the 252 bytes of rows
  TMemoryInStream in(rgb24.data(), rgb24.size());
  EXPECT_THROW(ReadBmpRecord(in), EFormatError);
  // biSizeImage beyond the data: never more than remains, and too short is an error.
  Bytes cut = ReadBytes(DataPath("bmp/rgb24.bmp"));
  // Takes away one whole row of 36 bytes, more than the padding whose loss may be tolerated.
  Keep(cut, cut.size() - 36);
  TMemoryInStream in2(cut.data(), cut.size());
  EXPECT_THROW(ReadBmpRecord(in2), EFormatError);
  // In a record nothing bounds the colour table but the data (a file has bfOffBits).
  Bytes table = ReadBytes(DataPath("bmp/rgb24.bmp"));
  // At 4 bytes an entry this count comes to 2 to the power of 32, which would wrap to 0 in 32-bit
  // arithmetic and make the table seem to fit.
  Put32(table, 46, 0x40000000);
  TMemoryInStream in3(table.data(), table.size());
  EXPECT_THROW(ReadBmpRecord(in3), EFormatError);
  TMemoryInStream in4(table.data(), table.size());
  EXPECT_TRUE(ReadBmpFile(in4).SamePixels(ReadPictureFile(DataPath("bmp/rgb24.bmp"))));
}

TEST(BmpRecord, WriterAndReaderAgreeOnEverySize) {
  // Includes pictures with one or both sides 0, and odd widths. A round trip must keep the side
  // that is not 0 as well.
  for (auto [w, h] : {std::pair{0, 0}, {0, 3}, {3, 0}, {1, 1}, {3, 2}, {5, 1}, {1, 9}}) {
    const TBitmap32 pic = Pattern(w, h);
    TMemoryOutStream out;
    WriteBmpRecord(out, pic);
    // The size worked out in advance must match the bytes written, also for empty pictures.
    ASSERT_EQ(out.Bytes.size(), BmpRecordSize(w, h));
    TMemoryInStream in(out.Bytes.data(), out.Bytes.size());
    const TBitmap32 back = ReadBmpRecord(in);
    EXPECT_TRUE(back.SamePixels(pic)) << w << " x " << h;
    // Nothing may be left over, or a record following this one would be read from the wrong place.
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

}  // namespace
