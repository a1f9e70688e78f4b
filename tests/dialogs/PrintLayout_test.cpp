// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/PrintLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

// A 600 dpi portrait sheet and the same sheet turned.
constexpr TPrinterMetrics Portrait{600, 600, 4960, 7016, 4760, 6814, false};
constexpr TPrinterMetrics Landscape{600, 600, 7016, 4960, 6814, 4760, true};
// Half the resolution down: the picture keeps its shape in inches, not in printer pixels.
constexpr TPrinterMetrics Anisotropic{600, 300, 4960, 3508, 4760, 3407, false};

struct LayoutCase {
  const char* name;
  TPrinterMetrics printer;
  double scale;
  int w, h;
  TRect print;
  TRect page, picture;
};

const LayoutCase Cases[] = {
    // 1190 and 2514 (2514.5, the half to the even neighbour); the preview's 35.5 and 71.5
    // go up to 36 and 72.
    {"worked example",
     Portrait,
     0.5,
     800,
     600,
     {1190, 2514, 3570, 4299},
     {0, 0, 136, 192},
     {36, 72, 101, 121}},
    // 100 %: the printable width exactly; top 3347.5 goes up to 3348, the preview's 2.5 down.
    {"wide at 100%",
     Portrait,
     1.0,
     4000,
     100,
     {0, 3348, 4760, 3467},
     {0, 0, 136, 192},
     {2, 94, 133, 97}},
    {"tall at 100%",
     Portrait,
     1.0,
     100,
     4000,
     {2295, 0, 2465, 6814},
     {0, 0, 136, 192},
     {66, 3, 71, 189}},
    // The turned sheet is 192 wide in the preview; the height now limits the picture.
    {"landscape",
     Landscape,
     0.5,
     800,
     600,
     {1820, 1190, 4993, 3570},
     {0, 0, 192, 136},
     {52, 36, 139, 101}},
    // 4760 / 600 in across, 1785 / 300 in down: 4 : 3 as the picture.
    {"anisotropic",
     Anisotropic,
     1.0,
     800,
     600,
     {0, 811, 4760, 2596},
     {0, 0, 136, 192},
     {2, 47, 133, 145}},
};

TEST(PrintLayout, Table) {
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LayoutPrint(c.printer, c.scale, c.w, c.h), c.print);
    const TPreviewLayout p = LayoutPreview(c.printer, c.scale, c.w, c.h, 192);
    EXPECT_EQ(p.Page, c.page);
    EXPECT_EQ(p.Picture, c.picture);
  }
}

TEST(PrintLayout, FullScaleFillsTheLimitingSideAtAnyResolution) {
  for (const TPrinterMetrics& m : {Portrait, Landscape, Anisotropic}) {
    for (int w : {1, 3, 799, 4096, 60000}) {
      const TRect wide = LayoutPrint(m, 1.0, w * 50, w);
      EXPECT_EQ(wide.Left, 0);
      EXPECT_EQ(wide.Right, m.PageWidth);
      const TRect tall = LayoutPrint(m, 1.0, w, w * 50);
      EXPECT_EQ(tall.Top, 0);
      EXPECT_EQ(tall.Bottom, m.PageHeight);
      // Centred and inside the printable area.
      EXPECT_LE(std::abs(wide.Top - (m.PageHeight - wide.Bottom)), 1);
      EXPECT_LE(std::abs(tall.Left - (m.PageWidth - tall.Right)), 1);
    }
  }
}

TEST(PrintLayout, NothingToLayOutGivesEmptyRectangles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TPrinterMetrics noDpi = Portrait;
  noDpi.DpiY = 0;
  TPrinterMetrics noPage = Portrait;
  noPage.PageWidth = 0;
  TPrinterMetrics negative = Portrait;
  negative.PhysicalHeight = -7016;
  for (const TPrinterMetrics& m : {noDpi, noPage, negative, TPrinterMetrics{}}) {
    EXPECT_TRUE(LayoutPrint(m, 0.5, 800, 600).Empty());
    EXPECT_TRUE(LayoutPreview(m, 0.5, 800, 600, 192).Page.Empty());
    EXPECT_TRUE(LayoutPreview(m, 0.5, 800, 600, 192).Picture.Empty());
  }
  // A sheet but no picture: the preview still shows the page.
  for (auto [w, h, scale] : {std::tuple{0, 600, 0.5}, {800, 0, 0.5}, {-1, -1, 0.5}, {8, 6, nan}}) {
    EXPECT_TRUE(LayoutPrint(Portrait, scale, w, h).Empty());
    const TPreviewLayout p = LayoutPreview(Portrait, scale, w, h, 192);
    EXPECT_EQ(p.Page, (TRect{0, 0, 136, 192}));
    EXPECT_TRUE(p.Picture.Empty());
  }
}

TEST(PrintLayout, RoundHalfEvenSaturates) {
  EXPECT_EQ(RoundHalfEven(2514.5), 2514);
  EXPECT_EQ(RoundHalfEven(3347.5), 3348);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ParseCopies, PositiveWholeNumbersElseOne) {
  struct {
    const char* text;
    int copies;
  } cases[] = {
      {"1", 1},
      {"3", 3},
      {" 7 ", 7},
      {"+4", 4},
      {"999", 999},
      {"abc", 1},
      {"", 1},
      {"  ", 1},
      {"0", 1},
      {"-2", 1},
      {"2x", 1},
      {"x2", 1},
      {"1.5", 1},
      {"0x10", 1},
      {"+-3", 1},
      {"1000", MaxPrintCopies},
      {"99999999999999999999999", MaxPrintCopies},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCopies(c.text), c.copies) << '"' << c.text << '"';
}

}  // namespace
