// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: the JPEG reader.
#include <cstddef>
#include <cstdint>

#include "formats/JpegFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TMemoryInStream in(data, size);
    // A JPEG that decodes without an exception must hold pixels; an empty bitmap stops the run.
    if (ReadJpeg(in).Empty()) __builtin_trap();
  } catch (const EFileError&) {
  } catch (const EBitmapError&) {
  }
  return 0;
}
