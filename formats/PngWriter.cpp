// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The PNG writer: truecolour rows, filtered and deflated in groups on all cores, joined into
// one zlib stream. Each group is deflated on its own with the 32 KB of data before it as
// its dictionary and ends on a byte boundary (a sync flush), so the groups' outputs follow
// one another as one valid stream; the checksums combine. The groups are cut by rows alone,
// so the file does not depend on the number of threads.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "formats/PngFormat.h"
#include "platform/Cores.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Level 4 writes a large photo about 2.5 times faster than the default 6, for files some 5%
// larger.
constexpr int kLevel = 4;
// Filtered bytes per group: large enough that the sync flushes and the restarts cost
// nothing measurable, small enough to keep every core busy on a few megapixels.
constexpr std::size_t kGroupBytes = std::size_t(1) << 20;
constexpr std::size_t kWindow = 32768;

// The filter of one row, as libpng chooses it by default: each of the five filters, the
// one whose bytes, read as signed, have the least sum of magnitudes (the lowest type on a
// tie). out gets the filter type and the filtered bytes (1 + 3 width).
void FilterRow(const TColor32* row, const TColor32* above, int width, std::uint8_t* rgb,
               std::uint8_t* prior, std::uint8_t* out, std::uint8_t* trial) {
  const std::size_t n = std::size_t(width) * 3;
  for (int x = 0; x < width; ++x) {
    rgb[3 * x] = RedComponent(row[x]);
    rgb[3 * x + 1] = GreenComponent(row[x]);
    rgb[3 * x + 2] = BlueComponent(row[x]);
    prior[3 * x] = above ? RedComponent(above[x]) : 0;
    prior[3 * x + 1] = above ? GreenComponent(above[x]) : 0;
    prior[3 * x + 2] = above ? BlueComponent(above[x]) : 0;
  }
  auto cost = [n](const std::uint8_t* f) {
    std::uint64_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += f[i] < 128 ? f[i] : 256 - f[i];
    return s;
  };
  std::uint8_t* best = out + 1;
  std::memcpy(best, rgb, n);
  out[0] = 0;
  std::uint64_t bestCost = cost(best);
  for (int type = 1; type <= 4; ++type) {
    for (std::size_t i = 0; i < n; ++i) {
      const int a = i >= 3 ? rgb[i - 3] : 0, b = prior[i], c = i >= 3 ? prior[i - 3] : 0;
      int predictor = 0;
      if (type == 1) {
        predictor = a;
      } else if (type == 2) {
        predictor = b;
      } else if (type == 3) {
        predictor = (a + b) / 2;
      } else {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      trial[i] = std::uint8_t(rgb[i] - predictor);
    }
    const std::uint64_t c = cost(trial);
    if (c < bestCost) {
      bestCost = c;
      out[0] = std::uint8_t(type);
      std::memcpy(best, trial, n);
    }
  }
}

// Rows [y0, y1) filtered, one after the other.
TBytes FilterRows(const TBitmap32& picture, int y0, int y1) {
  const int w = picture.Width();
  const std::size_t line = 1 + std::size_t(w) * 3;
  TBytes out(line * std::size_t(y1 - y0));
  std::vector<std::uint8_t> scratch(std::size_t(w) * 9);
  for (int y = y0; y < y1; ++y)
    FilterRow(picture.ScanLine(y), y > 0 ? picture.ScanLine(y - 1) : nullptr, w, scratch.data(),
              scratch.data() + 3 * w, out.data() + line * std::size_t(y - y0),
              scratch.data() + 6 * w);
  return out;
}

struct TGroup {
  TBytes Deflated;
  uLong Adler = 1;
  std::size_t Length = 0;  // filtered bytes
  bool Done = false;
};

// Deflates rows [y0, y1); the last group finishes the stream.
void DeflateGroup(const TBitmap32& picture, int y0, int y1, int rowsPerWindow, bool last,
                  TGroup& group) {
  const TBytes data = FilterRows(picture, y0, y1);
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  struct TEnd {
    z_stream& z;
    ~TEnd() { deflateEnd(&z); }
  } end{z};
  if (y0 > 0) {
    const TBytes before = FilterRows(picture, std::max(0, y0 - rowsPerWindow), y0);
    const std::size_t k = std::min(before.size(), kWindow);
    deflateSetDictionary(&z, before.data() + before.size() - k, uInt(k));
  }
  group.Deflated.resize(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = group.Deflated.data();
  z.avail_out = uInt(group.Deflated.size());
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  if (status == Z_STREAM_ERROR || z.avail_in != 0 || z.avail_out == 0 ||
      (last && status != Z_STREAM_END))
    throw std::runtime_error("the compressor failed");
  group.Deflated.resize(group.Deflated.size() - z.avail_out);
  group.Adler = adler32(1, data.data(), uInt(data.size()));
  group.Length = data.size();
}

void Put32(TBytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

class TChunkWriter {
 public:
  explicit TChunkWriter(std::FILE* f) : f_(f) {}
  void Write(const char* type, const std::uint8_t* data, std::size_t n) {
    TBytes head;
    Put32(head, std::uint32_t(n));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    if (n) crc = crc32(crc, data, uInt(n));
    TBytes tail;
    Put32(tail, std::uint32_t(crc));
    Raw(head.data(), head.size());
    Raw(data, n);
    Raw(tail.data(), tail.size());
  }
  void Raw(const std::uint8_t* data, std::size_t n) {
    if (n && std::fwrite(data, 1, n, f_) != n)
      throw EFormatError(std::strerror(errno ? errno : EIO));
  }

 private:
  std::FILE* f_;
};

}  // namespace

void WritePng(std::FILE* file, const TBitmap32& picture, const TMetadata* metadata) {
  if (picture.Empty()) throw EFormatError("an empty picture cannot be written as PNG");
  const int w = picture.Width(), h = picture.Height();
  const std::size_t line = 1 + std::size_t(w) * 3;
  const int rowsPerGroup = int(std::max<std::size_t>(1, kGroupBytes / line));
  const int rowsPerWindow = int((kWindow + line - 1) / line);
  const int groups = (h + rowsPerGroup - 1) / rowsPerGroup;
  std::vector<TGroup> parts(std::size_t(groups), TGroup{});

  std::mutex lock;
  std::condition_variable cv;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  // Takes the next group; false when none is left.
  auto work = [&]() {
    const int g = next.fetch_add(1);
    if (g >= groups) return false;
    const int y0 = g * rowsPerGroup, y1 = std::min(h, y0 + rowsPerGroup);
    try {
      DeflateGroup(picture, y0, y1, rowsPerWindow, g == groups - 1, parts[std::size_t(g)]);
    } catch (...) {
      std::lock_guard<std::mutex> guard(lock);
      if (!error) error = std::current_exception();
      stop = true;
    }
    std::lock_guard<std::mutex> guard(lock);
    parts[std::size_t(g)].Done = true;
    cv.notify_all();
    return true;
  };
  std::vector<std::thread> pool;
  // A group under way holds its filtered rows, its deflated bytes and the compressor's state:
  // about three times kGroupBytes.
  const unsigned threads =
      std::min<unsigned>(ThreadsThatFit(UsableCores(), 3.0 * kGroupBytes), unsigned(groups)) - 1;
  try {
    for (unsigned t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        while (!stop && work()) {
        }
      });
  } catch (...) {
    // Fewer helpers: this thread takes the groups left over.
  }
  struct TJoin {
    std::vector<std::thread>& pool;
    std::atomic<bool>& stop;
    ~TJoin() {
      stop = true;
      for (auto& t : pool) t.join();
    }
  } join{pool, stop};

  TChunkWriter out(file);
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.Raw(signature, sizeof signature);
  TBytes ihdr;
  Put32(ihdr, std::uint32_t(w));
  Put32(ihdr, std::uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, adaptive, none
  out.Write("IHDR", ihdr.data(), ihdr.size());
  if (metadata)
    for (const TPngChunk& chunk : PngChunksOf(*metadata))
      out.Write(chunk.Type.c_str(), chunk.Data.data(), chunk.Data.size());
  // One IDAT chunk per group, in order, each written as soon as it is ready; the zlib
  // header (level 4 is "fast") opens the first, the stream's checksum closes the last.
  uLong adler = 1;
  for (int g = 0; g < groups; ++g) {
    TGroup& part = parts[std::size_t(g)];
    for (;;) {
      {
        std::unique_lock<std::mutex> guard(lock);
        if (error) std::rethrow_exception(error);
        if (part.Done) break;
      }
      if (!work()) {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return part.Done || error; });
      }
    }
    TBytes chunk;
    chunk.reserve(part.Deflated.size() + 6);
    if (g == 0) chunk.insert(chunk.end(), {0x78, 0x5E});
    chunk.insert(chunk.end(), part.Deflated.begin(), part.Deflated.end());
    adler = g == 0 ? part.Adler : adler32_combine(adler, part.Adler, z_off_t(part.Length));
    if (g == groups - 1) Put32(chunk, std::uint32_t(adler));
    TBytes().swap(part.Deflated);
    out.Write("IDAT", chunk.data(), chunk.size());
  }
  out.Write("IEND", nullptr, 0);
}
