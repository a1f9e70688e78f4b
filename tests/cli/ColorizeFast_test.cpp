// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize --method fast: the same pixels as the colorizer itself, the timing
// line, and the options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/uColorization.h"
#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "tests/engine/FastTestPictures.h"

namespace fs = std::filesystem;

namespace {

// Holds the tool's output up against the colorizer run inside the test process. SetUp makes a grey
// source and strokes for it; a test saves them as files, starts the tool through Run, reads the
// output picture back and compares it with what Direct computes from bitmaps in memory. Run
// replaces err with the tool's standard error, so a check on err belongs to the latest Run.
class ColorizeFastCli : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tintavo-fast-" + std::to_string(getpid()));
    fs::create_directories(dir);
    colour = fasttest::TestPhoto("chelsea.png");
    source = fasttest::Greyscale(colour);
    marks = TBitmap32(source.Width(), source.Height());
    fasttest::DrawStrokes(colour, marks, 10, 50, 11u);
  }
  // RelevanceFactor is not a field of the fixture, so its value outlives a test; 3 is put back,
  // the relevance expected when no option is given.
  void TearDown() override {
    fs::remove_all(dir);
    RelevanceFactor = 3;
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Runs the tool; returns its exit status and leaves its standard error in err.
  int Run(const std::string& args) {
    // args goes into the shell text as it is, so callers put their own quotes round each path.
    const std::string cmd =
        std::string(TINTAVO_CLI_PATH) + " colorize " + args + " 2>'" + Path("err.txt") + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream f(Path("err.txt"));
    std::stringstream ss;
    ss << f.rdbuf();
    err = ss.str();
    return WEXITSTATUS(status);
  }

  static TBitmap32 Direct(const TBitmap32& s, const TBitmap32& m, int blend, int relevance,
                          bool denoise) {
    TColorization c(s);
    c.SetBlendFactor(blend);
    c.SetRelevanceFactor(relevance);
    c.SetDenoise(denoise);
    return c.ColorizeBitmap(m);
  }

  fs::path dir;
  TBitmap32 colour, source, marks;
  std::string err;
};

}  // namespace

TEST_F(ColorizeFastCli, ProjectGivesTheColorizersPixelsAndTheTime) {
  WriteProjectFile(Path("p.tnv"), source, marks);
  ASSERT_EQ(Run("--method fast '" + Path("p.tnv") + "' '" + Path("out.png") + "'"), 0) << err;
  // No option was given, so 4, 3 and false are the values the tool must use by default.
  EXPECT_TRUE(ReadPictureFile(Path("out.png")).SamePixels(Direct(source, marks, 4, 3, false)));
  // The success line names the output.
  EXPECT_TRUE(err.rfind("Rendered in ", 0) == 0 &&
              err.find(" ms: " + Path("out.png") + "\n") != std::string::npos)
      << err;

  // Each of the three options now differs from its default, so one that is dropped can show in the
  // pixels.
  ASSERT_EQ(Run("--method fast --blend 0 --relevance 9 --denoise '" + Path("p.tnv") + "' '" +
                Path("out.bmp") + "'"),
            0)
      << err;
  EXPECT_TRUE(ReadPictureFile(Path("out.bmp")).SamePixels(Direct(source, marks, 0, 9, true)));
}

TEST_F(ColorizeFastCli, MarksPictureIsImportedAsTheEditorDoes) {
  // Marks saved with black for "no mark", imported onto an empty layer.
  TBitmap32 flat(marks.Width(), marks.Height(), clBlack32);
  // Zero pixels are skipped and stay clBlack32; other values are copied bit for bit.
  for (std::size_t i = 0; i < marks.PixelCount(); ++i)
    if (marks.Bits()[i]) flat.Bits()[i] = marks.Bits()[i];
  WritePictureFile(Path("source.png"), source, 90);
  WritePictureFile(Path("marks.bmp"), flat, 90);
  TBitmap32 layer(source.Width(), source.Height());
  ImportMarksFile(Path("marks.bmp"), layer);
  ASSERT_EQ(Run("--method fast --relevance 1 '" + Path("source.png") + "' '" + Path("marks.bmp") +
                "' '" + Path("out.png") + "'"),
            0)
      << err;
  // Only the relevance was given, so blend stays 4 and denoise false.
  EXPECT_TRUE(ReadPictureFile(Path("out.png")).SamePixels(Direct(source, layer, 4, 1, false)));
}
