// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The fast colorizer: spreads the marks' chroma (YCbCr) over the 4-connected pixel grid in
// order of luminance-weighted geodesic distance, keeps up to three chromas per pixel and
// mixes them by a power of their distance, keeping the source's own luminance.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/uBlend.h"
#include "engine/uPriorityQueue.h"
#include "platform/gr32/GR32.h"

class EColorizationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run stopped through its cancel flag; it leaves no result.
class EColorizationCancelled : public std::runtime_error {
 public:
  EColorizationCancelled() : std::runtime_error("The colorization was cancelled") {}
};

// Allocator for the large per-pixel arrays, cache-line aligned. With hugePages, blocks of
// some megabytes are aligned to and advised for huge pages: the propagation touches the
// records all over the picture, and small pages would cost a page-table walk on most
// accesses. Planes, read and written in order, do without: getting huge pages can cost
// the kernel more time than they save there.
void* AllocateLarge(std::size_t bytes, bool hugePages = true);
void FreeLarge(void* p, std::size_t bytes);

template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T), false)); }
  void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
  // An element made without a value is left unset: see T2dArray's unset planes.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const {
    return true;
  }
};
// A block of n objects of an aggregate type from AllocateLarge, left uninitialised: the
// per-pixel records are written before they are read, and an initialising pass over some
// hundred megabytes would cost as much as a part of the run.
template <class T>
class TLargeArray {
 public:
  TLargeArray() = default;
  explicit TLargeArray(std::size_t n, bool hugePages = true)
      : data_(n ? static_cast<T*>(AllocateLarge(n * sizeof(T), hugePages)) : nullptr), size_(n) {}
  TLargeArray(const TLargeArray&) = delete;
  TLargeArray(TLargeArray&& o) noexcept { *this = std::move(o); }
  TLargeArray& operator=(TLargeArray&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    return *this;
  }
  ~TLargeArray() {
    if (data_) FreeLarge(data_, size_ * sizeof(T));
  }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// A rectangular plane indexed [row][column], rows from the top, stored in one block.
template <class T>
class T2dArray {
 public:
  T2dArray() = default;
  T2dArray(int rows, int cols, T fill = T())
      : rows_(rows < 0 ? 0 : rows),
        cols_(rows_ == 0 || cols < 0 ? 0 : cols),
        data_(std::size_t(rows_) * std::size_t(cols_), fill) {}
  // A plane whose values are left unset, for a caller that writes every one of them: a
  // filling pass would cost as much as writing them.
  struct TUnset {};
  T2dArray(int rows, int cols, TUnset)
      : rows_(rows < 0 ? 0 : rows),
        cols_(rows_ == 0 || cols < 0 ? 0 : cols),
        data_(std::size_t(rows_) * std::size_t(cols_)) {}

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  T* operator[](int row) { return data_.data() + std::size_t(row) * std::size_t(cols_); }
  const T* operator[](int row) const {
    return data_.data() + std::size_t(row) * std::size_t(cols_);
  }
  T* Data() { return data_.data(); }
  const T* Data() const { return data_.data(); }
  std::size_t Bytes() const { return data_.size() * sizeof(T); }
  bool operator==(const T2dArray&) const = default;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T, TLargeAllocator<T>> data_;
};

using ShortInt1dArray = std::vector<std::int8_t>;
// One luminance or chroma plane, values minus 128.
using ShortInt2dArray = T2dArray<std::int8_t>;
// Y, Cb, Cr in that order.
using ShortInt3dArray = std::array<ShortInt2dArray, 3>;
using SmallInt2dArray = T2dArray<std::int16_t>;
// R, G, B in that order, values 0..255.
using SmallInt3dArray = std::array<SmallInt2dArray, 3>;

// R, G, B planes of the picture's size (alpha is not used).
SmallInt3dArray BitmapToPlanes(const TBitmap32& picture);
// An opaque picture of the planes' size from the low bytes of R, G and B. The three planes
// must be of one size.
TBitmap32 PlanesToBitmap(const SmallInt3dArray& planes);
// Sorts values[low..high] (inclusive) ascending as signed numbers.
void SortBytes(ShortInt1dArray& values, int low, int high);

// The conversions of the fast method, each value rounded as round-half-even(v + 0.5) in
// extended precision and clamped to 0..255; Y, Cb, Cr are stored minus 128.
struct TYCbCr {
  std::int8_t Y, Cb, Cr;
};
struct TRgb {
  std::uint8_t R, G, B;
};
TYCbCr RgbToYCbCr(int r, int g, int b);
TRgb YCbCrToRgb(int y, int cb, int cr);

// The colorizer's own form of a pixel's record, built for the acceptance test that every
// offer makes. The three chromas are 18-bit lanes of one word, an empty lane holding
// 0x10000, which no 16-bit chroma key equals. Limit is the largest distance the record
// still accepts: the largest integer while it is empty, the nearest distance times the
// run's relevance factor once it holds a chroma, and the smallest integer once it is full
// (a distance is never negative: it is at most 255 times the steps of a path along a row
// and a column, far below 2^31). The top byte of the word carries the pixel's step
// luminance, read by every offer anyway. Distances 1 and 2 live apart, in a tail that only
// adding and mixing touch.
struct TFastHead {
  std::int32_t Limit = 0;
  std::int32_t Distance0 = 0;
  std::uint64_t Word = 0;
};
struct TFastTail {
  std::int32_t Distance[2] = {0, 0};  // items 1 and 2
};

namespace fastrecord {
constexpr int LaneBits = 18;
constexpr std::uint64_t Lanes = 1 | std::uint64_t(1) << 18 | std::uint64_t(1) << 36;
constexpr std::uint64_t EmptyLane = 0x10000;
constexpr std::uint64_t Empty = EmptyLane * Lanes;
constexpr std::uint64_t Low = 0x1FFFF * Lanes;
constexpr std::uint64_t High = 0x20000 * Lanes;

inline std::uint64_t EmptyWord(std::int8_t luma) {
  return Empty | std::uint64_t(std::uint8_t(luma)) << 56;
}
inline std::int8_t Luma(std::uint64_t word) {
  return std::int8_t(word >> 56);
}
// key times Lanes: the chroma key in each lane.
inline bool Accepts(const TFastHead& h, std::int32_t distance, std::uint64_t key3) {
  // A lane equal to the key gives 0 after the xor, and only a lane of 0 keeps its bit
  // 17 clear after adding 0x1FFFF (no lane carries into the next).
  const std::uint64_t x = (h.Word ^ key3) + Low;
  const bool same = (x & High) != High;
  return !(same | (distance > h.Limit));
}
inline int Count(std::uint64_t word) {
  return 3 - int((word >> 16) & 1) - int((word >> 34) & 1) - int((word >> 52) & 1);
}
inline TChroma Chroma(std::uint64_t word, int i) {
  return std::bit_cast<TChroma>(std::uint16_t(word >> (LaneBits * i)));
}
// Adds the chroma of this key to a record that accepts it at this distance. Which lane
// takes it is as good as random: it is chosen without branches. The new limit and word
// are written by store(field, value), for a record that other threads read meanwhile.
template <class Store>
inline void AddWith(TFastHead& h, TFastTail& t, std::int32_t distance, std::uint64_t key,
                    std::int32_t relevance, Store&& store) {
  // The first empty lane (the record is not full) takes the chroma: shift 0, 18 or 36.
  const std::uint64_t word = h.Word;
  const int shift = __builtin_ctzll(word & Empty) - 16;
  const std::uint32_t first = std::uint32_t(0) - std::uint32_t(shift == 0);
  const std::uint32_t last = std::uint32_t(0) - std::uint32_t(shift == 2 * LaneBits);
  // Its distance to the head for the first lane, else to the tail (18 >> 5 is 0, 36 >> 5 1).
  const auto headSlot = reinterpret_cast<std::uintptr_t>(&h.Distance0);
  const auto tailSlot = reinterpret_cast<std::uintptr_t>(&t.Distance[shift >> 5]);
  const std::uintptr_t choose = std::uintptr_t(0) - std::uintptr_t(shift == 0);
  *reinterpret_cast<std::int32_t*>(tailSlot ^ ((headSlot ^ tailSlot) & choose)) = distance;
  const std::uint32_t nearest = std::uint32_t(distance) * std::uint32_t(relevance);
  const std::uint32_t full = std::uint32_t(INT32_MIN);
  const std::uint32_t keep = std::uint32_t(h.Limit) & ~(first | last);
  store(h.Limit, std::int32_t((nearest & first) | (full & last) | keep));
  store(h.Word, word ^ (EmptyLane ^ key) << shift);
}
inline void Add(TFastHead& h, TFastTail& t, std::int32_t distance, std::uint64_t key,
                std::int32_t relevance) {
  AddWith(h, t, distance, key, relevance, [](auto& field, auto value) { field = value; });
}
inline bool TryAdd(TFastHead& h, TFastTail& t, std::int32_t distance, TChroma chroma,
                   std::int32_t relevance) {
  const std::uint64_t key = ChromaKey(chroma);
  if (!Accepts(h, distance, key * Lanes)) return false;
  Add(h, t, distance, key, relevance);
  return true;
}
// The record as a TBlend.
inline TBlend ToBlend(const TFastHead& h, const TFastTail& t) {
  TBlend b;
  const int n = Count(h.Word);
  b.Head.Count = std::int8_t(n);
  b.Head.Distance0 = n > 0 ? h.Distance0 : 0;
  b.Head.Distance1 = n > 1 ? t.Distance[0] : 0;
  b.Tail.Distance2 = n > 2 ? t.Distance[1] : 0;
  for (int k = 0; k < 3; ++k) b.Head.Chromas[k] = k < n ? Chroma(h.Word, k) : TChroma{};
  return b;
}
}  // namespace fastrecord

// The per-pixel memory of a run (planes and records), kept by a caller for its next run:
// a colorizer of the same size takes it over instead of allocating and first touching some
// hundred megabytes; one of another size frees it before allocating its own.
struct TFastBuffers {
  int Width = -1, Height = -1;
  ShortInt2dArray YPlane, DistancePlane, CbPlane, CrPlane;
  TLargeArray<TFastHead> Heads;
  TLargeArray<TFastTail> Tails;

  std::size_t Bytes() const {
    return YPlane.Bytes() + DistancePlane.Bytes() + CbPlane.Bytes() + CrPlane.Bytes() +
           Heads.size() * sizeof(TFastHead) + Tails.size() * sizeof(TFastTail);
  }
  void Release() { *this = TFastBuffers(); }
};

class TColorization {
 public:
  // Throws EColorizationError for a source wider or taller than 32767 pixels. With kept
  // buffers, takes them over when they are of the source's size (see TFastBuffers).
  explicit TColorization(const TBitmap32& source, TFastBuffers* kept = nullptr);
  explicit TColorization(const SmallInt3dArray& planes);
  TColorization(const TColorization&) = delete;
  TColorization& operator=(const TColorization&) = delete;
  ~TColorization();

  void SetBlendFactor(double value) { BlendFactor = value; }
  // Sets the relevance factor shared by all colorizers.
  void SetRelevanceFactor(int value) { RelevanceFactor = value; }
  // Step costs from the median-filtered luminance (on) or the luminance itself (off).
  void SetDenoise(bool on);
  // Looked at between distance levels: once it is set, the run stops and ColorizeBitmap
  // or ColorizePlanes throws EColorizationCancelled. Null (the default) never cancels.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  // Threads the seeding and the propagation may use: 1 (the default) for the serial loop,
  // 0 for every usable core (the serial loop for a small picture or fewer than four
  // cores). A stretch of equal distance is shared out only when it holds at least
  // parallelRound offers (smaller ones cost less alone than the threads' meeting); the
  // result is the same for every count and size. On photo-like pictures (bench_fast_colorize,
  // BM_FastColorizeThreads) seven cores take 0.63 of the serial loop's time at 12 MP, 0.77
  // at 3 MP and 0.9 at 1 MP, fifteen 0.47 at 12 MP: a shared offer costs some three times
  // as much CPU, and a tenth of the offers (a third at 1 MP) come in stretches too small
  // to share.
  void SetThreads(unsigned count, std::size_t parallelRound = DefaultParallelRound) {
    threads_ = count;
    parallelRound_ = parallelRound < 1 ? 1 : parallelRound;
  }
  static constexpr std::size_t DefaultParallelRound = 4096;

  // A new picture of the source's size. Marks pixels outside the source are ignored;
  // source pixels outside the marks count as unmarked.
  TBitmap32 ColorizeBitmap(const TBitmap32& marks);
  // The same on R, G, B planes.
  SmallInt3dArray ColorizePlanes(const SmallInt3dArray& marks);

  // The kept buffers given to the constructor were of this size and taken over.
  bool TookKeptBuffers() const { return tookKept_; }

  int GetWidth() const { return Width; }
  int GetHeight() const { return Height; }
  double GetBlendFactor() const { return BlendFactor; }
  const ShortInt2dArray& GetYPlane() const { return YPlane; }
  const ShortInt2dArray& GetCbPlane() const { return CbPlane; }
  const ShortInt2dArray& GetCrPlane() const { return CrPlane; }
  // YPlane itself unless denoise is on.
  const ShortInt2dArray& GetDistancePlane() const { return denoise_ ? DistancePlane : YPlane; }
  // The record of a pixel after the last run.
  TBlend GetBlend(int row, int col) const {
    const std::size_t i = Rec(row, col);
    return fastrecord::ToBlend(Heads[i], Tails[i]);
  }
  // What the last run spent where, and how the propagation on threads went: stretches of
  // one distance (rounds) shared out or served alone, and their offers (none counted by
  // the serial loop).
  struct TRunStats {
    double SeedSeconds = 0, PropagateSeconds = 0, ComposeSeconds = 0;
    std::size_t SharedRounds = 0, SharedOffers = 0, SerialRounds = 0, SerialOffers = 0;
  };
  const TRunStats& GetRunStats() const { return stats_; }
  // Links of queue storage made so far (it grows to the most queued at once).
  std::size_t PoolCapacity() const { return Pool.Capacity(); }

  // Hands the planes and records over for a later colorizer of this size; this one is
  // left without them and must not run again.
  void KeepBuffers(TFastBuffers& kept);

 private:
  void Init(int width, int height, TFastBuffers* kept = nullptr);
  // The planes and records exchanged with kept ones.
  void SwapBuffers(TFastBuffers& kept);
  // The seeds' offers of one band of rows, by step: what the serial seeding queues, in its
  // order, when the bands are read one after another.
  using TSeedBand = std::array<std::vector<std::uint64_t>, 256>;
  // seedRows(row0, row1, seedOne) calls seedOne(row, col, chroma) for the marks of rows
  // [row0, row1), in order.
  template <class RowSeeder>
  void Run(RowSeeder&& seedRows);
  template <class RowSeeder>
  void SeedOnThreads(RowSeeder& seedRows, unsigned threads, std::vector<TSeedBand>& bands);
  void SeedMark(int row, int col, TChroma chroma);
  void PushNeighbours(std::int32_t d, std::size_t i, TChroma chroma);
  void Propagate();
  // Takes the seeds' offers from bands when given, else from the queue.
  void PropagateOnThreads(unsigned threads, const std::vector<TSeedBand>* bands = nullptr);
  template <class Emit>
  void ComposeResult(Emit&& emit);

  // Records are stored by strips of four rows, column by column within a strip, so that
  // a pixel and its four neighbours mostly share one or two cache lines. A border of
  // records that refuse every offer surrounds the picture (a strip above and below, a
  // column left and right): offers need no bounds test, and one outside the picture is
  // refused as if never made.
  std::size_t Rec(int row, int col) const {
    return std::size_t((row + 4) >> 2) * stripStride_ + (std::size_t(col) + 1) * 4 +
           std::size_t(row & 3);
  }
  // The record above (below) i: within the strip, or the last (first) row of the strip
  // above (below). A step looked up by the row within the strip: which way it goes is as
  // good as random, so a branch would often be mispredicted.
  std::size_t Up(std::size_t i) const { return i + std::size_t(upStep_[i & 3]); }
  std::size_t Down(std::size_t i) const { return i + std::size_t(downStep_[i & 3]); }

  TChunkPool<TQueuedLink> Pool{1024};
  ShortInt2dArray YPlane;
  // Filled only while denoise is on; otherwise the distance plane is YPlane.
  ShortInt2dArray DistancePlane;
  ShortInt2dArray CbPlane;
  ShortInt2dArray CrPlane;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::unique_ptr<TBucketQueue<TQueuedLink>> Queue;
  // One record per pixel, made at construction: the part every offer reads and the rest.
  TLargeArray<TFastHead> Heads;
  TLargeArray<TFastTail> Tails;
  double BlendFactor = 4.0;

  bool denoise_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
  bool tookKept_ = false;
  std::size_t stripStride_ = 0;  // records per strip
  std::ptrdiff_t upStep_[4] = {}, downStep_[4] = {};
  // The relevance factor, read at the start of a run.
  std::int32_t relevance_ = 3;
  // The last distance served, which bounds every accepted distance.
  std::int32_t lastDistance_ = 0;
  unsigned threads_ = 1;
  std::size_t parallelRound_ = DefaultParallelRound;
  TRunStats stats_;
};
