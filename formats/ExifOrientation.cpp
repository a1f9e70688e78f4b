// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/ExifOrientation.h"

#include <cstring>

#include "formats/TiffFields.h"

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t TypeShort = 3;

// The TIFF data of the payload; reads outside it are refused by the caller's bounds checks.
using TTiff = TTiffFields<const std::uint8_t>;

constexpr std::uint8_t Signature[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

bool IsExifPayload(const std::uint8_t* payload, std::size_t n) {
  return n >= sizeof Signature && std::memcmp(payload, Signature, sizeof Signature) == 0;
}

int ExifOrientation(const std::uint8_t* payload, std::size_t n) {
  if (n < sizeof Signature + 8 || !IsExifPayload(payload, n)) return 1;
  TTiff t{payload + sizeof Signature, n - sizeof Signature, false};
  if (t.p[0] == 'I' && t.p[1] == 'I')
    t.big = false;
  else if (t.p[0] == 'M' && t.p[1] == 'M')
    t.big = true;
  else
    return 1;
  if (t.U16(2) != 42) return 1;
  // 64-bit sums: the offset may be anything up to 4 GB.
  const std::uint64_t ifd = t.U32(4);
  if (ifd + 2 > t.n) return 1;
  const std::uint64_t count = t.U16(std::size_t(ifd));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > t.n) return 1;  // a count past the end of the data
    const std::size_t e = std::size_t(entry);
    if (t.U16(e) != OrientationTag) continue;
    // One SHORT, held in the entry itself.
    if (t.U16(e + 2) != TypeShort || t.U32(e + 4) != 1) return 1;
    const int value = t.U16(e + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

TOrientationMap OrientationMap(int orientation, int width, int height) {
  const std::ptrdiff_t w = width, h = height;
  // The upright picture's width: the stored height when the sides change places.
  const std::ptrdiff_t row = SwapsSides(orientation) ? h : w;
  switch (orientation) {
    case 2:  // mirrored left to right
      return {w - 1, -1, row};
    case 3:  // turned half round
      return {(h - 1) * row + w - 1, -1, -row};
    case 4:  // mirrored top to bottom
      return {(h - 1) * row, 1, -row};
    case 5:  // mirrored across the main diagonal
      return {0, row, 1};
    case 6:  // stored a quarter turn anticlockwise: turned clockwise
      return {h - 1, row, -1};
    case 7:  // mirrored across the other diagonal
      return {(w - 1) * row + h - 1, -row, -1};
    case 8:  // stored a quarter turn clockwise: turned anticlockwise
      return {(w - 1) * row, -row, 1};
    default:
      return {0, 1, row};
  }
}
