// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The fast colorizer on hand-worked cases and on properties that hold for any picture;
// agreement with the oracle, pixel for pixel, is FastDifferential_test's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/FastColorize.h"
#include "engine/uColorization.h"
#include "tests/engine/FastTestPictures.h"

namespace {

TBitmap32 Fast(const TBitmap32& source, const TBitmap32& marks, double blendFactor = 4,
               int relevance = 3, bool denoise = false) {
  TColorization c(source);
  c.SetBlendFactor(blendFactor);
  c.SetRelevanceFactor(relevance);
  c.SetDenoise(denoise);
  return c.ColorizeBitmap(marks);
}

std::size_t Differences(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return ~std::size_t(0);
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.PixelCount(); ++i) n += a.Bits()[i] != b.Bits()[i];
  return n;
}

TBitmap32 Grey(std::initializer_list<int> rowMajor, int w) {
  TBitmap32 b(w, int(rowMajor.size()) / w);
  int i = 0;
  for (int g : rowMajor) b.Bits()[i++] = Color32(g, g, g);
  return b;
}

TColor32 Expected(int y, int cr, int cb) {
  const TRgb o = YCbCrToRgb(y, cb, cr);
  return Color32(o.R, o.G, o.B);
}

class FastColorization : public ::testing::Test {
 protected:
  void TearDown() override { RelevanceFactor = 3; }
};

constexpr TColor32 Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00;

}  // namespace

TEST_F(FastColorization, ConversionsRoundHalfToEvenAfterAddingAHalf) {
  struct TCase {
    int R, G, B, Y, Cb, Cr;  // stored values, minus 128
  };
  // Grey 100: Y 101.88 + 0.5 → 102. Black: 16 + 0.5 → 16 (even), chroma 128.5 → 128.
  // Red: Cr 240.00000000000005 + 0.5 → 241. White: Y 235.0000000000001 + 0.5 → 236.
  const TCase cases[] = {{100, 100, 100, -26, 0, 0}, {0, 0, 0, -112, 0, 0},
                         {255, 0, 0, -46, -37, 113}, {0, 255, 0, 17, -74, -93},
                         {0, 0, 255, -87, 113, -18}, {255, 255, 0, 83, -112, 19},
                         {255, 255, 255, 108, 0, 0}};
  for (const TCase& c : cases) {
    const TYCbCr v = RgbToYCbCr(c.R, c.G, c.B);
    EXPECT_EQ(v.Y, c.Y) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(v.Cb, c.Cb) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(v.Cr, c.Cr) << c.R << "," << c.G << "," << c.B;
  }
  // 1.16438355 × 86 = 100.137: R 176.75 → 177, G 46.23 → 47, B 176.79 → 177.
  const TRgb a = YCbCrToRgb(-26, 38, 48);
  EXPECT_EQ(std::vector<int>({a.R, a.G, a.B}), std::vector<int>({177, 47, 177}));
  // B −12.8 clamps to 0; white with a neutral chroma stays white after clamping.
  const TRgb b = YCbCrToRgb(-26, -56, 10);
  EXPECT_EQ(std::vector<int>({b.R, b.G, b.B}), std::vector<int>({117, 114, 0}));
  const TRgb w = YCbCrToRgb(108, 0, 0);
  EXPECT_EQ(std::vector<int>({w.R, w.G, w.B}), std::vector<int>({255, 255, 255}));
}

TEST_F(FastColorization, FlatRowMixesBothMarksHalvesToEven) {
  // All distances 0: every pixel takes red and green with weight 1 each:
  // Cr (113 − 93) / 2 = 10, Cb (−37 − 74) / 2 = −55.5 → −56.
  const TBitmap32 source = Grey({100, 100, 100}, 3);
  TBitmap32 marks(3, 1);
  marks.SetPixel(0, 0, Red);
  marks.SetPixel(2, 0, Green);
  const TBitmap32 r = Fast(source, marks);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(r.Pixel(x, 0), Color32(117, 114, 0)) << x;
}

TEST_F(FastColorization, GradientRowWeighsByDistanceAndRelevance) {
  // Y − 128: −26, −17, 0, so the middle pixel gets red at 9 and green at 17.
  const TBitmap32 source = Grey({100, 110, 130}, 3);
  TBitmap32 marks(3, 1);
  marks.SetPixel(0, 0, Red);
  marks.SetPixel(2, 0, Green);
  struct TCase {
    double Blend;
    int Relevance, Cr, Cb;
  };
  const TCase cases[] = {
      // 9⁻⁴ : 17⁻⁴ = 83521 : 6561 → Cr 8827700 / 90082 = 97.996 → 98, Cb −39.695 → −40.
      {4, 3, 98, -40},
      {4, 1, 113, -37},  // 17 > 1 × 9: green refused, red alone
      {0, 3, 10, -56},   // plain mean, −55.5 → −56
  };
  for (const TCase& c : cases) {
    const TBitmap32 r = Fast(source, marks, c.Blend, c.Relevance);
    EXPECT_EQ(r.Pixel(0, 0), Expected(-26, 113, -37));
    EXPECT_EQ(r.Pixel(1, 0), Expected(-17, c.Cr, c.Cb)) << c.Blend << " " << c.Relevance;
    EXPECT_EQ(r.Pixel(2, 0), Expected(0, -93, -74));
  }
}

TEST_F(FastColorization, ThreeChromaLimitFollowsQueueOrder) {
  // Flat 3 × 3, marks red above, green left, blue right and yellow below the centre.
  // Worked through the queue by hand: the centre and the top two rows keep red, green and
  // blue; the bottom corners keep their two neighbours' chromas and red, which reaches
  // them first at distance 0.
  const TBitmap32 source = Grey({90, 90, 90, 90, 90, 90, 90, 90, 90}, 3);
  TBitmap32 marks(3, 3);
  marks.SetPixel(1, 0, Red);
  marks.SetPixel(0, 1, Green);
  marks.SetPixel(2, 1, Blue);
  marks.SetPixel(1, 2, Yellow);
  const int y = RgbToYCbCr(90, 90, 90).Y;
  const TColor32 rgb = Expected(y, 1, 1);     // (113 − 93 − 18) / 3, (−37 − 74 + 113) / 3
  const TColor32 rgy = Expected(y, 13, -74);  // (113 − 93 + 19) / 3, (−37 − 74 − 112) / 3
  const TColor32 rby = Expected(y, 38, -12);  // (113 − 18 + 19) / 3, (−37 + 113 − 112) / 3
  const TBitmap32 r = Fast(source, marks);
  const TColor32 expected[9] = {rgb, rgb, rgb, rgb, rgb, rgb, rgy, rgy, rby};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.Bits()[i], expected[i]) << "pixel " << i;
}

TEST_F(FastColorization, SingleMarkColoursEverythingWithItsChroma) {
  const TBitmap32 photo = fasttest::TestPhoto("coffee.png");
  TBitmap32 marks(photo.Width(), photo.Height());
  marks.SetPixel(123, 45, 0xFF3080C0);
  TColorization c(photo);
  const TBitmap32 r = c.ColorizeBitmap(marks);
  const TYCbCr m = RgbToYCbCr(0x30, 0x80, 0xC0);
  std::size_t wrong = 0;
  for (int yy = 0; yy < photo.Height(); ++yy)
    for (int x = 0; x < photo.Width(); ++x)
      wrong += r.Pixel(x, yy) != Expected(c.GetYPlane()[yy][x], m.Cr, m.Cb);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(FastColorization, RunsAgainWithFreshRecordsAndPlanesGiveTheSame) {
  const TBitmap32 photo = fasttest::Greyscale(fasttest::TestPhoto("chelsea.png"));
  TBitmap32 a(photo.Width(), photo.Height()), b(photo.Width(), photo.Height());
  fasttest::DrawStrokes(fasttest::TestPhoto("chelsea.png"), a, 10, 50, 1u);
  fasttest::DrawStrokes(fasttest::TestPhoto("chelsea.png"), b, 10, 50, 2u);
  TColorization c(photo);
  const std::size_t pool = (c.ColorizeBitmap(a), c.PoolCapacity());
  EXPECT_EQ(Differences(c.ColorizeBitmap(b), Fast(photo, b)), 0u);
  EXPECT_EQ(Differences(c.ColorizeBitmap(a), Fast(photo, a)), 0u);
  EXPECT_GE(c.PoolCapacity(), pool);
  // The plane interface gives the same pixels.
  TColorization p(BitmapToPlanes(photo));
  EXPECT_EQ(Differences(PlanesToBitmap(p.ColorizePlanes(BitmapToPlanes(a))), Fast(photo, a)), 0u);
}

TEST_F(FastColorization, BlackMarksChangeNothingAndNoMarksGiveTheSource) {
  const TBitmap32 photo = fasttest::TestPhoto("coffee.png");
  TBitmap32 marks(photo.Width(), photo.Height());
  fasttest::DrawStrokes(photo, marks, 8, 60, 5u);
  TBitmap32 black(photo.Width(), photo.Height());
  fasttest::DrawStrokes(TBitmap32(photo.Width(), photo.Height(), 0xFF000000), black, 6, 60, 6u);
  TBitmap32 withBlack = marks;  // black strokes where there is no other mark
  for (std::size_t i = 0; i < marks.PixelCount(); ++i)
    if (marks.Bits()[i] == 0) withBlack.Bits()[i] = black.Bits()[i];
  EXPECT_EQ(Differences(Fast(photo, withBlack), Fast(photo, marks)), 0u);

  // No mark at all: the source converted to YCbCr and back.
  const TBitmap32 blackOnly(photo.Width(), photo.Height(), 0xFF000000);
  const TBitmap32 r = Fast(photo, blackOnly);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < photo.PixelCount(); ++i) {
    const TColor32 p = photo.Bits()[i];
    const TYCbCr v = RgbToYCbCr(RedComponent(p), GreenComponent(p), BlueComponent(p));
    wrong += r.Bits()[i] != Expected(v.Y, v.Cr, v.Cb);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(FastColorization, OutputKeepsTheSourceLuminance) {
  const TBitmap32 photo = fasttest::Greyscale(fasttest::TestPhoto("coffee.png"));
  TBitmap32 marks(photo.Width(), photo.Height());
  fasttest::DrawStrokes(fasttest::TestPhoto("coffee.png"), marks, 10, 60, 3u);
  for (bool denoise : {false, true}) {
    const TBitmap32 r = Fast(photo, marks, 4, 3, denoise);
    int worst = 0;
    for (std::size_t i = 0; i < photo.PixelCount(); ++i) {
      const TColor32 o = r.Bits()[i], s = photo.Bits()[i];
      const auto clamped = [](TColor32 c) {
        for (int k = 0; k < 24; k += 8)
          if (((c >> k) & 255) == 0 || ((c >> k) & 255) == 255) return true;
        return false;
      };
      if (clamped(o)) continue;  // clamping to 0..255 changes the luminance
      const int y0 = RgbToYCbCr(RedComponent(s), GreenComponent(s), BlueComponent(s)).Y;
      const int y1 = RgbToYCbCr(RedComponent(o), GreenComponent(o), BlueComponent(o)).Y;
      worst = std::max(worst, std::abs(y1 - y0));
    }
    EXPECT_LE(worst, 1) << "denoise " << denoise;
  }
}

TEST_F(FastColorization, DenoiseChangesOnlyTheStepCosts) {
  // Step costs from the median of the pixel and its 4-neighbours (upper middle of four).
  const TBitmap32 source = Grey({0, 50, 100, 150, 200, 250}, 3);
  TColorization c(source);
  c.SetDenoise(true);
  auto y = [&](int g) { return int(RgbToYCbCr(g, g, g).Y); };
  // Corners: three values, the middle one; the edge middles: four values, the upper middle.
  const int expected[6] = {y(50), y(100), y(100), y(150), y(200), y(200)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.GetDistancePlane()[i / 3][i % 3], expected[i]) << i;
  EXPECT_EQ(c.GetYPlane()[0][0], y(0));
  c.SetDenoise(false);
  EXPECT_EQ(&c.GetDistancePlane(), &c.GetYPlane());

  // A single mark: the same picture with or without denoise, since only distances differ.
  const TBitmap32 photo = fasttest::TestPhoto("chelsea.png");
  TBitmap32 marks(photo.Width(), photo.Height());
  marks.SetPixel(200, 100, Red);
  EXPECT_EQ(Differences(Fast(photo, marks, 4, 3, true), Fast(photo, marks, 4, 3, false)), 0u);
}

TEST_F(FastColorization, MarksOfAnotherSizeAreCroppedOrPadded) {
  const TBitmap32 photo = fasttest::Greyscale(fasttest::TestPhoto("chelsea.png"));
  const int w = photo.Width(), h = photo.Height();
  TBitmap32 big(w + 30, h + 20);
  fasttest::DrawStrokes(fasttest::TestPhoto("chelsea.png"), big, 20, 60, 4u);
  for (int yy = 0; yy < h + 20; ++yy) big.SetPixel(w + 10, yy, Blue);  // outside: ignored
  TBitmap32 cropped(w, h);
  for (int yy = 0; yy < h; ++yy)
    for (int x = 0; x < w; ++x) cropped.SetPixel(x, yy, big.Pixel(x, yy));
  EXPECT_EQ(Differences(Fast(photo, big), Fast(photo, cropped)), 0u);

  TBitmap32 small(w / 2, h / 3);
  for (int yy = 0; yy < small.Height(); ++yy)
    for (int x = 0; x < small.Width(); ++x) small.SetPixel(x, yy, big.Pixel(x, yy));
  TBitmap32 padded(w, h);
  for (int yy = 0; yy < small.Height(); ++yy)
    for (int x = 0; x < small.Width(); ++x) padded.SetPixel(x, yy, small.Pixel(x, yy));
  EXPECT_EQ(Differences(Fast(photo, small), Fast(photo, padded)), 0u);
  EXPECT_EQ(Differences(Fast(photo, TBitmap32()), Fast(photo, TBitmap32(w, h))), 0u);
}

TEST_F(FastColorization, SizesAtTheLimits) {
  SmallInt3dArray wide{SmallInt2dArray(1, 32768), SmallInt2dArray(1, 32768),
                       SmallInt2dArray(1, 32768)};
  EXPECT_THROW(TColorization{wide}, EColorizationError);
  SmallInt3dArray ragged{SmallInt2dArray(2, 3), SmallInt2dArray(2, 3), SmallInt2dArray(3, 2)};
  EXPECT_THROW(TColorization{ragged}, EColorizationError);
  // One row at the largest width, a one-pixel picture and an empty one.
  SmallInt3dArray line{SmallInt2dArray(1, 32767, 100), SmallInt2dArray(1, 32767, 100),
                       SmallInt2dArray(1, 32767, 100)};
  TColorization l(line);
  SmallInt3dArray mark = line;
  mark[0][0][32766] = 255;
  mark[1][0][32766] = mark[2][0][32766] = 0;
  const SmallInt3dArray out = l.ColorizePlanes(mark);
  EXPECT_EQ(out[0][0][0], out[0][0][32766]);
  EXPECT_EQ(Fast(Grey({7}, 1), TBitmap32(1, 1, Red)).Pixel(0, 0),
            Expected(RgbToYCbCr(7, 7, 7).Y, 113, -37));
  EXPECT_TRUE(Fast(TBitmap32(), TBitmap32()).Empty());
}

TEST(FastSortBytes, SortsTheRangeAsSignedNumbers) {
  ShortInt1dArray v{9, -3, 127, -128, 0, 5};
  SortBytes(v, 1, 4);
  EXPECT_EQ(v, (ShortInt1dArray{9, -128, -3, 0, 127, 5}));
  EXPECT_THROW(SortBytes(v, 0, 6), std::out_of_range);
}

TEST_F(FastColorization, CancelFlagStopsTheRunAndOtherwiseChangesNothing) {
  const fasttest::TProject p = fasttest::PhotoProject(160, 120);
  std::atomic<bool> flag{false};
  TColorization c(p.Source);
  c.SetCancelFlag(&flag);
  // Unset, the run is the run without a flag, and the colorizer stays reusable after a
  // cancelled run.
  EXPECT_EQ(Differences(c.ColorizeBitmap(p.Marks), Fast(p.Source, p.Marks)), 0u);
  flag = true;
  EXPECT_THROW(c.ColorizeBitmap(p.Marks), EColorizationCancelled);
  EXPECT_THROW(c.ColorizePlanes(BitmapToPlanes(p.Marks)), EColorizationCancelled);
  flag = false;
  EXPECT_EQ(Differences(c.ColorizeBitmap(p.Marks), Fast(p.Source, p.Marks)), 0u);
  EXPECT_EQ(Differences(ColorizeFast(p.Source, p.Marks, {}, &flag), Fast(p.Source, p.Marks)), 0u);
  // Raised by another thread while a run of some hundred milliseconds goes on.
  const fasttest::TProject big = fasttest::PhotoProject(2000, 1500);
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flag = true;
  });
  EXPECT_THROW(ColorizeFast(big.Source, big.Marks, {}, &flag), EColorizationCancelled);
  raiser.join();
}

// On a team of threads a cancelled run stops every thread and leaves the colorizer
// reusable, with the same pictures as the serial loop.
TEST_F(FastColorization, CancelFlagStopsAllThreads) {
  const fasttest::TProject p = fasttest::PhotoProject(160, 120);
  std::atomic<bool> flag{false};
  TColorization c(p.Source);
  c.SetThreads(4, 1);
  c.SetCancelFlag(&flag);
  flag = true;
  EXPECT_THROW(c.ColorizeBitmap(p.Marks), EColorizationCancelled);
  flag = false;
  EXPECT_EQ(Differences(c.ColorizeBitmap(p.Marks), Fast(p.Source, p.Marks)), 0u);
}

TEST_F(FastColorization, KeptMemoryGivesTheFreshPicturesAcrossSourcesSizesAndCancels) {
  const fasttest::TProject a = fasttest::PhotoProject(160, 120);
  const fasttest::TProject b = fasttest::PhotoProject(161, 119);
  // Another source of a's size: a kept plane or record of a's must not show through.
  fasttest::TProject c{fasttest::Greyscale(fasttest::TestPhoto("chelsea.png")), {}};
  c.Source = StretchBitmap(c.Source, 160, 120, TResampler::Linear);
  c.Marks = TBitmap32(160, 120);
  fasttest::DrawStrokes(fasttest::TestPhoto("chelsea.png"), c.Marks, 6, 30, 7u);
  struct TCase {
    const fasttest::TProject* p;
    bool denoise;
    bool cancelled;
  };
  const TCase cases[] = {{&a, false, false}, {&a, true, false},  {&c, true, false},
                         {&c, false, true},  {&a, false, false}, {&b, true, false},
                         {&a, false, false}};
  TFastMemory memory;
  std::atomic<bool> flag{false};
  for (const TCase& k : cases) {
    TFastParams params;
    params.Denoise = k.denoise;
    flag = k.cancelled;
    if (k.cancelled) {
      EXPECT_THROW(ColorizeFast(k.p->Source, k.p->Marks, params, &flag, &memory),
                   EColorizationCancelled);
    } else {
      EXPECT_EQ(Differences(ColorizeFast(k.p->Source, k.p->Marks, params, &flag, &memory),
                            Fast(k.p->Source, k.p->Marks, 4, 3, k.denoise)),
                0u)
          << k.p->Source.Width() << " x " << k.p->Source.Height() << ", denoise " << k.denoise;
    }
    EXPECT_GT(memory.Bytes(), std::size_t(k.p->Source.PixelCount()) * 16);
  }
  // Every run of the last one's size took its memory over, the cancelled one too; the
  // first and each change of size allocated afresh.
  EXPECT_EQ(memory.Reuses(), 4u);
  memory.Release();
  EXPECT_EQ(memory.Bytes(), 0u);
}
