// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// tintavo-cli colorize --weights: the paper's formula gives the pictures the slow method
// gave before the choice existed, to the byte; the published one is the default.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/engine/ColorizeFixtures.h"

using namespace clitest;
using filetest::TScratch;

namespace {

// FNV-1a over the pixels.
std::uint64_t PixelHash(const TBitmap32& picture) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) {
    h ^= picture.Bits()[i];
    h *= 1099511628211ull;
  }
  return h;
}

// chelsea.png turned grey, with strokes in its own colours (one per 800 pixels).
void MakeInputs(const TScratch& dir) {
  const TBitmap32 colour = colorize_fixtures::LoadPng(TINTAVO_TEST_DATA "/chelsea.png");
  colorize_fixtures::SavePng(dir("grey.png"), colorize_fixtures::Greyscale(colour));
  colorize_fixtures::SavePng(dir("marks.png"), colorize_fixtures::Strokes(colour, 800));
}

std::uint64_t Colorized(const TScratch& dir, std::vector<std::string> options) {
  std::vector<std::string> args = {"colorize", "--method", "slow"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {dir("grey.png"), dir("marks.png"), dir("out.png")});
  const TRun r = Cli(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return PixelHash(colorize_fixtures::LoadPng(dir("out.png")));
}

}  // namespace

TEST(WeightsCli, PaperGivesTheEarlierPicturesAndPublishedIsTheDefault) {
  TScratch dir;
  MakeInputs(dir);
  // The hashes of the pictures the slow method made before the formula could be chosen:
  // one direct solve of the half-size picture, and a pyramid of blocks.
  const struct {
    const char* blockSize;
    std::uint64_t paper;
  } cases[] = {{"85000", 0xf9a710957a84c354ull}, {"3000", 0xd39356ec5601668dull}};
  for (const auto& c : cases) {
    EXPECT_EQ(Colorized(dir, {"--block-size", c.blockSize, "--weights", "paper"}), c.paper)
        << c.blockSize;
    const std::uint64_t published =
        Colorized(dir, {"--block-size", c.blockSize, "--weights", "published"});
    EXPECT_NE(published, c.paper) << c.blockSize;
    EXPECT_EQ(Colorized(dir, {"--block-size", c.blockSize}), published) << c.blockSize;
  }
}

TEST(WeightsCli, AnotherNameIsBadUsage) {
  TScratch dir;
  MakeInputs(dir);
  for (const char* name : {"Paper", "", "exact", "1"}) {
    const TRun r = Cli(dir, {"colorize", "--method", "slow", "--weights", name, dir("grey.png"),
                             dir("marks.png"), dir("out.png")});
    EXPECT_EQ(r.status, 2) << name << ": " << r.err;
    EXPECT_NE(r.err.find("--weights must be paper or published"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir("out.png")));
}
