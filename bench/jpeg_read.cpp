// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Reading a 12-megapixel JPEG photo upright: as stored, and under each EXIF orientation
// (time and peak memory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "bench/Measure.h"
#include "formats/FileFormats.h"
#include "formats/JpegFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A photo's texture at 4000 x 3000: a real photo enlarged, with sensor-like noise, at the
// quality cameras use.
const Bytes& Photo() {
  static const Bytes bytes = [] {
    const TBitmap32 small = ReadPictureFile(std::string(TINTAVO_TEST_DATA) + "/coffee.png");
    TBitmap32 big(4000, 3000);
    StretchDraw(small, small.BoundsRect(), big, big.BoundsRect(), TResampler::Linear,
                TDrawMode::dmOpaque);
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < big.PixelCount(); ++i) {
      const int n = int(rng() % 9) - 4;
      TColor32& c = big.Bits()[i];
      auto ch = [&](int s) { return std::uint8_t(std::clamp(int((c >> s) & 0xFF) + n, 0, 255)); };
      c = Color32(ch(16), ch(8), ch(0));
    }
    const auto path = std::filesystem::temp_directory_path() / "tintavo-bench-photo.jpg";
    WritePictureFile(path.string(), big, 92);
    std::ifstream f(path, std::ios::binary);
    Bytes b(std::istreambuf_iterator<char>(f), {});
    std::filesystem::remove(path);
    return b;
  }();
  return bytes;
}

// The photo with a little-endian EXIF segment giving orientation o.
Bytes WithOrientation(int o) {
  const std::uint8_t u = std::uint8_t(o);
  const Bytes segment = {0xFF, 0xE1, 0,   34,                           // APP1 of 32 bytes
                         'E',  'x',  'i', 'f', 0, 0,                    // EXIF
                         'I',  'I',  42,  0,   8, 0, 0, 0,              // TIFF, IFD0 at 8
                         1,    0,                                       // one entry
                         0x12, 0x01, 3,   0,   1, 0, 0, 0, u, 0, 0, 0,  // orientation, a SHORT
                         0,    0,    0,   0};                           // no next IFD
  Bytes b = Photo();
  b.insert(b.begin() + 2, segment.begin(), segment.end());
  return b;
}

void BM_ReadJpeg(benchmark::State& state) {
  const int o = int(state.range(0));
  const Bytes jpeg = o == 0 ? Photo() : WithOrientation(o);
  for (auto _ : state) {
    bench::TMeasure m;
    {
      TMemoryInStream in(jpeg.data(), jpeg.size());
      TBitmap32 bmp = ReadJpeg(in);
      benchmark::DoNotOptimize(bmp.Bits());
    }
    m.Stop(state);
  }
  state.counters["MP/s"] =
      benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
// 0: no EXIF segment; 1..8: the orientations.
BENCHMARK(BM_ReadJpeg)->DenseRange(0, 8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
