// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "dialogs/Utils.h"

#include <algorithm>
#include <array>
#include <cmath>

// Converts colours between HSL, 0x00BBGGRR and 0xAARRGGBB, and offers two small string helpers.
// HslToColor asks HueToChannel for each channel, with the hue shifted by a third for red and blue.
// System colours come from a replaceable provider, or from the fixed scheme while none is set.
double HueToChannel(double m1, double m2, double h) {
  // The shifted hue leaves 0..1 by at most a third, so one step brings it back.
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
  return m1;
}

namespace {

// Round half to even, then keep the low 8 bits.
std::uint32_t LowByte(double v) {
  return std::uint32_t(std::int64_t(std::nearbyint(v))) & 0xFFu;
}

}  // namespace

TColor HslToColor(double h, double s, double l) {
  if (s == 0) return TColor(LowByte(l * 255) * 0x010101u);
  // Pure red (0, 1, 0.5) gives m2 = 1 and m1 = 0, hence 0x0000FF.
  const double m2 = l >= 0.5 ? l + s - l * s : l * (1 + s);
  const double m1 = 2 * l - m2;
  const std::uint32_t r = LowByte(HueToChannel(m1, m2, h + 1.0 / 3.0) * 255);
  const std::uint32_t g = LowByte(HueToChannel(m1, m2, h) * 255);
  const std::uint32_t b = LowByte(HueToChannel(m1, m2, h - 1.0 / 3.0) * 255);
  return TColor(r | g << 8 | b << 16);
}

TColor HslBytesToColor(std::uint8_t h, std::uint8_t s, std::uint8_t l) {
  return HslToColor(h / 255.0, s / 255.0, l / 255.0);
}

std::string ReverseText(const std::string& s) {
  return std::string(s.rbegin(), s.rend());
}

std::size_t LastPos(const std::string& sub, const std::string& s) {
  // Positions count from 1 and 0 means not found: "a" in "banana" gives 6. An empty sub needs this
  // test, as rfind would match it at the end.
  if (sub.empty() || sub.size() > s.size()) return 0;
  const std::size_t p = s.rfind(sub);
  return p == std::string::npos ? 0 : p + 1;
}

TColor32 WinColorToColor32(TColor c) {
  // A negative value marks a system colour, with its index in the low byte.
  if (c < 0) c = SystemColor(c & 0xFF);
  const std::uint32_t v = std::uint32_t(c);
  return 0xFF000000u | (v & 0xFF) << 16 | (v >> 8 & 0xFF) << 8 | (v >> 16 & 0xFF);
}

TColor Color32ToWinColor(TColor32 c) {
  return TColor(RedComponent(c) | GreenComponent(c) << 8 | BlueComponent(c) << 16);
}

namespace {

TSystemColorProvider& Provider() {
  // A local static is ready even if used while other globals are being initialised.
  static TSystemColorProvider provider;
  return provider;
}

// The classic desktop scheme, 0x00BBGGRR, by system colour index.
constexpr std::array<TColor, 31> kClassic = {
    0xC8D0D4, 0x984E00, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF9933, 0xF0F0F0};

}  // namespace

void SetSystemColorProvider(TSystemColorProvider provider) {
  Provider() = std::move(provider);
}

TColor SystemColor(int index) {
  TColor c = 0;
  if (Provider())
    c = Provider()(index);
  else if (index >= 0 && index < int(kClassic.size()))
    c = kClassic[index];
  // Clearing the top byte keeps the result from being negative and so taken for another system
  // colour.
  return c & 0x00FFFFFF;
}
