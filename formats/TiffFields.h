// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The 16- and 32-bit fields of TIFF data (an EXIF block) in its own byte order. Callers check
// every offset against n before reading or writing it.
#pragma once

#include <cstddef>
#include <cstdint>

template <class Byte>
struct TTiffFields {
  Byte* p;
  std::size_t n;
  bool big;  // "MM": most significant byte first

  std::uint16_t U16(std::size_t at) const {
    return big ? std::uint16_t(p[at] << 8 | p[at + 1]) : std::uint16_t(p[at] | p[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return big ? std::uint32_t(U16(at)) << 16 | U16(at + 2)
               : std::uint32_t(U16(at)) | std::uint32_t(U16(at + 2)) << 16;
  }
  void Put16(std::size_t at, std::uint16_t v) {
    p[at + (big ? 0 : 1)] = std::uint8_t(v >> 8);
    p[at + (big ? 1 : 0)] = std::uint8_t(v);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    Put16(at + (big ? 0 : 2), std::uint16_t(v >> 16));
    Put16(at + (big ? 2 : 0), std::uint16_t(v));
  }
};
