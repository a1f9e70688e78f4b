// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The structure of a JPEG file read from its markers, without decoding: the frame and what
// every scan codes, so that the work a file asks for is known before anything is allocated
// for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/FileIO.h"
#include "formats/Metadata.h"

struct TJpegLayout {
  // The 8 x 8 blocks of each frame component, in frame order, with its identifier.
  struct TComponent {
    int Id = 0;
    std::uint64_t Blocks = 0;
  };
  bool HasFrame = false;
  std::vector<TComponent> Components;
  int Scans = 0;
  // The blocks decoded by all the scans: a component counts in every scan that codes it.
  std::uint64_t ScanBlocks = 0;
  // The EXIF orientation (see ExifOrientation) of the first EXIF segment before the first
  // scan; 1 without one.
  int Orientation = 1;
};

// Walks the stream from its current position (the start-of-image marker) to the end-of-image
// marker, or to the first thing that is not a well-formed segment: the decoder reports that
// later; an EXIF segment that is damaged leaves the orientation 1. Reads to the end of the data at
// worst; throws nothing for bad data. With metadata, also gathers the photo's metadata from
// the segments before the first scan (see TJpegMetadataReader).
TJpegLayout ReadJpegLayout(TInStream& in, TMetadata* metadata = nullptr);

// The most blocks the scans of a frame of frameBlocks blocks may decode, all scans together.
// Encoders' progressions decode each block some 5 or 6 times (libjpeg's, 10 scans), hand-made
// ones with a coefficient per scan some 45 times; a file that asks for many more is hostile,
// as each scan costs a pass over the picture's coefficients however few bytes it holds.
// Small pictures may take any progression: that stays well under a second.
std::uint64_t MaxScanBlocks(std::uint64_t frameBlocks);

// The reason a file is refused when its scans exceed MaxScanBlocks.
std::string ScanWorkMessage(int scans, std::uint64_t scanBlocks, std::uint64_t frameBlocks);
