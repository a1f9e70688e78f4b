// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: a photo's metadata read from JPEG segments and PNG chunks, and the
// segments and chunks made from it to be written.
#include <cstddef>
#include <cstdint>

#include "formats/JpegLayout.h"
#include "formats/Metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryInStream in(data, size);
  TMetadata jpeg, png;
  ReadJpegLayout(in, &jpeg);
  in.Rewind();
  in.Skip(size < 8 ? size : 8);  // where a PNG's signature ends
  png = ReadPngMetadata(in);
  for (TMetadata* m : {&jpeg, &png}) {
    if (m->Bytes() > kMaxMetadataBytes) __builtin_trap();
    JpegSegmentsOf(*m);
    PngChunksOf(*m);
  }
  return 0;
}
