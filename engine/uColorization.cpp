// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/uColorization.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include <sys/mman.h>

#include "engine/RunOnThreads.h"
#include "platform/Cores.h"

namespace {

// round-half-even(v + 0.5), clamped to 0..255.
inline int RoundRule(long double v) {
  const long double r = std::nearbyint(v + 0.5L);
  return r <= 0 ? 0 : r >= 255 ? 255 : int(r);
}

// The same in double precision when v is clearly between two integers, which is where
// double and extended precision cannot disagree: the result is then the integer above v.
// -1 when v lies within 1e-6 of an integer and only extended precision can decide.
inline int QuickRoundRule(double v) {
  const int t = int(v);  // truncation; |v| stays far below the int range
  const double f = double(t) - (v < double(t) ? 1.0 : 0.0);
  const double frac = v - f;
  if (frac < 1e-6 || frac > 1.0 - 1e-6) return -1;
  const int r = int(f) + 1;
  return r < 0 ? 0 : r > 255 ? 255 : r;
}

// The conversions, each component in extended precision.
inline int YOf(int r, int g, int b) {
  return RoundRule(0.256788235294118L * r + 0.504129411764706L * g + 0.0979058823529412L * b + 16);
}
inline int CbOf(int r, int g, int b) {
  return RoundRule(-0.148223529411765L * r - 0.290992156862745L * g + 0.43921568627451L * b + 128);
}
inline int CrOf(int r, int g, int b) {
  return RoundRule(0.43921568627451L * r - 0.367788235294118L * g - 0.0714274509803921L * b + 128);
}
inline int ROf(int y, int, int cr) {
  return RoundRule(1.16438355L * (y + 112) + 1.59602715L * cr);
}
inline int GOf(int y, int cb, int cr) {
  return RoundRule(1.16438355L * (y + 112) - 0.3917616L * cb - 0.81296805L * cr);
}
inline int BOf(int y, int cb, int) {
  return RoundRule(1.16438355L * (y + 112) + 2.01723105L * cb);
}

// G in integers. Its constants have eight decimals, so G times 10^8 is an integer n. Off
// an integer (n not a multiple of 10^8) the rule gives floor(G) + 1, and extended precision,
// erring by far less than 10^-8, cannot reach across; on an integer it alone decides.
inline int ExactGOf(int y, int cb, int cr) {
  constexpr std::int64_t Scale = 100000000, Offset = 200;  // n + Offset · Scale > 0
  const auto n = std::uint64_t(std::int64_t(116438355) * (y + 112) - std::int64_t(39176160) * cb -
                               std::int64_t(81296805) * cr + Offset * Scale);
  const std::uint64_t q = n / std::uint64_t(Scale);
  if (q * std::uint64_t(Scale) == n) [[unlikely]]
    return GOf(y, cb, cr);
  const int g = int(q) - int(Offset) + 1;
  return g < 0 ? 0 : g > 255 ? 255 : g;
}

// Fast versions: double precision, falling back to extended precision per component.
inline TYCbCr QuickRgbToYCbCr(int r, int g, int b) {
  int y =
      QuickRoundRule(0.256788235294118 * r + 0.504129411764706 * g + 0.0979058823529412 * b + 16);
  int cb =
      QuickRoundRule(-0.148223529411765 * r - 0.290992156862745 * g + 0.43921568627451 * b + 128);
  int cr =
      QuickRoundRule(0.43921568627451 * r - 0.367788235294118 * g - 0.0714274509803921 * b + 128);
  if (y < 0) [[unlikely]]
    y = YOf(r, g, b);
  if (cb < 0) [[unlikely]]
    cb = CbOf(r, g, b);
  if (cr < 0) [[unlikely]]
    cr = CrOf(r, g, b);
  return {std::int8_t(y - 128), std::int8_t(cb - 128), std::int8_t(cr - 128)};
}

// R depends on (y, cr) and B on (y, cb) alone: tables of both, made once per process.
struct TRedBlueTables {
  std::uint8_t R[256 * 256], B[256 * 256];  // [(y + 128) * 256 + (cr or cb) + 128]
};
const TRedBlueTables& RedBlueTables() {
  static const std::unique_ptr<TRedBlueTables> tables = [] {
    auto t = std::make_unique<TRedBlueTables>();
    for (int y = -128; y < 128; ++y) {
      const double yy = 1.16438355 * (y + 112);
      for (int c = -128; c < 128; ++c) {
        const std::size_t i = std::size_t(y + 128) * 256 + std::size_t(c + 128);
        int r = QuickRoundRule(yy + 1.59602715 * c);
        int b = QuickRoundRule(yy + 2.01723105 * c);
        t->R[i] = std::uint8_t(r < 0 ? ROf(y, 0, c) : r);
        t->B[i] = std::uint8_t(b < 0 ? BOf(y, c, 0) : b);
      }
    }
    return t;
  }();
  return *tables;
}

// Greys are the common source pixels: their conversion once per value.
const std::array<TYCbCr, 256>& GreyTable() {
  static const std::array<TYCbCr, 256> table = [] {
    std::array<TYCbCr, 256> t{};
    for (int g = 0; g < 256; ++g) t[g] = RgbToYCbCr(g, g, g);
    return t;
  }();
  return table;
}

// How far ahead in the queue the records are fetched.
constexpr std::uint32_t PrefetchAhead = 16;

inline std::int8_t Median3(std::int8_t a, std::int8_t b, std::int8_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

void CheckSize(std::int64_t width, std::int64_t height) {
  if (width > MaxBitmapDimension || height > MaxBitmapDimension)
    throw EColorizationError(
        "The fast method takes pictures of at most 32767 x 32767 pixels, not " +
        std::to_string(width) + " x " + std::to_string(height));
}

// Runs body(first, last) on contiguous parts of [0, count) on all cores once there are at
// least two grains of work. Used where each item's result depends on that item alone, so
// that fresh memory is first touched on every core instead of faulting in on one.
template <class F>
void ForParts(std::size_t count, std::size_t grain, F&& body) {
  const unsigned threads = unsigned(std::min<std::size_t>(UsableCores(), count / grain + 1));
  if (threads <= 1) {
    body(std::size_t(0), count);
    return;
  }
  RunOnThreads(threads,
               [&](unsigned k, unsigned team) { body(count * k / team, count * (k + 1) / team); });
}

constexpr std::size_t PixelGrain = std::size_t(1) << 18;

// Strips of records (four rows of width + 2 each) that make about one grain of pixels.
std::size_t StripGrain(int width) {
  return std::max<std::size_t>(1, PixelGrain / 4 / (std::size_t(width) + 2));
}

constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t LargeBlock = std::size_t(4) << 20;

}  // namespace

void* AllocateLarge(std::size_t bytes, bool hugePages) {
  // Cache-line aligned in any case, so that 16-byte records never straddle two lines.
  const std::size_t align = bytes < LargeBlock || !hugePages ? 64 : HugePage;
  const std::size_t rounded = (bytes + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded);
  if (!p) throw std::bad_alloc();
  if (align == HugePage) madvise(p, rounded, MADV_HUGEPAGE);  // advice only
  return p;
}

void FreeLarge(void* p, std::size_t) {
  std::free(p);
}

TYCbCr RgbToYCbCr(int r, int g, int b) {
  return {std::int8_t(YOf(r, g, b) - 128), std::int8_t(CbOf(r, g, b) - 128),
          std::int8_t(CrOf(r, g, b) - 128)};
}

TRgb YCbCrToRgb(int y, int cb, int cr) {
  return {std::uint8_t(ROf(y, cb, cr)), std::uint8_t(GOf(y, cb, cr)), std::uint8_t(BOf(y, cb, cr))};
}

SmallInt3dArray BitmapToPlanes(const TBitmap32& picture) {
  const int h = picture.Height(), w = picture.Width();
  const SmallInt2dArray::TUnset unset;
  SmallInt3dArray p{SmallInt2dArray(h, w, unset), SmallInt2dArray(h, w, unset),
                    SmallInt2dArray(h, w, unset)};
  const std::size_t n = std::size_t(p[0].Rows()) * std::size_t(p[0].Cols());
  const TColor32* bits = picture.Bits();
  for (std::size_t i = 0; i < n; ++i) {
    p[0].Data()[i] = RedComponent(bits[i]);
    p[1].Data()[i] = GreenComponent(bits[i]);
    p[2].Data()[i] = BlueComponent(bits[i]);
  }
  return p;
}

TBitmap32 PlanesToBitmap(const SmallInt3dArray& planes) {
  const int h = planes[0].Rows(), w = planes[0].Cols();
  for (const auto& p : planes)
    if (p.Rows() != h || p.Cols() != w)
      throw EColorizationError("The R, G and B planes differ in size");
  TBitmap32 picture(w, h);
  const std::size_t n = std::size_t(w) * std::size_t(h);
  TColor32* bits = picture.Bits();
  for (std::size_t i = 0; i < n; ++i)
    bits[i] = Color32(std::uint8_t(planes[0].Data()[i]), std::uint8_t(planes[1].Data()[i]),
                      std::uint8_t(planes[2].Data()[i]));
  return picture;
}

void SortBytes(ShortInt1dArray& values, int low, int high) {
  if (high < low) return;
  if (low < 0 || std::size_t(high) >= values.size())
    throw std::out_of_range("SortBytes: range outside the array");
  std::sort(values.begin() + low, values.begin() + high + 1);
}

TColorization::TColorization(const TBitmap32& source, TFastBuffers* kept) {
  Init(source.Width(), source.Height(), kept);
  const auto& grey = GreyTable();
  const std::size_t n = std::size_t(Width) * std::size_t(Height);
  const TColor32* bits = source.Bits();
  std::int8_t* y = YPlane.Data();
  std::int8_t* cb = CbPlane.Data();
  std::int8_t* cr = CrPlane.Data();
  ForParts(n, PixelGrain, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const int r = RedComponent(bits[i]), g = GreenComponent(bits[i]), b = BlueComponent(bits[i]);
      const TYCbCr c = (r == g && g == b) ? grey[r] : QuickRgbToYCbCr(r, g, b);
      y[i] = c.Y;
      cb[i] = c.Cb;
      cr[i] = c.Cr;
    }
  });
}

TColorization::TColorization(const SmallInt3dArray& planes) {
  const int h = planes[0].Rows(), w = planes[0].Cols();
  for (const auto& p : planes)
    if (p.Rows() != h || p.Cols() != w)
      throw EColorizationError("The R, G and B planes differ in size");
  Init(w, h);
  const std::size_t n = std::size_t(Width) * std::size_t(Height);
  ForParts(n, PixelGrain, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const TYCbCr c =
          QuickRgbToYCbCr(planes[0].Data()[i], planes[1].Data()[i], planes[2].Data()[i]);
      YPlane.Data()[i] = c.Y;
      CbPlane.Data()[i] = c.Cb;
      CrPlane.Data()[i] = c.Cr;
    }
  });
}

TColorization::~TColorization() = default;

void TColorization::SwapBuffers(TFastBuffers& kept) {
  using std::swap;
  swap(YPlane, kept.YPlane);
  swap(DistancePlane, kept.DistancePlane);
  swap(CbPlane, kept.CbPlane);
  swap(CrPlane, kept.CrPlane);
  swap(Heads, kept.Heads);
  swap(Tails, kept.Tails);
}

void TColorization::KeepBuffers(TFastBuffers& kept) {
  Queue.reset();
  kept.Release();
  SwapBuffers(kept);
  kept.Width = Width;
  kept.Height = Height;
}

void TColorization::Init(int width, int height, TFastBuffers* kept) {
  CheckSize(width, height);
  Height = height < 0 ? 0 : height;
  Width = Height == 0 || width < 0 ? 0 : width;
  stripStride_ = (std::size_t(Width) + 2) * 4;
  const auto stride = std::ptrdiff_t(stripStride_);
  for (int k = 0; k < 4; ++k) {
    upStep_[k] = k == 0 ? 3 - stride : -1;
    downStep_[k] = k == 3 ? stride - 3 : 1;
  }
  const std::size_t records = stripStride_ * ((std::size_t(Height) + 3) / 4 + 2);
  if (kept && kept->Width == Width && kept->Height == Height && kept->Heads.size() == records) {
    // Planes are rewritten by the constructor, records by each run; the border records are
    // never written after they are set, so the kept ones still refuse every offer.
    SwapBuffers(*kept);
    kept->Release();  // now this colorizer's empty ones
    tookKept_ = true;
    return;
  }
  if (kept) kept->Release();  // before this size's memory is allocated
  // Every value is written by the constructor.
  const ShortInt2dArray::TUnset unset;
  YPlane = ShortInt2dArray(Height, Width, unset);
  CbPlane = ShortInt2dArray(Height, Width, unset);
  CrPlane = ShortInt2dArray(Height, Width, unset);
  Heads = TLargeArray<TFastHead>(records);
  Tails = TLargeArray<TFastTail>(records);
  // The border: full records (no empty lane), which refuse everything. The rest is set by
  // each run.
  TFastHead border{};
  border.Limit = INT32_MIN;
  border.Word = 0;
  // The ends of every strip lie on every page of a large picture: set on all cores. The
  // tails are only read once written, by adding; they are cleared here all the same, so
  // that their fresh pages are first touched on all cores, not by the propagation.
  const std::size_t strips = records / stripStride_;
  ForParts(strips, StripGrain(Width), [&](std::size_t first, std::size_t last) {
    std::fill(Tails.data() + first * stripStride_, Tails.data() + last * stripStride_, TFastTail{});
    for (std::size_t s = first; s < last; ++s) {
      TFastHead* strip = Heads.data() + s * stripStride_;
      if (s == 0 || s + 1 == strips) {
        std::fill(strip, strip + stripStride_, border);
      } else {
        std::fill(strip, strip + 4, border);
        std::fill(strip + stripStride_ - 4, strip + stripStride_, border);
      }
    }
  });
  // Rows of the last strip below the picture.
  for (int row = Height; row < int((strips - 1) * 4) - 4; ++row)
    for (int col = 0; col < Width; ++col) Heads[Rec(row, col)] = border;
}

void TColorization::SetDenoise(bool on) {
  denoise_ = on;
  if (!on) {
    DistancePlane = ShortInt2dArray();
    return;
  }
  // Median of the pixel and its 4-neighbours inside the picture; for an even count the
  // upper of the two middle values. Every value is written below (a kept plane included).
  if (DistancePlane.Rows() != Height || DistancePlane.Cols() != Width)
    DistancePlane = ShortInt2dArray(Height, Width, ShortInt2dArray::TUnset());
  for (int row = 0; row < Height; ++row) {
    const std::int8_t* y = YPlane[row];
    const std::int8_t* above = row > 0 ? YPlane[row - 1] : nullptr;
    const std::int8_t* below = row + 1 < Height ? YPlane[row + 1] : nullptr;
    std::int8_t* out = DistancePlane[row];
    const bool inner = above && below;
    int col = 0;
    auto general = [&](int c) {
      std::int8_t v[5];
      int k = 0;
      v[k++] = y[c];
      if (below) v[k++] = below[c];
      if (above) v[k++] = above[c];
      if (c + 1 < Width) v[k++] = y[c + 1];
      if (c > 0) v[k++] = y[c - 1];
      for (int i = 1; i < k; ++i)  // insertion sort of at most five values
        for (int j = i; j > 0 && v[j - 1] > v[j]; --j) std::swap(v[j - 1], v[j]);
      out[c] = v[k / 2];
    };
    if (inner && Width >= 3) {
      general(0);
      for (col = 1; col + 1 < Width; ++col) {
        const std::int8_t a = below[col], b = above[col], c = y[col + 1], d = y[col - 1];
        const std::int8_t f = std::max(std::min(a, b), std::min(c, d));
        const std::int8_t g = std::min(std::max(a, b), std::max(c, d));
        out[col] = Median3(y[col], f, g);
      }
      general(Width - 1);
    } else {
      for (col = 0; col < Width; ++col) general(col);
    }
  }
}

// Offers the chroma, reached at distance d, to the four neighbours: left, up, right, down
// (offers outside the picture meet the border records, which refuse them). An accepted
// offer is queued at d plus the step cost. d is always the queue's Base (0 while seeding,
// the popped link's distance afterwards), so the step is the bucket offset.
inline void TColorization::PushNeighbours(std::int32_t d, std::size_t i, TChroma chroma) {
  TBucketQueue<TQueuedLink>& queue = *Queue;
  const TFastHead* heads = Heads.data();
  const int luma = fastrecord::Luma(heads[i].Word);
  const std::uint64_t key = ChromaKey(chroma);
  const std::uint64_t key3 = key * fastrecord::Lanes;
  const std::uint64_t link = key << 32;
  auto offer = [&](std::size_t to) {
    const TFastHead& h = heads[to];
    const auto step = std::uint32_t(std::abs(luma - fastrecord::Luma(h.Word)));
    // Tested at the distance the chroma would arrive at: stricter than at d, and still
    // refusing only what TryAdd at pop time would refuse, since a record's nearest item
    // never changes once set and its count and chromas only grow.
    queue.PushAtIf(fastrecord::Accepts(h, std::int32_t(std::uint32_t(d) + step), key3), step,
                   TQueuedLink::FromBits(link | to));
  };
  offer(i - 4);
  offer(Up(i));
  offer(i + 4);
  offer(Down(i));
}

void TColorization::SeedMark(int row, int col, TChroma chroma) {
  const std::size_t i = Rec(row, col);
  PushNeighbours(0, i, chroma);
  fastrecord::TryAdd(Heads[i], Tails[i], 0, chroma, relevance_);
}

void TColorization::Propagate() {
  TBucketQueue<TQueuedLink>& queue = *Queue;
  // Everything the loop reads in locals: through the object, each value would be read
  // again after every store of the loop, which the compiler cannot tell apart from it.
  TFastHead* const heads = Heads.data();
  TFastTail* const tails = Tails.data();
  const std::uint32_t relevance = std::uint32_t(relevance_);
  const std::ptrdiff_t up[4] = {upStep_[0], upStep_[1], upStep_[2], upStep_[3]};
  const std::ptrdiff_t down[4] = {downStep_[0], downStep_[1], downStep_[2], downStep_[3]};
  auto serve = [&queue, heads, tails, relevance, up, down](TQueuedLink link,
                                                           const TQueuedLink* ahead, std::int32_t d,
                                                           std::uint32_t current) {
    // The records that the link served a few places later will read are scattered over
    // the picture: fetch them ahead.
    if (ahead) {
      const std::size_t a = ahead->Record();
      __builtin_prefetch(heads + a - 4);
      __builtin_prefetch(heads + a + 4);
      __builtin_prefetch(heads + a + up[a & 3]);
      __builtin_prefetch(heads + a + down[a & 3]);
      __builtin_prefetch(tails + a, 1);
    }
    // fastrecord::TryAdd and PushNeighbours, written out.
    const std::size_t i = link.Record();
    const std::uint64_t key = std::uint16_t(link.Bits >> 32);
    const std::uint64_t key3 = key * fastrecord::Lanes;
    TFastHead& h = heads[i];
    if (!fastrecord::Accepts(h, d, key3)) return;
    const int luma = fastrecord::Luma(h.Word);
    fastrecord::Add(h, tails[i], d, key, std::int32_t(relevance));
    const std::uint64_t linkBits = key << 32;
    auto offer = [&](std::size_t to) {
      const TFastHead& n = heads[to];
      const auto step = std::uint32_t(std::abs(luma - fastrecord::Luma(n.Word)));
      // As in PushNeighbours: tested at the distance the chroma would arrive at.
      queue.PushToIf(fastrecord::Accepts(n, std::int32_t(std::uint32_t(d) + step), key3),
                     current + step, TQueuedLink::FromBits(linkBits | to));
    };
    offer(i - 4);
    offer(i + up[i & 3]);
    offer(i + 4);
    offer(i + down[i & 3]);
  };
  const std::atomic<bool>* cancel = cancel_;
  while (queue.PopLevel(PrefetchAhead, serve)) {
    lastDistance_ = queue.Base();
    if (cancel && cancel->load(std::memory_order_relaxed)) [[unlikely]]
      throw EColorizationCancelled();
  }
}

namespace {

// A fetch ahead that the compiler keeps (it drops the builtin's in these loops).
inline void Prefetch(const void* p) {
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
}

// Offers waiting at one distance, as link bits. It always has room for four more, so that a
// served offer appends what it makes without a branch on each.
class TOfferList {
 public:
  // Room for a few thousand from the start: grown from a few, the lists of a run would be
  // moved some ten times each, onto fresh pages of the lead's (1 MP: 49.6 -> 44 ms).
  TOfferList() { Grow(4096); }
  TOfferList(const TOfferList&) = delete;
  TOfferList& operator=(const TOfferList&) = delete;
  ~TOfferList() { std::free(data_); }
  void swap(TOfferList& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  std::uint64_t* data() { return data_; }
  const std::uint64_t* data() const { return data_; }
  std::uint64_t operator[](std::size_t i) const { return data_[i]; }
  // The size and capacity are read before the store: the stored offer is of their type,
  // so the compiler would read them again after it.
  void PushIf(bool take, std::uint64_t v) {
    const std::size_t n = size_ + (take ? 1 : 0), capacity = capacity_;
    data_[size_] = v;
    size_ = n;
    if (n + 4 > capacity) [[unlikely]]
      Grow(capacity * 2);
  }
  // Room for n more (and four past them); the new ones are left unset.
  std::uint64_t* Extend(std::size_t n) {
    if (size_ + n + 4 > capacity_) Grow(std::max(capacity_ * 2, size_ + n + 4));
    std::uint64_t* p = data_ + size_;
    size_ += n;
    return p;
  }

 private:
  // By realloc: a large list's pages are moved to the larger block rather than copied by
  // the lead between two phases of a shared round (and then faulted in afresh).
  void Grow(std::size_t capacity) {
    void* p = std::realloc(data_, capacity * sizeof(std::uint64_t));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<std::uint64_t*>(p);
    capacity_ = capacity;
  }
  std::uint64_t* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

// What serving an offer in a shared round makes: for each neighbour, the step plus one
// (0: no offer) in a field of its own.
constexpr int SlotBits = 9;
constexpr std::uint64_t SlotMask = (std::uint64_t(1) << SlotBits) - 1;

// A team that takes the parts of one job at a time: the calling thread publishes a job of
// some parts and takes parts itself until none is left, then waits for the parts others
// took. A thread that the system has not run meanwhile takes none, so nobody waits for it.
class TPartTeam {
 public:
  static constexpr unsigned MaxParts = 256;
  explicit TPartTeam(unsigned team) : team_(team < 1 ? 1 : team) {}
  // Runs do(kind, part) for part 0..parts-1 (at most MaxParts) on whichever threads take
  // them. Thread k first takes parts k, k + team, ... (those it took in the last job of
  // this size, whose data are in its caches), then any left.
  template <class Do>
  void Run(unsigned kind, unsigned parts, Do&& work) {
    done_.store(0, std::memory_order_relaxed);
    ++job_;
    const std::uint64_t t = job_ << 24 | std::uint64_t(kind & 0xFFu) << 16 | parts;
    ticket_.store(t, std::memory_order_release);
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) epoch_.notify_all();
    TakeParts(0, t, work);
    while (done_.load(std::memory_order_acquire) != parts) __builtin_ia32_pause();
  }
  void Quit() {
    quit_.store(true, std::memory_order_release);
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    epoch_.notify_all();
  }
  // Helper thread self's loop until Quit: it spins a while for the next job, then sleeps.
  // Between two shared rounds the lead often serves many small ones alone: a helper that
  // spins through them (some hundred microseconds) is there at once for the next one, where
  // one woken from sleep comes late. Spinning much longer takes from the lead (measured).
  template <class Do>
  void Help(unsigned self, Do&& work) {
    unsigned seen = epoch_.load(std::memory_order_seq_cst);
    for (;;) {
      if (quit_.load(std::memory_order_acquire)) return;
      unsigned now = seen;
      for (int k = 0; k < 16000 && now == seen; ++k) {
        __builtin_ia32_pause();
        now = epoch_.load(std::memory_order_acquire);
      }
      if (now == seen) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        while ((now = epoch_.load(std::memory_order_seq_cst)) == seen &&
               !quit_.load(std::memory_order_acquire))
          epoch_.wait(seen, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      }
      seen = now;
      if (quit_.load(std::memory_order_acquire)) return;
      TakeParts(self, ticket_.load(std::memory_order_acquire), work);
    }
  }

 private:
  // The ticket t names the job (40 bits: more than a run can make), its kind and its parts
  // in one word, so that a thread late for a finished job never mixes them with the next
  // one's. A part is taken by raising its claim to the job's number: a finished job's parts
  // are all claimed, so a late thread takes none of them.
  template <class Do>
  void TakeParts(unsigned self, std::uint64_t t, Do&& work) {
    const std::uint64_t job = t >> 24;
    const auto kind = unsigned(t >> 16) & 0xFFu;
    const auto parts = unsigned(t) & 0xFFFFu;
    auto take = [&](unsigned p) {
      std::atomic<std::uint64_t>& c = claims_[p].Job;
      std::uint64_t v = c.load(std::memory_order_relaxed);
      while (v < job)
        if (c.compare_exchange_weak(v, job, std::memory_order_acq_rel)) {
          work(kind, p);
          done_.fetch_add(1, std::memory_order_release);
          return;
        }
    };
    for (unsigned p = self; p < parts; p += team_) take(p);
    for (unsigned q = 0; q < parts; ++q) take((self + q) % parts);
  }
  struct alignas(64) TClaim {
    std::atomic<std::uint64_t> Job{0};
  };
  const unsigned team_;
  std::uint64_t job_ = 0;                 // the lead's own count
  std::atomic<std::uint64_t> ticket_{0};  // job number, kind, parts
  std::unique_ptr<TClaim[]> claims_ = std::make_unique<TClaim[]>(MaxParts);
  alignas(64) std::atomic<unsigned> done_{0};
  alignas(64) std::atomic<unsigned> epoch_{0}, sleepers_{0};
  std::atomic<bool> quit_{false};
};

}  // namespace

// The propagation on a team of threads, serving exactly what the serial loop serves in the
// same order at every record. The serial order within a distance is first in first out:
// the offers queued from smaller distances, then those that serving them queued at no step,
// then those that these queued, and so on; call each such stretch a round. A record's result
// depends only on the order of the offers made to it, and an offer's place in its round is
// fixed by the place of the offer whose acceptance made it and by the neighbour it goes to
// (left, up, right, down). So a large round is served in groups of records (blocks of
// records dealt out to the groups), each group's offers in the round's order by one thread;
// what an offer makes goes to a slot of its own (the steps of its four offers), and the
// slots, read in the round's order, make the next round and the additions to the later
// distances. Testing an offer against a record of another group (to queue fewer) may see it
// before or after that group's change: both refuse only what serving the offer would
// refuse, since a record only ever refuses more. Small rounds are served on the calling
// thread alone.
void TColorization::PropagateOnThreads(unsigned threads, const std::vector<TSeedBand>* bands) {
  std::array<TOfferList, 256> levels;
  if (bands) {
    // The bands' offers one band after another: the serial seeding's order.
    for (std::size_t step = 0; step < 256; ++step) {
      std::size_t n = 0;
      for (const TSeedBand& band : *bands) n += band[step].size();
      if (n == 0) continue;
      std::uint64_t* to = levels[step].Extend(n);
      for (const TSeedBand& band : *bands) to = std::copy(band[step].begin(), band[step].end(), to);
    }
  } else {
    // The seeds' offers, in the order they were queued, distance by distance.
    TQueuedLink link;
    TBucketQueue<TQueuedLink>& queue = *Queue;
    while (queue.Pop(link)) levels[std::size_t(queue.Base()) & 255].PushIf(true, link.Bits);
  }
  TFastHead* const heads = Heads.data();
  TFastTail* const tails = Tails.data();
  const std::ptrdiff_t* const upStep = upStep_;
  const std::ptrdiff_t* const downStep = downStep_;
  const std::int32_t relevance = relevance_;
  const std::atomic<bool>* cancel = cancel_;
  const std::size_t records = Heads.size();
  const std::size_t parallelRound = parallelRound_;
  const unsigned team = threads;

  // Record blocks (at least eight a group) dealt out to the groups by runs of four: offers
  // to a record of another group read lines that its thread writes, and a block of a
  // large picture is about one strip, whose every record in its top and bottom rows has a
  // neighbour in the next block. Chunks of the round, one for each thread (each takes its
  // own first): more only cost their counts.
  const unsigned groups = std::min(255u, team * 4);
  unsigned blockShift = 2;
  while (blockShift < 14 && (records >> (blockShift + 1)) >= std::size_t(8) * groups) ++blockShift;
  std::vector<std::uint8_t> groupOf((records >> blockShift) + 1);
  for (std::size_t b = 0; b < groupOf.size(); ++b) groupOf[b] = std::uint8_t((b >> 2) % groups);
  auto group = [&](std::uint64_t bits) { return groupOf[std::uint32_t(bits) >> blockShift]; };
  const unsigned chunks = team;

  // The round being served; the next one gathers in the list of its distance, emptied
  // when the round was taken out of it.
  TOfferList round;
  std::int32_t level = 0;
  // A shared round: the round's offers by group (indices into the round), the slots they
  // fill, and per chunk of the round where its offers of each group begin in the grouped
  // order and how many of each step it makes.
  std::vector<std::uint64_t, TLargeAllocator<std::uint64_t>> byGroup;
  std::vector<std::uint64_t, TLargeAllocator<std::uint64_t>> slots;
  std::vector<std::size_t> groupStart(groups + 1);
  std::vector<std::size_t> before(std::size_t(chunks) * groups);
  std::vector<std::size_t> steps(std::size_t(chunks) * 257);
  std::vector<std::uint64_t> usedSteps(std::size_t(chunks) * 4);
  std::array<std::uint64_t*, 256> dest{};

  // Serves one offer at distance d in a shared round. Another group's thread may change
  // the records it tests meanwhile (see above), so they are read as a whole word each.
  // Returns the step plus one of each of the four offers it makes, 0 for none, in fields
  // of SlotBits from the left neighbour's on.
  auto serveShared = [&](std::uint64_t bits, std::int32_t d) -> std::uint64_t {
    const std::size_t i = std::uint32_t(bits);
    const std::uint64_t key = std::uint16_t(bits >> 32);
    const std::uint64_t key3 = key * fastrecord::Lanes;
    // The record is this group's: only its thread writes it, so it reads it plainly, and
    // writes what others test as whole words.
    TFastHead& h = heads[i];
    if (!fastrecord::Accepts(h, d, key3)) return 0;
    const int luma = fastrecord::Luma(h.Word);
    fastrecord::AddWith(h, tails[i], d, key, relevance, [](auto& field, auto value) {
      __atomic_store_n(&field, value, __ATOMIC_RELAXED);
    });
    const std::size_t to[4] = {i - 4, i + std::size_t(upStep[i & 3]), i + 4,
                               i + std::size_t(downStep[i & 3])};
    std::uint64_t slot = 0;
    for (int k = 0; k < 4; ++k) {
      TFastHead o;
      o.Word = __atomic_load_n(&heads[to[k]].Word, __ATOMIC_RELAXED);
      o.Limit = __atomic_load_n(&heads[to[k]].Limit, __ATOMIC_RELAXED);
      const auto step = std::uint32_t(std::abs(luma - fastrecord::Luma(o.Word)));
      const bool take = fastrecord::Accepts(o, std::int32_t(std::uint32_t(d) + step), key3);
      slot |= std::uint64_t(take ? step + 1 : 0) << (SlotBits * k);
    }
    return slot;
  };
  auto prefetchOffer = [heads, tails, upStep, downStep](std::uint64_t bits) {
    const std::size_t a = std::uint32_t(bits);
    Prefetch(heads + a - 4);
    Prefetch(heads + a + 4);
    Prefetch(heads + a + std::size_t(upStep[a & 3]));
    Prefetch(heads + a + std::size_t(downStep[a & 3]));
    Prefetch(tails + a);
  };

  // A round on the calling thread alone: offers straight to their lists, in order, as the
  // serial loop serves them. The records of the next round's first offers are fetched
  // while the round's last ones are served.
  auto serialRound = [&](std::int32_t d) {
    const std::uint64_t* r = round.data();
    const std::size_t n = round.size();
    const std::ptrdiff_t up[4] = {upStep[0], upStep[1], upStep[2], upStep[3]};
    const std::ptrdiff_t down[4] = {downStep[0], downStep[1], downStep[2], downStep[3]};
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t a = j + PrefetchAhead;
      if (a < n)
        prefetchOffer(r[a]);
      else if (a - n < levels[std::uint32_t(d) & 255].size())
        prefetchOffer(levels[std::uint32_t(d) & 255][a - n]);
      const std::uint64_t bits = r[j];
      const std::size_t i = std::uint32_t(bits);
      const std::uint64_t key = std::uint16_t(bits >> 32);
      const std::uint64_t key3 = key * fastrecord::Lanes;
      TFastHead& h = heads[i];
      if (!fastrecord::Accepts(h, d, key3)) continue;
      const int luma = fastrecord::Luma(h.Word);
      fastrecord::Add(h, tails[i], d, key, relevance);
      const std::uint64_t linkBits = key << 32;
      auto offer = [&](std::size_t to) {
        const TFastHead& o = heads[to];
        const auto step = std::uint32_t(std::abs(luma - fastrecord::Luma(o.Word)));
        const bool take = fastrecord::Accepts(o, std::int32_t(std::uint32_t(d) + step), key3);
        levels[(std::uint32_t(d) + step) & 255].PushIf(take, linkBits | to);
      };
      offer(i - 4);
      offer(i + std::size_t(up[i & 3]));
      offer(i + 4);
      offer(i + std::size_t(down[i & 3]));
    }
  };

  auto chunkStart = [&](unsigned c) { return round.size() * c / chunks; };
  // Calls f(offer, place) for every offer of chunk c of the round, in the round's order,
  // with its place in the grouped order. Neighbouring offers of a round mostly lie in one
  // group: the place within a run of one group stays in a register (counting in memory,
  // each offer would wait for the last one's count to be stored and read again).
  auto forChunk = [&](unsigned c, auto&& f) {
    const std::uint64_t* r = round.data();
    std::size_t j = chunkStart(c);
    const std::size_t last = chunkStart(c + 1);
    if (j == last) return;
    std::size_t at[256];
    for (unsigned g = 0; g < groups; ++g) at[g] = before[std::size_t(c) * groups + g];
    unsigned g = group(r[j]);
    std::size_t place = at[g];
    for (; j < last; ++j) {
      const unsigned h = group(r[j]);
      if (h != g) {
        at[g] = place;
        g = h;
        place = at[g];
      }
      f(r[j], place++);
    }
  };
  enum : unsigned { CountGroups, Scatter, Serve, CountSteps, Write };
  auto work = [&](unsigned kind, unsigned part) {
    const std::uint64_t* r = round.data();
    switch (kind) {
      case CountGroups: {
        std::size_t* c = before.data() + std::size_t(part) * groups;
        std::fill(c, c + groups, std::size_t(0));
        const std::size_t last = chunkStart(part + 1);
        for (std::size_t j = chunkStart(part); j < last; ++j) ++c[group(r[j])];
        break;
      }
      case Scatter: {
        std::uint64_t* to = byGroup.data();
        forChunk(part, [to](std::uint64_t offer, std::size_t place) { to[place] = offer; });
        break;
      }
      case Serve: {
        const std::size_t first = groupStart[part], last = groupStart[part + 1];
        for (std::size_t p = first; p < last; ++p) {
          if (p + PrefetchAhead < last) prefetchOffer(byGroup[p + PrefetchAhead]);
          slots[p] = serveShared(byGroup[p], level);
        }
        break;
      }
      // Steps are counted and written by the slot's step plus one, so that an empty slot
      // (index 0) costs no branch: it is counted apart and written to a scratch place.
      case CountSteps: {
        // A count of its own for each neighbour: the four of an offer often have one step.
        std::size_t count[4][257] = {};
        const std::uint64_t* m = slots.data();
        forChunk(part, [&](std::uint64_t, std::size_t place) {
          const std::uint64_t slot = m[place];
          for (int k = 0; k < 4; ++k) ++count[k][std::size_t(slot >> (SlotBits * k)) & SlotMask];
        });
        std::size_t* s = steps.data() + std::size_t(part) * 257;
        for (int x = 0; x < 257; ++x) s[x] = count[0][x] + count[1][x] + count[2][x] + count[3][x];
        // Which steps it made, so that the lead adds up the counts of those alone.
        std::uint64_t* used = usedSteps.data() + std::size_t(part) * 4;
        for (int w = 0; w < 4; ++w) {
          std::uint64_t m = 0;
          for (int b = 0; b < 64; ++b) m |= std::uint64_t(s[1 + w * 64 + b] != 0) << b;
          used[w] = m;
        }
        break;
      }
      case Write: {
        // Where to write, by now: in a local copy, which the offers written (of the same
        // type) cannot change.
        std::size_t at[257];
        std::copy(steps.data() + std::size_t(part) * 257,
                  steps.data() + std::size_t(part + 1) * 257, at);
        at[0] = 0;
        std::uint64_t scratch[1];
        const std::uint64_t* m = slots.data();
        forChunk(part, [&](std::uint64_t offer, std::size_t place) {
          const std::uint64_t slot = m[place];
          const std::size_t i = std::uint32_t(offer);
          const std::uint64_t linkBits = offer & ~std::uint64_t(0xFFFFFFFFu);
          const std::size_t to[4] = {i - 4, i + std::size_t(upStep[i & 3]), i + 4,
                                     i + std::size_t(downStep[i & 3])};
          for (int k = 0; k < 4; ++k) {
            const std::size_t s = std::size_t(slot >> (SlotBits * k)) & SlotMask;
            std::uint64_t* list = s ? dest[s - 1] : scratch;
            list[at[s]] = linkBits | to[k];
            at[s] += s ? 1 : 0;
          }
        });
        break;
      }
    }
  };

  TPartTeam parts(team);
  auto sharedRound = [&] {
    const std::size_t n = round.size();
    byGroup.resize(n);
    slots.resize(n);
    parts.Run(CountGroups, chunks, work);
    // Where each group's offers begin, and each chunk's within them.
    std::size_t at = 0;
    for (unsigned g = 0; g < groups; ++g) {
      groupStart[g] = at;
      for (unsigned c = 0; c < chunks; ++c) {
        std::size_t& b = before[std::size_t(c) * groups + g];
        const std::size_t count = b;
        b = at;
        at += count;
      }
    }
    groupStart[groups] = at;
    parts.Run(Scatter, chunks, work);
    parts.Run(Serve, groups, work);
    parts.Run(CountSteps, chunks, work);
    std::uint64_t used[4] = {};
    for (unsigned c = 0; c < chunks; ++c)
      for (int w = 0; w < 4; ++w) used[w] |= usedSteps[std::size_t(c) * 4 + std::size_t(w)];
    for (int w = 0; w < 4; ++w)
      for (std::uint64_t m = used[w]; m != 0; m &= m - 1) {
        const std::size_t step = std::size_t(w) * 64 + std::size_t(__builtin_ctzll(m));
        std::size_t total = 0;
        for (unsigned c = 0; c < chunks; ++c) {
          std::size_t& s = steps[std::size_t(c) * 257 + step + 1];
          const std::size_t count = s;
          s = total;
          total += count;
        }
        TOfferList& list = levels[(std::uint32_t(level) + std::uint32_t(step)) & 255];
        dest[step] = list.Extend(total);
      }

    parts.Run(Write, chunks, work);
  };

  auto lead = [&] {
    for (;;) {
      std::uint32_t k = 0;
      while (k < 256 && levels[(std::uint32_t(level) + k) & 255].empty()) ++k;
      if (k == 256) break;
      level = std::int32_t(std::uint32_t(level) + k);
      lastDistance_ = level;
      TOfferList& next = levels[std::uint32_t(level) & 255];
      round.clear();
      round.swap(next);
      while (!round.empty()) {
        if (round.size() >= parallelRound) {
          ++stats_.SharedRounds;
          stats_.SharedOffers += round.size();
          sharedRound();
        } else {
          ++stats_.SerialRounds;
          stats_.SerialOffers += round.size();
          serialRound(level);
        }
        round.clear();
        round.swap(next);
      }
      if (cancel && cancel->load(std::memory_order_relaxed)) [[unlikely]]
        throw EColorizationCancelled();
    }
  };

  RunOnThreads(team, [&](unsigned k, unsigned) {
    if (k != 0) {
      parts.Help(k, work);
      return;
    }
    struct TQuit {
      TPartTeam& p;
      ~TQuit() { p.Quit(); }
    } quit{parts};
    lead();
  });
}

template <class RowSeeder>
void TColorization::Run(RowSeeder&& seedRows) {
  Queue = std::make_unique<TBucketQueue<TQueuedLink>>(Pool);
  relevance_ = RelevanceFactor;
  Queue->Clear();
  // Clear every record's head and put the step luminance beside it, in the records' order.
  const ShortInt2dArray& dist = GetDistancePlane();
  const std::size_t strips = (std::size_t(Height) + 3) / 4;
  ForParts(strips, StripGrain(Width), [&](std::size_t first, std::size_t last) {
    for (int top = int(first) * 4; top < int(last) * 4 && top < Height; top += 4) {
      const int rows = std::min(4, Height - top);
      for (int col = 0; col < Width; ++col) {
        TFastHead* h = &Heads[Rec(top, col)];
        for (int k = 0; k < rows; ++k) {
          h[k].Limit = INT32_MAX;
          h[k].Word = fastrecord::EmptyWord(dist[top + k][col]);
        }
      }
    }
  });
  lastDistance_ = 0;
  stats_ = TRunStats();
  using TClock = std::chrono::steady_clock;
  // Small pictures are not worth a team, nor are two or three cores: a shared offer costs
  // some three times as much CPU (12 MP on two threads takes 1.5 times the serial loop's
  // time, on four 0.9).
  const unsigned cores = std::min(UsableCores(), 255u);
  const unsigned threads = threads_ ? threads_
                           : std::size_t(Width) * std::size_t(Height) < PixelGrain || cores < 4
                               ? 1
                               : cores;
  const TClock::time_point start = TClock::now();
  TClock::time_point seeded;
  if (threads > 1) {
    TrimArenaTopsOnFree();  // the team's lists are freed in its threads' arenas
    std::vector<TSeedBand> bands;
    SeedOnThreads(seedRows, threads, bands);
    seeded = TClock::now();
    PropagateOnThreads(std::min(threads, 255u), &bands);
  } else {
    seedRows(0, Height, [this](int row, int col, TChroma chroma) { SeedMark(row, col, chroma); });
    seeded = TClock::now();
    Propagate();
  }
  stats_.SeedSeconds = std::chrono::duration<double>(seeded - start).count();
  stats_.PropagateSeconds = std::chrono::duration<double>(TClock::now() - seeded).count();
}

// The seeding on bands of rows side by side. Each seed's record takes its chroma first, on
// every band; then each band makes its seeds' offers in their order. An offer is tested
// against records that already hold every seed, where the serial seeding saw only the
// seeds before it: the test only drops offers that serving them would refuse (a record
// only ever refuses more), so the bands queue what the serial seeding queues that counts,
// in its order.
template <class RowSeeder>
void TColorization::SeedOnThreads(RowSeeder& seedRows, unsigned threads,
                                  std::vector<TSeedBand>& bands) {
  const std::size_t rowGrain = std::max<std::size_t>(1, PixelGrain / (std::size_t(Width) + 1));
  const std::size_t count =
      std::max<std::size_t>(1, std::min<std::size_t>(threads, Height / rowGrain + 1));
  bands.assign(count, TSeedBand());
  std::vector<std::vector<std::uint64_t>> seeds(count);
  TFastHead* const heads = Heads.data();
  TFastTail* const tails = Tails.data();
  const std::int32_t relevance = relevance_;
  RunOnThreads(unsigned(count), [&](unsigned k, unsigned team) {
    const std::size_t first = count * k / team, last = count * (k + 1) / team;
    for (std::size_t b = first; b < last; ++b) {
      const int row0 = int(std::size_t(Height) * b / count);
      const int row1 = int(std::size_t(Height) * (b + 1) / count);
      std::vector<std::uint64_t>& list = seeds[b];
      seedRows(row0, row1, [&](int row, int col, TChroma chroma) {
        const std::size_t i = Rec(row, col);
        fastrecord::TryAdd(heads[i], tails[i], 0, chroma, relevance);
        list.push_back(TQueuedLink(std::uint32_t(i), chroma).Bits);
      });
    }
  });
  RunOnThreads(unsigned(count), [&](unsigned k, unsigned team) {
    const std::size_t first = count * k / team, last = count * (k + 1) / team;
    for (std::size_t b = first; b < last; ++b) {
      TSeedBand& band = bands[b];
      for (const std::uint64_t bits : seeds[b]) {
        const std::size_t i = std::uint32_t(bits);
        const std::uint64_t key3 = (bits >> 32) * fastrecord::Lanes;
        const std::uint64_t link = bits & ~std::uint64_t(0xFFFFFFFFu);
        const int luma = fastrecord::Luma(heads[i].Word);
        for (const std::size_t to : {i - 4, Up(i), i + 4, Down(i)}) {
          const auto step = std::uint32_t(std::abs(luma - fastrecord::Luma(heads[to].Word)));
          if (fastrecord::Accepts(heads[to], std::int32_t(step), key3))
            band[step].push_back(link | to);
        }
      }
    }
  });
}

template <class Emit>
void TColorization::ComposeResult(Emit&& emit) {
  // Every accepted distance is at most the last one served; weights are cached by distance.
  const std::int64_t maxDistance = std::max<std::int64_t>(lastDistance_, 0);
  Queue.reset();
  const std::size_t cached = std::size_t(std::min<std::int64_t>(maxDistance + 1, 1 << 16));
  const double blendFactor = BlendFactor;
  const TRedBlueTables& tables = RedBlueTables();
  const std::int8_t* ys = YPlane.Data();
  const std::int8_t* cbs = CbPlane.Data();
  const std::int8_t* crs = CrPlane.Data();
  const std::uint64_t markerLanes =
      std::uint64_t(ChromaKey(SourceChromaMarker)) * fastrecord::Lanes;
  // Parts of whole strips on all cores, each with its own caches: every pixel's colour is a
  // function of its record and its source pixel alone.
  const std::size_t strips = (std::size_t(Height) + 3) / 4;
  const auto start = std::chrono::steady_clock::now();
  struct TTimed {
    double& seconds;
    std::chrono::steady_clock::time_point start;
    ~TTimed() {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  } timed{stats_.ComposeSeconds, start};
  ForParts(strips, StripGrain(Width), [&](std::size_t firstStrip, std::size_t lastStrip) {
    std::vector<double> weights(cached, -1.0);
    auto weightOf = [&](std::int32_t d) {
      if (d >= 0 && std::size_t(d) < weights.size()) {
        double& w = weights[std::size_t(d)];
        if (w < 0) w = BlendWeight(d, blendFactor);
        return w;
      }
      return BlendWeight(d, blendFactor);
    };
    // The last mix without the marker: neighbours often hold the same chromas at the same
    // distances (a flat region), and the mix is a function of those alone.
    std::uint64_t lastWord = 0;  // no record has all lanes 0 and two or more items
    std::int32_t lastD[3] = {};
    int lastCb = 0, lastCr = 0;
    // Strip by strip, column by column: the records in their stored order.
    for (int top = int(firstStrip) * 4; top < int(lastStrip) * 4 && top < Height; top += 4) {
      const int rows = std::min(4, Height - top);
      for (int col = 0; col < Width; ++col) {
        const std::size_t r0 = Rec(top, col);
        for (int k = 0; k < rows; ++k) {
          const std::size_t i = std::size_t(top + k) * std::size_t(Width) + std::size_t(col);
          const std::size_t r = r0 + std::size_t(k);
          const TFastHead& h = Heads[r];
          const int n = fastrecord::Count(h.Word);
          int cb = cbs[i], cr = crs[i];
          if (n == 1) {
            // One item: its chroma (w·c / w rounds back to c exactly).
            const TChroma c = fastrecord::Chroma(h.Word, 0);
            if (!IsSourceChromaMarker(c)) {
              cb = c.Cb;
              cr = c.Cr;
            }
          } else if (n > 1) {
            const TFastTail& t = Tails[r];
            const std::uint64_t word = h.Word & ~(std::uint64_t(0xFF) << 56);
            const std::int32_t d2 = n > 2 ? t.Distance[1] : 0;
            if (word == lastWord && h.Distance0 == lastD[0] && t.Distance[0] == lastD[1] &&
                d2 == lastD[2]) {
              cb = lastCb;
              cr = lastCr;
            } else {
              // MixItems on the record as it stands: the same operations in the same order.
              const std::int32_t ds[3] = {h.Distance0, t.Distance[0], d2};
              const bool atZero = h.Distance0 == 0;
              double cbSum = 0, crSum = 0, weightSum = 0;
              for (int k = 0; k < n; ++k) {
                const double w = atZero ? (ds[k] == 0 ? 1.0 : 0.0) : weightOf(ds[k]);
                const TChroma c = fastrecord::Chroma(h.Word, k);
                const bool own = IsSourceChromaMarker(c);
                cbSum += w * (own ? cbs[i] : c.Cb);
                crSum += w * (own ? crs[i] : c.Cr);
                weightSum += w;
              }
              cr = RoundToChromaByte(crSum / weightSum);
              cb = RoundToChromaByte(cbSum / weightSum);
              // With the marker the mix depends on the pixel's own chroma too.
              const std::uint64_t x = (word ^ markerLanes) + fastrecord::Low;
              const bool marker = (x & fastrecord::High) != fastrecord::High;
              lastWord = marker ? 0 : word;
              lastD[0] = h.Distance0;
              lastD[1] = t.Distance[0];
              lastD[2] = d2;
              lastCb = cb;
              lastCr = cr;
            }
          }
          const int y = ys[i];
          const std::size_t row0 = std::size_t(y + 128) * 256;
          emit(i, TRgb{tables.R[row0 + std::size_t(cr + 128)], std::uint8_t(ExactGOf(y, cb, cr)),
                       tables.B[row0 + std::size_t(cb + 128)]});
        }
      }
    }
  });
}

TBitmap32 TColorization::ColorizeBitmap(const TBitmap32& marks) {
  const int rows = std::min(Height, marks.Height()), cols = std::min(Width, marks.Width());
  Run([&](int row0, int row1, auto&& seedOne) {
    // The last mark colour converted, since strokes repeat one colour.
    std::uint32_t lastMark = 0xFFFFFFFFu;
    TChroma lastChroma;
    for (int row = row0; row < std::min(row1, rows); ++row) {
      const TColor32* m = marks.ScanLine(row);
      for (int col = 0; col < cols; ++col) {
        const std::uint32_t rgb = m[col] & 0x00FFFFFFu;
        if (rgb == 0) continue;
        TChroma chroma;
        if (rgb == 0x010101u) {
          const std::size_t i = std::size_t(row) * std::size_t(Width) + std::size_t(col);
          chroma = {CrPlane.Data()[i], CbPlane.Data()[i]};
        } else if (rgb == 0xFFFFFFu) {
          chroma = SourceChromaMarker;
        } else {
          if (rgb != lastMark) {
            const TYCbCr c =
                QuickRgbToYCbCr(RedComponent(rgb), GreenComponent(rgb), BlueComponent(rgb));
            lastMark = rgb;
            lastChroma = {c.Cr, c.Cb};
          }
          chroma = lastChroma;
        }
        seedOne(row, col, chroma);
      }
    }
  });
  TBitmap32 result;
  result.SetSizeUnset(Width, Height);  // composing writes every pixel
  TColor32* out = result.Bits();
  ComposeResult([out](std::size_t i, TRgb c) { out[i] = Color32(c.R, c.G, c.B); });
  return result;
}

SmallInt3dArray TColorization::ColorizePlanes(const SmallInt3dArray& marks) {
  int rows = Height, cols = Width;
  for (const auto& p : marks) {
    rows = std::min(rows, p.Rows());
    cols = std::min(cols, p.Cols());
  }
  Run([&](int row0, int row1, auto&& seedOne) {
    for (int row = row0; row < std::min(row1, rows); ++row) {
      const std::int16_t* r = marks[0][row];
      const std::int16_t* g = marks[1][row];
      const std::int16_t* b = marks[2][row];
      for (int col = 0; col < cols; ++col) {
        TChroma chroma;
        if (r[col] == 0 && g[col] == 0 && b[col] == 0) continue;
        if (r[col] == 1 && g[col] == 1 && b[col] == 1) {
          const std::size_t i = std::size_t(row) * std::size_t(Width) + std::size_t(col);
          chroma = {CrPlane.Data()[i], CbPlane.Data()[i]};
        } else if (r[col] == 255 && g[col] == 255 && b[col] == 255) {
          chroma = SourceChromaMarker;
        } else {
          const TYCbCr c = QuickRgbToYCbCr(r[col], g[col], b[col]);
          chroma = {c.Cr, c.Cb};
        }
        seedOne(row, col, chroma);
      }
    }
  });
  const SmallInt2dArray::TUnset unset;  // composing writes every value
  SmallInt3dArray result{SmallInt2dArray(Height, Width, unset),
                         SmallInt2dArray(Height, Width, unset),
                         SmallInt2dArray(Height, Width, unset)};
  std::int16_t* r = result[0].Data();
  std::int16_t* g = result[1].Data();
  std::int16_t* b = result[2].Data();
  ComposeResult([=](std::size_t i, TRgb c) {
    r[i] = c.R;
    g[i] = c.G;
    b[i] = c.B;
  });
  return result;
}
