// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize with unusual inputs: marks of another size than the picture, empty
// pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "tests/cli/CliRun.h"
#include "tests/formats/FileTestUtil.h"

using namespace filetest;
using namespace clitest;

namespace {

TBitmap32 Gradient(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = std::uint8_t((3 * x + 5 * y) % 256);
      b.SetPixel(x, y, Color32(v, v, v));
    }
  return b;
}

// Both methods treat a project's marks of another size as the editor does: cut or padded
// with no-mark pixels at the top-left corner, the same result as marks already fitted.
TEST(CliColorizeInputs, ProjectMarksOfAnotherSizeAreFittedByBothMethods) {
  TScratch dir;
  const TBitmap32 picture = Gradient(60, 40);
  for (const auto& [mw, mh] : std::vector<std::pair<int, int>>{{30, 25}, {90, 70}, {70, 20}}) {
    TBitmap32 marks(mw, mh, NoMarkColor);
    for (int x = 0; x < mw; ++x) marks.SetPixel(x, mh / 2, Color32(220, 30, 30));
    for (int y = 0; y < mh; ++y) marks.SetPixel(mw / 3, y, Color32(30, 40, 220));
    WriteProjectFile(dir("odd.tnv"), picture, marks);
    WriteProjectFile(dir("fitted.tnv"), picture, MarksOfSize(marks, 60, 40));
    for (const char* method : {"fast", "slow"}) {
      const std::string label =
          std::string(method) + " " + std::to_string(mw) + "x" + std::to_string(mh);
      ASSERT_EQ(Cli(dir, {"colorize", "--method", method, dir("odd.tnv"), dir("a.bmp")}).status, 0)
          << label;
      ASSERT_EQ(Cli(dir, {"colorize", "--method", method, dir("fitted.tnv"), dir("b.bmp")}).status,
                0)
          << label;
      EXPECT_EQ(ReadBytes(dir("a.bmp")), ReadBytes(dir("b.bmp"))) << label;
    }
  }
}

TEST(CliColorizeInputs, AnEmptyPictureIsRefusedAndNothingIsWritten) {
  TScratch dir;
  // A 32-bit BMP of 0 × 0 pixels: the reader accepts it, nothing may write it.
  Bytes bmp = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  bmp.resize(54, 0);
  bmp[26] = 1;   // planes
  bmp[28] = 32;  // bits per pixel
  WriteBytes(dir("empty.bmp"), bmp);
  WritePictureFile(dir("marks.png"), TBitmap32(1, 1, clWhite32), 90);
  for (const char* method : {"fast", "slow"})
    ExpectError(Cli(dir, {"colorize", "--method", method, dir("empty.bmp"), dir("marks.png"),
                          dir("out.png")}),
                "no pixels");
  for (const char* out : {"x.bmp", "x.png", "x.jpg", "x.tnv"})
    ExpectError(Cli(dir, {"convert", dir("empty.bmp"), dir(out)}), "no pixels");
  EXPECT_EQ(dir.Names().size(), 2u);
}

}  // namespace
