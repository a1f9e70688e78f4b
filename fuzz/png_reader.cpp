// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: the PNG reader, as pictures and marks are read.
#include <cstddef>
#include <cstdint>

#include "formats/PngFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TMemoryInStream in(data, size);
    TPngInfo info;
    TBitmap32 picture = ReadPng(in, info);
    if (picture.Empty()) __builtin_trap();
    FlattenOverBlack(picture);
  } catch (const EFileError&) {
  } catch (const EBitmapError&) {
  }
  return 0;
}
