// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: the project reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "formats/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap32 picture(1, 1, 0x12345678u), marks;
  try {
    TMemoryInStream in(data, size);
    ReadProjectStream(in, picture, marks);
    // A project read is written back byte for byte as the same pictures.
    TMemoryOutStream out;
    WriteProjectStream(out, picture, marks);
    TMemoryInStream again(out.Bytes.data(), out.Bytes.size());
    TBitmap32 p, m;
    ReadProjectStream(again, p, m);
    if (!p.SamePixels(picture) || !m.SamePixels(marks)) __builtin_trap();
  } catch (const EFileError&) {
    // A failed read leaves the bitmaps as they were.
    if (picture.Width() != 1 || picture.Pixel(0, 0) != 0x12345678u) __builtin_trap();
  } catch (const EBitmapError&) {
  }
  return 0;
}
