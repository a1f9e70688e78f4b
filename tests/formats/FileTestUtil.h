// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Helpers of the file-format tests: a scratch folder, whole-file bytes, references.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/gr32/GR32.h"

namespace filetest {

using Bytes = std::vector<std::uint8_t>;

inline std::string DataPath(const std::string& rel) {
  return std::string(TINTAVO_TEST_DATA) + "/" + rel;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A fresh folder, removed with everything in it at the end of the test.
class TScratch {
 public:
  TScratch() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("tintavo-files-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string operator()(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      n.push_back(e.path().filename().string());
    return n;
  }

 private:
  std::filesystem::path dir_;
};

// R, G, B, A bytes, top row first, as ImageMagick's RGBA: output gives them.
inline TBitmap32 ReadRgbaReference(const std::string& path, int w, int h) {
  const Bytes b = ReadBytes(path);
  EXPECT_EQ(b.size(), std::size_t(w) * h * 4) << path;
  TBitmap32 bmp(w, h);
  for (int i = 0; i < w * h && std::size_t(4 * i + 3) < b.size(); ++i)
    bmp.Bits()[i] = Color32(b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]);
  return bmp;
}

// The largest difference of any channel between two pictures of the same size.
inline int MaxChannelDiff(const TBitmap32& a, const TBitmap32& b, bool withAlpha = true) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 1 << 20;
  int d = 0;
  for (std::size_t i = 0; i < a.PixelCount(); ++i)
    for (int s = 0; s < (withAlpha ? 32 : 24); s += 8) {
      const int x = int((a.Bits()[i] >> s) & 0xFF), y = int((b.Bits()[i] >> s) & 0xFF);
      d = std::max(d, std::abs(x - y));
    }
  return d;
}

// A picture whose every pixel differs, with varied alpha.
inline TBitmap32 Pattern(int w, int h) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixel(x, y,
                   Color32(std::uint8_t(x * 37 + y), std::uint8_t(y * 53 + 7),
                           std::uint8_t(x * y + 101), std::uint8_t((x + 3 * y) * 29)));
  return bmp;
}

}  // namespace filetest
