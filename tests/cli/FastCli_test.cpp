// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize --method fast on projects: the written result equals the plain oracle's
// for the options given, so the command passes every option on and changes no pixel.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "formats/FileFormats.h"
#include "tests/engine/FastReference.cpp"

namespace fs = std::filesystem;

namespace {

// Colours one small project with the tool under several sets of options and counts the pixels that
// differ from fastref::Colorize. The source is a grey crop of a photo and the strokes are drawn in
// memory; both go into a single project file that each run reads. Every case is written as PNG and
// as BMP, and each file is read back and compared.
TEST(FastCli, ResultEqualsTheOracleForEachOption) {
  const fs::path dir = fs::temp_directory_path() / ("tintavo-fastcli-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const TBitmap32 photo = ReadPictureFile(std::string(TINTAVO_TEST_DATA) + "/chelsea.png");
  TBitmap32 source(90, 70), marks(90, 70, NoMarkColor);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 90; ++x) {
      const TColor32 c = photo.Pixel(200 + x, 100 + y);
      const auto g = std::uint8_t((RedComponent(c) + GreenComponent(c) + BlueComponent(c)) / 3);
      source.SetPixel(x, y, Color32(g, g, g));
    }
  // The strokes stay apart and inside 90 × 70: x 10 to 39 in row 15, x 61 to 80 in rows 50 to 52,
  // and column 45 from row 5 to 64, where near-black (1, 1, 1) and white take turns.
  for (int i = 0; i < 60; ++i) {
    marks.SetPixel(10 + i / 2, 15, Color32(200, 60, 40));
    marks.SetPixel(80 - i / 3, 50 + i / 20, Color32(40, 90, 220));
    marks.SetPixel(45, 5 + i, i % 2 ? clWhite32 : Color32(1, 1, 1));
  }
  const std::string project = (dir / "in.tnv").string();
  WriteProjectFile(project, source, marks);

  // Args and P must state the same options; empty Args stands for the defaults 4, 3 and false.
  struct Case {
    std::string Args;
    fastref::Params P;
  } cases[] = {
      {"", {4.0, 3, false}},
      {"--blend 0 --relevance 9 --denoise", {0.0, 9, true}},
      {"--blend 9 --relevance 0", {9.0, 0, false}},
      {"--denoise --relevance 1 --blend 2", {2.0, 1, true}},
  };
  for (const Case& c : cases) {
    for (const char* ext : {".png", ".bmp"}) {
      const std::string out = (dir / (std::string("out") + ext)).string();
      const std::string cmd = std::string(TINTAVO_CLI_PATH) + " colorize --method fast " + c.Args +
                              " '" + project + "' '" + out + "' 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const TBitmap32 got = ReadPictureFile(out);
      const TBitmap32 want = fastref::Colorize(source, marks, c.P);
      ASSERT_EQ(got.Width(), want.Width());
      ASSERT_EQ(got.Height(), want.Height());
      int differing = 0;
      // The top byte of got is set before comparing, so 0x00123456 read back matches an expected
      // 0xFF123456.
      for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
          differing += (got.Pixel(x, y) | 0xFF000000u) != want.Pixel(x, y);
      EXPECT_EQ(differing, 0) << cmd;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
