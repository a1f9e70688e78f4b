// The BMP reader against fixtures made by a real encoder, and against damaged input.
#include "formats/BmpFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;

namespace {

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
    {"rgb32-xrgb", 0},
};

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
  EXPECT_EQ(AlphaComponent(rgba.Pixel(0, 0)), 255);
  EXPECT_LT(AlphaComponent(rgba.Pixel(0, 6)), 40);
  const TBitmap32 xrgb = ReadPictureFile(DataPath("bmp/rgb32-xrgb.bmp"));
  for (std::size_t i = 0; i < xrgb.PixelCount(); ++i) ASSERT_EQ(xrgb.Bits()[i] >> 24, 255u);
  // Palette and 24-bit pictures are opaque.
  const TBitmap32 pal = ReadPictureFile(DataPath("bmp/pal4.bmp"));
  for (std::size_t i = 0; i < pal.PixelCount(); ++i) ASSERT_EQ(pal.Bits()[i] >> 24, 255u);
}

TEST(BmpReader, RleIsRefusedByName) {
  const std::string path = DataPath("bmp/rle8.bmp");
  try {
    ReadPictureFile(path);
    FAIL() << "read an RLE8 file";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read " + path +
                  ": RLE8 compression is not supported (only uncompressed BMP files can be read)");
  }
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
// Keeps the first n bytes (erase: resize would let the compiler fear growth).
void Keep(Bytes& b, std::size_t n) {
  if (n < b.size()) b.erase(b.begin() + std::ptrdiff_t(n), b.end());
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

// What reading bytes as a stand-alone file throws ("" when it reads).
std::string FileError(const Bytes& b) {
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
  ASSERT_EQ(rgb24.size(), 54u + 7 * 36);
  struct TCase {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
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
         Put32(b, 18, 30000);
         Put32(b, 22, 8000);
       },
       "pixel data shorter"},
      {"too wide", &rgb24, [](Bytes& b) { Put32(b, 18, 32768); }, "too large"},
      {"too many pixels", &rgb24,
       [](Bytes& b) {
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
      {"RLE4", &pal8,
       [](Bytes& b) {
         Put16(b, 28, 4);
         Put32(b, 30, 2);
       },
       "RLE4 compression is not supported"},
      {"RLE8", &pal8, [](Bytes& b) { Put32(b, 30, 1); }, "RLE8 compression is not supported"},
      {"JPEG", &rgb24, [](Bytes& b) { Put32(b, 30, 4); }, "JPEG compression is not supported"},
      {"PNG", &rgb24, [](Bytes& b) { Put32(b, 30, 5); }, "PNG compression is not supported"},
      {"unknown compression", &rgb24, [](Bytes& b) { Put32(b, 30, 99); },
       "unknown compression method 99"},
      {"bit fields at 24 bits", &rgb24, [](Bytes& b) { Put32(b, 30, 3); }, "need 16 or 32 bits"},
      {"split mask", &rgb24,
       [](Bytes& b) {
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
    Bytes b = *c.base;
    c.damage(b);
    const std::string error = FileError(b);
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.name << ": \"" << error << "\" lacks \"" << c.reason << "\"";
  }
}

TEST(BmpReader, EveryTruncationIsAnErrorUntilOnlyTheLastPaddingIsMissing) {
  for (const char* name : {"rgb24", "pal8", "os2-pal4", "rgb565-bf40", "rgba32-v5"}) {
    const Bytes full = ReadBytes(DataPath(std::string("bmp/") + name + ".bmp"));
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
        TMemoryInStream in(cut.data(), cut.size());
        ASSERT_TRUE(ReadBmpFile(in).SamePixels(whole));
      }
    }
  }
}

TEST(BmpRecord, ConsumesExactlyWhatItsHeadersSay) {
  // An 8-bit record with its table, then a 24-bit record whose biSizeImage counts 8 bytes
  // more than its rows: the reader steps over them and stops at the next record.
  Bytes pal8 = ReadBytes(DataPath("bmp/pal8.bmp"));
  Bytes rgb24 = ReadBytes(DataPath("bmp/rgb24.bmp"));
  Put32(rgb24, 34, 7 * 36 + 8);
  rgb24.insert(rgb24.end(), 8, 0xEE);
  Bytes both = pal8;
  both.insert(both.end(), rgb24.begin(), rgb24.end());
  both.insert(both.end(), pal8.begin(), pal8.end());
  TMemoryInStream in(both.data(), both.size());
  EXPECT_EQ(ReadBmpRecord(in).Width(), 11);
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
  Keep(cut, cut.size() - 36);
  TMemoryInStream in2(cut.data(), cut.size());
  EXPECT_THROW(ReadBmpRecord(in2), EFormatError);
  // In a record nothing bounds the colour table but the data (a file has bfOffBits).
  Bytes table = ReadBytes(DataPath("bmp/rgb24.bmp"));
  Put32(table, 46, 0x40000000);
  TMemoryInStream in3(table.data(), table.size());
  EXPECT_THROW(ReadBmpRecord(in3), EFormatError);
  TMemoryInStream in4(table.data(), table.size());
  EXPECT_TRUE(ReadBmpFile(in4).SamePixels(ReadPictureFile(DataPath("bmp/rgb24.bmp"))));
}

TEST(BmpRecord, WriterAndReaderAgreeOnEverySize) {
  for (auto [w, h] : {std::pair{0, 0}, {0, 3}, {3, 0}, {1, 1}, {3, 2}, {5, 1}, {1, 9}}) {
    const TBitmap32 pic = Pattern(w, h);
    TMemoryOutStream out;
    WriteBmpRecord(out, pic);
    ASSERT_EQ(out.Bytes.size(), BmpRecordSize(w, h));
    TMemoryInStream in(out.Bytes.data(), out.Bytes.size());
    const TBitmap32 back = ReadBmpRecord(in);
    EXPECT_TRUE(back.SamePixels(pic)) << w << " x " << h;
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

}  // namespace
