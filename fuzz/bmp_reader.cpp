// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// libFuzzer target: the BMP reader, as a stand-alone file and as a project record.
#include <cstddef>
#include <cstdint>

#include "formats/BmpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TMemoryInStream in(data, size);
    const TBitmap32 bmp = ReadBmpFile(in);
    // Everything decoded is written back and read again as a record.
    TMemoryOutStream out;
    WriteBmpRecord(out, bmp);
    TMemoryInStream again(out.Bytes.data(), out.Bytes.size());
    if (!ReadBmpRecord(again).SamePixels(bmp)) __builtin_trap();
  } catch (const EFileError&) {
  } catch (const EBitmapError&) {
  }
  try {
    TMemoryInStream in(data, size);
    ReadBmpRecord(in);
  } catch (const EFileError&) {
  } catch (const EBitmapError&) {
  }
  return 0;
}
