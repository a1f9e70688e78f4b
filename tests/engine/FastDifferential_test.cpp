// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The fast colorizer against the plain oracle of FastReference, pixel for pixel, over many
// generated pictures, marks and parameter settings. Everything is seeded: a failure names
// the case and repeats.
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FastReference.h"
#include "FastTestPictures.h"
#include "engine/uBlend.h"
#include "engine/uColorization.h"
#include "formats/FileFormats.h"
#include "platform/Cores.h"

namespace {

using Rng = std::mt19937;

int Uniform(Rng& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

struct Setting {
  double Blend;
  int Relevance;
  bool Denoise;
};

std::string Describe(const Setting& s) {
  std::ostringstream o;
  o << "blend " << s.Blend << " relevance " << s.Relevance << " denoise " << s.Denoise;
  return o.str();
}

// Compares one run (through both interfaces); the message names the first differing pixel.
::testing::AssertionResult SameAsReference(const TBitmap32& source, const TBitmap32& marks,
                                           TColorization& engine, const Setting& s) {
  engine.SetBlendFactor(s.Blend);
  engine.SetRelevanceFactor(s.Relevance);
  engine.SetDenoise(s.Denoise);
  const TBitmap32 got = engine.ColorizeBitmap(marks);
  const TBitmap32 want = fastref::Colorize(source, marks, {s.Blend, s.Relevance, s.Denoise});
  // The planes interface is the same colorization.
  if (!PlanesToBitmap(engine.ColorizePlanes(BitmapToPlanes(marks))).SamePixels(got))
    return ::testing::AssertionFailure() << "ColorizePlanes differs from ColorizeBitmap";
  if (got.Width() != want.Width() || got.Height() != want.Height())
    return ::testing::AssertionFailure()
           << "size " << got.Width() << "x" << got.Height() << ", expected " << want.Width() << "x"
           << want.Height() << " (" << Describe(s) << ")";
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      if (got.Pixel(x, y) != want.Pixel(x, y)) {
        if (differing++ == 0)
          first << std::hex << "pixel (" << std::dec << x << "," << y << ") is 0x" << std::hex
                << got.Pixel(x, y) << ", expected 0x" << want.Pixel(x, y) << std::dec
                << "; source 0x" << std::hex << source.Pixel(x, y) << " mark 0x"
                << (marks.Contains(x, y) ? marks.Pixel(x, y) : 0u) << std::dec;
      }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ in " << want.Width() << "x" << want.Height() << " ("
         << Describe(s) << "); first: " << first.str();
}

// Sources of a few kinds; flat ones and few-level ones make many equal distances.
enum class SourceKind { Grey, Colour, Flat, FewLevels, Gradient, GreyBlocks, Count };

TBitmap32 MakeSource(Rng& rng, int w, int h, SourceKind kind) {
  TBitmap32 b(w, h);
  const int flat = Uniform(rng, 0, 255);
  int levels[3];
  for (int& l : levels) l = Uniform(rng, 0, 255);
  const int block = Uniform(rng, 1, 6);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor32 c = 0;
      switch (kind) {
        case SourceKind::Grey: {
          const int g = Uniform(rng, 0, 255);
          c = Color32(uint8_t(g), uint8_t(g), uint8_t(g));
          break;
        }
        case SourceKind::Colour:
          c = Color32(uint8_t(Uniform(rng, 0, 255)), uint8_t(Uniform(rng, 0, 255)),
                      uint8_t(Uniform(rng, 0, 255)), uint8_t(Uniform(rng, 0, 255)));
          break;
        case SourceKind::Flat:
          c = Color32(uint8_t(flat), uint8_t(flat), uint8_t(flat));
          break;
        case SourceKind::FewLevels: {
          const int g = levels[Uniform(rng, 0, 2)];
          c = Color32(uint8_t(g), uint8_t(g), uint8_t(g));
          break;
        }
        case SourceKind::Gradient: {
          const int g = (x * 7 + y * 3 + flat) & 255;
          c = Color32(uint8_t(g), uint8_t(255 - g), uint8_t(flat));
          break;
        }
        case SourceKind::GreyBlocks: {
          const int g = levels[(x / block + y / block) % 3];
          c = Color32(uint8_t(g), uint8_t(g), uint8_t(g));
          break;
        }
        case SourceKind::Count:
          break;
      }
      b.SetPixel(x, y, c);
    }
  return b;
}

// A mark colour: the special values and their near neighbours often, plain colours else.
TColor32 MarkColour(Rng& rng) {
  static const TColor32 special[] = {
      0xFFFFFFFFu,  // white: the source's own chroma where it wins
      0x00FFFFFFu,  // white without alpha (alpha is not looked at)
      0xFF010101u,  // (1, 1, 1): the source chroma under the mark
      0xFF000000u,  // opaque black: not a mark
      0xFF010100u, 0xFF000001u, 0xFF020202u, 0xFFFEFEFEu, 0xFFFFFFFEu, 0xFF010000u,
      0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0x80FF8000u, 0x00123456u,
  };
  if (Uniform(rng, 0, 2) == 0) return special[Uniform(rng, 0, int(std::size(special)) - 1)];
  return Color32(uint8_t(Uniform(rng, 0, 255)), uint8_t(Uniform(rng, 0, 255)),
                 uint8_t(Uniform(rng, 0, 255)));
}

// Sparse single pixels from a small palette (so that equal chromas meet), plus a few
// strokes.
TBitmap32 MakeMarks(Rng& rng, int w, int h, double density, int strokes) {
  TBitmap32 m(w, h, NoMarkColor);
  std::vector<TColor32> palette(size_t(Uniform(rng, 1, 6)));
  for (TColor32& c : palette) c = MarkColour(rng);
  std::bernoulli_distribution marked(density);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (marked(rng)) m.SetPixel(x, y, palette[size_t(Uniform(rng, 0, int(palette.size()) - 1))]);
  for (int s = 0; s < strokes; ++s) {
    const TColor32 c = palette[size_t(Uniform(rng, 0, int(palette.size()) - 1))];
    int x = Uniform(rng, 0, w - 1), y = Uniform(rng, 0, h - 1);
    const int len = Uniform(rng, 1, w + h);
    for (int i = 0; i < len; ++i) {
      if (m.Contains(x, y)) m.SetPixel(x, y, c);
      x += Uniform(rng, -1, 1);
      y += Uniform(rng, -1, 1);
    }
  }
  return m;
}

Setting RandomSetting(Rng& rng) {
  double blend = Uniform(rng, 0, 9);
  if (Uniform(rng, 0, 9) == 0) blend += 0.5;
  return {blend, Uniform(rng, 0, 9), Uniform(rng, 0, 1) == 1};
}

// Both conversions on every grey and a spread sample of all other inputs (the whole cube
// agrees too, but takes long). Greys 236, 252 and 253 are among the values whose chroma lands
// on a rounding boundary and needs extended precision.
TEST(FastDifferential, Conversions) {
  int differing = 0;
  auto forward = [&](int r, int g, int b) {
    const TYCbCr got = RgbToYCbCr(r, g, b);
    const fastref::YCbCr want = fastref::RgbToYCbCr(r, g, b);
    if ((got.Y != want.Y || got.Cb != want.Cb || got.Cr != want.Cr) && differing++ < 10)
      ADD_FAILURE() << "RGB " << r << "," << g << "," << b << " gives " << int(got.Y) << ","
                    << int(got.Cb) << "," << int(got.Cr) << ", expected " << int(want.Y) << ","
                    << int(want.Cb) << "," << int(want.Cr);
  };
  auto back = [&](int y, int cb, int cr) {
    const TRgb got = YCbCrToRgb(y, cb, cr);
    const fastref::Rgb want = fastref::YCbCrToRgb(y, cb, cr);
    if ((got.R != want.R || got.G != want.G || got.B != want.B) && differing++ < 10)
      ADD_FAILURE() << "YCbCr " << y << "," << cb << "," << cr << " gives " << int(got.R) << ","
                    << int(got.G) << "," << int(got.B) << ", expected " << want.R << "," << want.G
                    << "," << want.B;
  };
  for (int v = 0; v < 256; ++v) {
    forward(v, v, v);
    back(v - 128, 0, 0);
  }
  for (int i = 0; i < 1 << 24; i += 97) {
    forward(i >> 16, i >> 8 & 255, i & 255);
    back((i >> 16) - 128, (i >> 8 & 255) - 128, (i & 255) - 128);
  }
  for (int corner = 0; corner < 8; ++corner)
    forward(corner & 1 ? 255 : 0, corner & 2 ? 255 : 0, corner & 4 ? 255 : 0);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(fastref::RgbToYCbCr(236, 236, 236).Cb, 0);
  // The table's 0.43921568627451 is a little above 112/255: pure red and pure blue land
  // just above 240 and go to 241, one more than the exact fraction would give.
  EXPECT_EQ(fastref::RgbToYCbCr(255, 0, 0).Cr, 113);
  EXPECT_EQ(fastref::RgbToYCbCr(0, 0, 255).Cb, 113);
}

// Records compared directly. Two chromas at one distance other than 0 with an odd sum are a
// tie whose outcome depends on the exact double arithmetic of the sums and the quotient
// (with blend factor 1 at distance 3, -112 and -103 mix to -107, not the -108 of the exact
// mean): every such pair is compared, then random records of up to three items.
TEST(FastDifferential, RecordsMixAsTheOracle) {
  const int saved = RelevanceFactor;
  RelevanceFactor = 9;
  int differing = 0;
  auto compare = [&](const std::vector<TBlendItem>& items, int8_t srcCb, int8_t srcCr, double f) {
    TBlend production;
    fastref::Record reference;
    for (const TBlendItem& it : items) {
      const bool added = production.TryAdd(it.Distance, it.Chroma);
      if (added != reference.TryAdd(it.Distance, {it.Chroma.Cr, it.Chroma.Cb}, RelevanceFactor) &&
          differing++ < 10)
        ADD_FAILURE() << "acceptance differs at distance " << it.Distance;
    }
    const TMixResult got = production.Mix(srcCb, srcCr, f);
    fastref::Chroma want;
    const bool full = reference.Mix(srcCb, srcCr, f, want);
    if ((got.Empty == full || (full && (got.Chroma.Cr != want.Cr || got.Chroma.Cb != want.Cb))) &&
        differing++ < 10) {
      std::ostringstream o;
      for (const TBlendItem& it : items)
        o << " (" << it.Distance << ": " << int(it.Chroma.Cr) << "," << int(it.Chroma.Cb) << ")";
      ADD_FAILURE() << "blend " << f << o.str() << " gives " << int(got.Chroma.Cr) << ","
                    << int(got.Chroma.Cb) << ", expected " << int(want.Cr) << "," << int(want.Cb);
    }
  };
  for (int f = 0; f <= 9; ++f)
    for (int d : {3, 1000})
      for (int a = -112; a <= 112; ++a)
        for (int b = a + 1; b <= 112; b += 2)
          compare({{d, {int8_t(a), int8_t(b)}}, {d, {int8_t(b), int8_t(a)}}}, 0, 0, f);
  Rng rng(7);
  auto randomChroma = [&]() -> TChroma {
    if (Uniform(rng, 0, 7) == 0) return SourceChromaMarker;
    return {int8_t(Uniform(rng, -112, 112)), int8_t(Uniform(rng, -112, 112))};
  };
  for (int i = 0; i < 100000; ++i) {
    std::vector<TBlendItem> items;
    int d = Uniform(rng, 0, 3) == 0 ? 0 : Uniform(rng, 1, 400);
    for (int n = Uniform(rng, 1, 4); n > 0; --n) {
      items.push_back({d, randomChroma()});
      if (Uniform(rng, 0, 1)) d = Uniform(rng, d, d * 3 + 1);
    }
    compare(items, int8_t(Uniform(rng, -112, 112)), int8_t(Uniform(rng, -112, 112)),
            Uniform(rng, 0, 9) + (Uniform(rng, 0, 4) == 0 ? 0.5 : 0.0));
  }
  RelevanceFactor = saved;
  EXPECT_EQ(differing, 0);

  fastref::Record pinned;
  pinned.TryAdd(3, {-112, 0}, 3);
  pinned.TryAdd(3, {-103, 0}, 3);
  fastref::Chroma m;
  ASSERT_TRUE(pinned.Mix(0, 0, 1.0, m));
  EXPECT_EQ(m.Cr, -107);
}

// Every size from 1x1 to 3x3 and long thin ones, every mark pattern of a 2x2, all
// parameter values.
TEST(FastDifferential, TinyPictures) {
  Rng rng(1);
  const int sizes[][2] = {{1, 1}, {1, 2}, {2, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 3}, {2, 3}, {3, 2}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    for (int kind = 0; kind < int(SourceKind::Count); ++kind)
      for (int rep = 0; rep < 6; ++rep) {
        const TBitmap32 source = MakeSource(rng, w, h, SourceKind(kind));
        TColorization engine(source);
        for (int k = 0; k < 10; ++k) {
          const TBitmap32 marks = MakeMarks(rng, w, h, 0.1 * Uniform(rng, 1, 8), 0);
          const Setting s{double(k), (k * 7 + rep) % 10, (k + rep) % 2 == 1};
          ASSERT_TRUE(SameAsReference(source, marks, engine, s))
              << w << "x" << h << " kind " << kind << " rep " << rep;
        }
      }
  }
}

// Empty sources and empty marks.
TEST(FastDifferential, EmptyPictures) {
  const TBitmap32 marks(3, 3, 0xFFFF0000u);
  for (const auto& size : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
    const TBitmap32 source(size.first, size.second, 0xFF808080u);
    TColorization engine(source);
    EXPECT_TRUE(SameAsReference(source, marks, engine, {4.0, 3, true}));
    EXPECT_TRUE(SameAsReference(source, TBitmap32(), engine, {4.0, 3, false}));
  }
  const TBitmap32 source(3, 2, 0xFF336699u);
  TColorization engine(source);
  EXPECT_TRUE(SameAsReference(source, TBitmap32(), engine, {4.0, 3, true}));
}

// A 2x2 with all combinations of up to four marks: on the flat grey one every distance is
// 0, so queue order and the three-chroma limit decide everything; the coloured one has a
// pixel of another luminance and its own source chromas for white and (1, 1, 1) marks.
TEST(FastDifferential, FlatTwoByTwoAllMarkPatterns) {
  const TColor32 colours[] = {NoMarkColor, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                              0xFFFFFFFFu, 0xFF010101u, 0xFF000000u};
  const int n = int(std::size(colours));
  TBitmap32 source(2, 2, Color32(90, 120, 150));
  source.SetPixel(1, 1, Color32(150, 120, 90));
  TBitmap32 flat(2, 2, Color32(100, 100, 100));
  for (const TBitmap32* src : {&source, &flat}) {
    TColorization engine(*src);
    for (int code = 0; code < n * n * n * n; ++code) {
      TBitmap32 marks(2, 2);
      int c = code;
      for (int i = 0; i < 4; ++i, c /= n) marks.SetPixel(i % 2, i / 2, colours[c % n]);
      const Setting s{double(code % 10), code / 10 % 10, code % 3 == 0};
      ASSERT_TRUE(SameAsReference(*src, marks, engine, s)) << "code " << code;
    }
  }
}

// Flat and two-level pictures with many marks of distinct colours: most distances tie, so
// the order of offers, first in first out within a distance and the three-chroma limit
// decide which chromas each pixel keeps.
TEST(FastDifferential, TiesDecidedByQueueOrder) {
  Rng rng(6);
  for (int pic = 0; pic < 300; ++pic) {
    const int w = Uniform(rng, 2, 12), h = Uniform(rng, 2, 12);
    const int a = Uniform(rng, 0, 255), b = pic % 2 ? a : Uniform(rng, 0, 255);
    TBitmap32 source(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int g = Uniform(rng, 0, 5) == 0 ? b : a;
        source.SetPixel(x, y, Color32(uint8_t(g), uint8_t(g), uint8_t(g)));
      }
    TBitmap32 marks(w, h, NoMarkColor);
    const int n = Uniform(rng, 2, 10);
    for (int i = 0; i < n; ++i)
      marks.SetPixel(Uniform(rng, 0, w - 1), Uniform(rng, 0, h - 1),
                     i == 0 && pic % 3 == 0 ? clWhite32 : MarkColour(rng));
    TColorization engine(source);
    ASSERT_TRUE(SameAsReference(source, marks, engine, RandomSetting(rng))) << "picture " << pic;
  }
}

// Random small pictures, marks and settings; one colorizer serves several runs.
TEST(FastDifferential, RandomSmallPictures) {
  Rng rng(2);
  for (int pic = 0; pic < 240; ++pic) {
    const int w = Uniform(rng, 5, 40), h = Uniform(rng, 5, 40);
    const SourceKind kind = SourceKind(pic % int(SourceKind::Count));
    const TBitmap32 source = MakeSource(rng, w, h, kind);
    TColorization engine(source);
    for (int run = 0; run < 3; ++run) {
      const double density = Uniform(rng, 0, 3) == 0 ? 0.0 : 0.002 * Uniform(rng, 1, 60);
      const TBitmap32 marks = MakeMarks(rng, w, h, density, Uniform(rng, 0, 3));
      ASSERT_TRUE(SameAsReference(source, marks, engine, RandomSetting(rng)))
          << "picture " << pic << " run " << run << " kind " << int(kind);
    }
  }
}

// Every blend factor and relevance factor on one picture with ties and mixed marks.
TEST(FastDifferential, AllBlendAndRelevanceFactors) {
  Rng rng(3);
  const TBitmap32 source = MakeSource(rng, 23, 17, SourceKind::GreyBlocks);
  const TBitmap32 marks = MakeMarks(rng, 23, 17, 0.03, 3);
  TColorization engine(source);
  for (int blend = 0; blend <= 9; ++blend)
    for (int relevance = 0; relevance <= 9; ++relevance)
      for (bool denoise : {false, true})
        ASSERT_TRUE(SameAsReference(source, marks, engine, {double(blend), relevance, denoise}));
}

// Marks pictures larger or smaller than the source.
TEST(FastDifferential, MarksOfAnotherSize) {
  Rng rng(4);
  for (int pic = 0; pic < 40; ++pic) {
    const int w = Uniform(rng, 1, 20), h = Uniform(rng, 1, 20);
    const TBitmap32 source = MakeSource(rng, w, h, SourceKind(pic % int(SourceKind::Count)));
    const int mw = std::max(1, w + Uniform(rng, -5, 5)), mh = std::max(1, h + Uniform(rng, -5, 5));
    const TBitmap32 marks = MakeMarks(rng, mw, mh, 0.05, 2);
    TColorization engine(source);
    ASSERT_TRUE(SameAsReference(source, marks, engine, RandomSetting(rng)))
        << "source " << w << "x" << h << " marks " << mw << "x" << mh;
  }
}

TBitmap32 Crop(const TBitmap32& b, int x0, int y0, int w, int h, bool grey) {
  TBitmap32 out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor32 c = b.Pixel(x0 + x, y0 + y);
      if (grey) {
        const int g = (RedComponent(c) + GreenComponent(c) + BlueComponent(c)) / 3;
        c = Color32(uint8_t(g), uint8_t(g), uint8_t(g));
      }
      out.SetPixel(x, y, c);
    }
  return out;
}

// Crops of the real photos, in colour and in grey, with strokes; the whole grey coffee
// photo once.
TEST(FastDifferential, PhotoCrops) {
  Rng rng(5);
  for (const char* name : {"coffee.png", "chelsea.png"}) {
    const TBitmap32 photo = ReadPictureFile(std::string(TINTAVO_TEST_DATA) + "/" + name);
    ASSERT_FALSE(photo.Empty());
    for (int i = 0; i < 8; ++i) {
      const int w = Uniform(rng, 20, 120), h = Uniform(rng, 20, 90);
      const int x0 = Uniform(rng, 0, photo.Width() - w), y0 = Uniform(rng, 0, photo.Height() - h);
      const TBitmap32 source = Crop(photo, x0, y0, w, h, i % 2 == 0);
      TColorization engine(source);
      for (int run = 0; run < 2; ++run) {
        const TBitmap32 marks = MakeMarks(rng, w, h, 0.001, Uniform(rng, 1, 6));
        ASSERT_TRUE(SameAsReference(source, marks, engine, RandomSetting(rng)))
            << name << " crop " << x0 << "," << y0 << " " << w << "x" << h;
      }
    }
  }
  const TBitmap32 coffee = ReadPictureFile(std::string(TINTAVO_TEST_DATA) + "/coffee.png");
  const TBitmap32 grey = Crop(coffee, 0, 0, coffee.Width(), coffee.Height(), true);
  TColorization engine(grey);
  const TBitmap32 marks = MakeMarks(rng, grey.Width(), grey.Height(), 0.0002, 12);
  ASSERT_TRUE(SameAsReference(grey, marks, engine, {4.0, 3, false}));
  ASSERT_TRUE(SameAsReference(grey, marks, engine, {2.0, 1, true}));
}

// A whole photo, in colour and in grey, with strokes of its own colours, and with white
// ("keep the source chroma") and (1, 1, 1) ("spread the chroma under the mark") strokes
// over them.
TEST(FastDifferential, WholePhotoWithSpecialStrokes) {
  const TBitmap32 colour = fasttest::TestPhoto("chelsea.png");
  const TBitmap32 grey = fasttest::Greyscale(colour);
  TBitmap32 marks(colour.Width(), colour.Height());
  fasttest::DrawStrokes(colour, marks, 12, 40, 7u);
  TBitmap32 special = marks;
  fasttest::DrawStrokes(TBitmap32(colour.Width(), colour.Height(), 0xFFFFFFFF), special, 3, 30,
                        99u);
  fasttest::DrawStrokes(TBitmap32(colour.Width(), colour.Height(), 0xFF010101), special, 3, 30,
                        98u);
  struct TCase {
    const TBitmap32* Source;
    const TBitmap32* Marks;
    Setting S;
  };
  const TCase cases[] = {
      {&grey, &marks, {4, 3, false}},     {&grey, &marks, {4, 3, true}},
      {&colour, &special, {4, 3, false}}, {&grey, &special, {0, 9, false}},
      {&grey, &marks, {9, 0, true}},      {&colour, &marks, {1, 1, true}},
  };
  TColorization fromGrey(grey), fromColour(colour);
  for (const TCase& c : cases)
    EXPECT_TRUE(
        SameAsReference(*c.Source, *c.Marks, c.Source == &grey ? fromGrey : fromColour, c.S));
}

// Tiny pictures of a few grey levels with some coloured pixels, marked sparsely from a
// palette that holds every special mark (none, opaque black, white, (1, 1, 1), half alpha).
TEST(FastDifferential, FewLevelsWithEverySpecialMark) {
  const TColor32 palette[] = {0,          0xFF000000, 0xFFFFFFFF, 0xFF010101, 0xFFFF0000,
                              0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF808080, 0x7F20C040};
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    const int w = 1 + int(next(11)), h = 1 + int(next(11));
    TBitmap32 source(w, h), marks(w, h);
    const int levels = 1 + int(next(4));
    for (std::size_t i = 0; i < source.PixelCount(); ++i) {
      const int g = int(next(levels)) * 60;
      source.Bits()[i] = next(4) ? Color32(g, g, g) : Color32(g, 255 - g, int(next(256)));
      if (next(5) == 0) marks.Bits()[i] = palette[next(10)];
    }
    const double blend = double(next(10));
    const int relevance = int(next(10));
    const bool denoise = next(2);
    TColorization engine(source);
    ASSERT_TRUE(SameAsReference(source, marks, engine, {blend, relevance, denoise}))
        << "round " << round;
  }
}

// The propagation on several threads against the oracle on pictures made of ties: flat
// and few-level sources, where whole regions lie at one distance and the order in which
// their offers are served decides which chromas a pixel keeps. Every stretch of equal
// distance is shared out (the smallest share), and on the larger pictures only the larger
// stretches are (the default), so that shared and single-thread stretches alternate.
TEST(FastDifferential, ThreadsServeTiesInQueueOrder) {
  const unsigned all = std::max(2u, UsableCores());
  Rng rng(7);
  for (int pic = 0; pic < 120; ++pic) {
    const bool large = pic % 4 == 3;
    const int w = large ? Uniform(rng, 120, 260) : Uniform(rng, 2, 40);
    const int h = large ? Uniform(rng, 90, 200) : Uniform(rng, 2, 40);
    static const SourceKind kinds[] = {SourceKind::Flat, SourceKind::FewLevels,
                                       SourceKind::GreyBlocks, SourceKind::Grey};
    const SourceKind kind = kinds[pic % 4];
    const TBitmap32 source = MakeSource(rng, w, h, kind);
    const TBitmap32 marks = MakeMarks(rng, w, h, 0.002 * Uniform(rng, 1, 60), Uniform(rng, 0, 4));
    const Setting s = RandomSetting(rng);
    for (unsigned threads : {1u, 2u, 4u, all}) {
      TColorization engine(source);
      engine.SetThreads(threads, large && threads != 4 ? 64 : 1);
      ASSERT_TRUE(SameAsReference(source, marks, engine, s))
          << "picture " << pic << " kind " << int(kind) << " threads " << threads;
    }
  }
}

// A whole photo, grey, with strokes, on several threads: stretches of every size.
TEST(FastDifferential, ThreadsOnAWholePhoto) {
  const TBitmap32 colour = fasttest::TestPhoto("chelsea.png");
  const TBitmap32 grey = fasttest::Greyscale(colour);
  TBitmap32 marks(colour.Width(), colour.Height());
  fasttest::DrawStrokes(colour, marks, 12, 40, 7u);
  fasttest::DrawStrokes(TBitmap32(colour.Width(), colour.Height(), 0xFFFFFFFF), marks, 3, 30, 99u);
  for (unsigned threads : {2u, 4u, std::max(2u, UsableCores())})
    for (std::size_t round :
         {std::size_t(1), std::size_t(256), TColorization::DefaultParallelRound}) {
      TColorization engine(grey);
      engine.SetThreads(threads, round);
      EXPECT_TRUE(SameAsReference(grey, marks, engine, {4.0, 3, false}))
          << "threads " << threads << " round " << round;
    }
}

// Tall pictures seeded by bands of rows side by side, with marks on every band's edges:
// the same pictures as the serial seeding and loop give, on flat and few-level sources
// where the order of the seeds' offers decides ties.
TEST(FastDifferential, ThreadsSeedByBandsInQueueOrder) {
  Rng rng(11);
  const unsigned all = std::max(2u, UsableCores());
  static const SourceKind kinds[] = {SourceKind::Flat, SourceKind::FewLevels,
                                     SourceKind::GreyBlocks};
  for (const SourceKind kind : kinds) {
    const int w = 40, h = 24000;  // about four bands' worth of rows
    const TBitmap32 source = MakeSource(rng, w, h, kind);
    const TBitmap32 marks = MakeMarks(rng, w, h, 0.05, 40);
    TColorization serial(source);
    const TBitmap32 want = serial.ColorizeBitmap(marks);
    for (unsigned threads : {2u, 4u, all}) {
      TColorization engine(source);
      engine.SetThreads(threads);
      EXPECT_TRUE(engine.ColorizeBitmap(marks).SamePixels(want))
          << "kind " << int(kind) << " threads " << threads;
    }
  }
}

}  // namespace
