// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/Colorize.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "blockcache/BlockCache.h"
#include "engine/RunOnThreads.h"
#include "engine/SolverLibraries.h"
#include "engine/SpSolver.h"
#include "engine/TaskGraph.h"
#include "engine/TintavoApi.h"
#include "platform/Cores.h"
#include "platform/Limits.h"

namespace {

// A plain buffer of n elements. Zero-filled ones come from calloc, whose large blocks are
// fresh pages: the part a library never writes costs no memory. The buffers of one block
// solve come from the pages its thread keeps across blocks instead.
template <class T>
class TBuffer {
 public:
  static TBuffer Zeroed(std::size_t n) { return TBuffer(n, true, false); }
  static TBuffer Uninitialised(std::size_t n) { return TBuffer(n, false, false); }
  static TBuffer Kept(std::size_t n) { return TBuffer(n, false, true); }
  // Zeroed, but its first `written` values from the pages the block solves handed off
  // (blockcache::AllocateStitched) and unset: for a buffer whose values up to there are
  // written before they are read.
  static TBuffer Stitched(std::size_t n, std::size_t written) {
    TBuffer b;
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    b.p_ = static_cast<T*>(blockcache::AllocateStitched(std::max<std::size_t>(n, 1) * sizeof(T),
                                                        std::min(written, n) * sizeof(T)));
    if (!b.p_) return Zeroed(n);
    b.n_ = n;
    b.stitched_ = true;
    return b;
  }
  TBuffer(TBuffer&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)),
        n_(std::exchange(o.n_, 0)),
        kept_(o.kept_),
        stitched_(o.stitched_) {}
  TBuffer& operator=(TBuffer&&) = delete;
  ~TBuffer() { reset(); }
  T* get() const { return p_; }
  void reset() {
    if (kept_)
      blockcache::Free(p_);
    else if (stitched_)
      blockcache::FreeStitched(p_, std::max<std::size_t>(n_, 1) * sizeof(T));
    else
      std::free(p_);
    p_ = nullptr;
    n_ = 0;
  }

 private:
  TBuffer() = default;
  TBuffer(std::size_t n, bool zeroed, bool kept) : n_(n), kept_(kept) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    const std::size_t count = std::max<std::size_t>(n, 1);
    if (kept)
      p_ = static_cast<T*>(blockcache::Allocate(count * sizeof(T)));
    else
      p_ = static_cast<T*>(zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T)));
    if (!p_) throw std::bad_alloc();
  }
  T* p_ = nullptr;
  std::size_t n_ = 0;
  bool kept_ = false;
  bool stitched_ = false;
};

// Drops the pages of the large blocks (the planes of a run, about to be freed) on up to
// `threads` threads, each taking its share of every block. munmap frees a mapping's pages
// on one thread, under the lock on the whole address space (a 1.5 GB plane of a
// 24-megapixel run took some 80 ms on one core); madvise runs side by side under the
// shared lock, and leaves munmap only the empty mapping. Small blocks are left to free.
void DropPagesOnThreads(std::span<const std::pair<void*, std::size_t>> blocks, unsigned threads) {
  constexpr std::size_t kStripe = std::size_t(64) << 20;
  auto large = [](const std::pair<void*, std::size_t>& block) {
    return block.first && block.second > 2 * kStripe;
  };
  std::size_t total = 0;
  for (const auto& block : blocks) total += large(block) ? block.second : 0;
  if (total == 0) return;
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const unsigned team = unsigned(std::min<std::size_t>(std::max(threads, 1u), total / kStripe + 1));
  RunOnThreads(team, [&](unsigned k, unsigned size) {
    for (const auto& [p, bytes] : blocks) {
      if (!large({p, bytes})) continue;
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      const std::uintptr_t begin = (at + page - 1) / page * page;
      const std::uintptr_t end = (at + bytes) / page * page;
      if (end <= begin) continue;
      const std::size_t pages = (end - begin) / page;
      const std::uintptr_t a = begin + pages * k / size * page;
      const std::uintptr_t b = begin + pages * (k + 1) / size * page;
      if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
    }
  });
}

std::size_t PixelCount(const TBitmap32& b) {
  return std::size_t(b.Width()) * std::size_t(b.Height());
}

constexpr int kSweeps = 50;

}  // namespace

// ---- job record ----

TColorize::TColorize(TColorizeState& state)
    : ProgressPos(state.ProgressPos), ProgressMax(state.ProgressMax), Cancelled(state.Cancelled) {}

void TColorize::SetProgress(std::int32_t value) {
  ProgressPos.store(value, std::memory_order_relaxed);
  if (OnProgress) OnProgress(*this);
}

void TColorize::AddChildProgress(TColorize&) {
  ProgressPos.fetch_add(6, std::memory_order_relaxed);
}

std::int32_t TColorize::ProgressMaximum() const {
  if (BlockSize < 1)
    throw EColorizeError("The block size must be at least 1, not " + std::to_string(BlockSize));
  if (!Source) return 101;
  const double w = std::ceil(Source->Width() / 2.0), h = std::ceil(Source->Height() / 2.0);
  const double c = std::ceil(std::sqrt(w * h / BlockSize));
  return std::int32_t(6 * c * c + 101);
}

bool TColorize::StopRequested() const {
  for (const TColorize* job = this; job; job = job->Parent)
    if (job->Cancelled.load(std::memory_order_relaxed)) return true;
  return false;
}

void TColorize::CheckInputs() const {
  if (BlockSize < 1)
    throw EColorizeError("The block size must be at least 1, not " + std::to_string(BlockSize));
  CheckColorizeInputs(Source, Marks);
}

unsigned TColorize::ThreadCount() const {
  if (Threads) return Threads;
  return UsableCores();
}

TBitmap32 HalfSize(const TBitmap32& picture, const std::string& resamplerName) {
  const TResampler resampler = ResamplerByName(resamplerName);
  const int w = (picture.Width() + 1) / 2, h = (picture.Height() + 1) / 2;
  const std::int64_t n = std::int64_t(w) * h;
  const unsigned threads =
      unsigned(std::min<std::int64_t>({std::int64_t(UsableCores()), h, n / 262144 + 1}));
  if (threads <= 1) return StretchBitmap(picture, w, h, resampler);
  // Bands of rows, each drawn as its part of the whole output rectangle: every output pixel
  // gets the taps and the arithmetic it gets in one piece.
  TBitmap32 out;
  out.SetSizeUnset(w, h);
  RunOnThreads(threads, [&](unsigned k, unsigned team) {
    const int y0 = int(std::int64_t(h) * k / team), y1 = int(std::int64_t(h) * (k + 1) / team);
    if (y1 <= y0) return;
    TBitmap32 band;
    band.SetSizeUnset(w, y1 - y0);
    StretchDraw(picture, picture.BoundsRect(), band, TRect{0, -y0, w, h - y0}, resampler,
                TDrawMode::dmOpaque, {});
    std::memcpy(out.ScanLine(y0), band.Bits(), band.PixelCount() * sizeof(TColor32));
  });
  return out;
}

void UpsampleNearest(int fw, int fh, int tw, int th, const double* from, double* to) {
  if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return;
  const double rx = double(fw) / tw, ry = double(fh) / th;
  std::vector<int> col(std::size_t(tw), 0);
  for (int c = 0; c < tw; ++c) col[c] = std::min(fw - 1, int(std::floor(rx * c)));
  auto rows = [&](int r0, int r1) {
    for (int r = r0; r < r1; ++r) {
      const int fr = std::min(fh - 1, int(std::floor(ry * r)));
      const double* src = from + std::size_t(fr) * std::size_t(fw);
      double* dst = to + std::size_t(r) * std::size_t(tw);
      for (int c = 0; c < tw; ++c) dst[c] = src[col[c]];
    }
  };
  // Large planes are fresh memory: writing them on several threads also spreads the cost of
  // the first touch of their pages.
  const std::int64_t n = std::int64_t(tw) * th;
  const unsigned threads =
      unsigned(std::min<std::int64_t>({std::int64_t(UsableCores()), th, n / 262144 + 1}));
  RunOnThreads(threads, [&](unsigned k, unsigned team) {
    rows(int(std::int64_t(th) * k / team), int(std::int64_t(th) * (k + 1) / team));
  });
}

namespace {

// doublecopy of n doubles in stripes on up to `threads` threads: one core copies a
// full-size plane at well below the memory's speed.
void CopyOnThreads(const double* from, double* to, std::size_t n, unsigned threads) {
  constexpr std::size_t kStripe = std::size_t(1) << 20;  // doubles
  const unsigned team = unsigned(std::min<std::size_t>(std::max(threads, 1u), n / kStripe + 1));
  RunOnThreads(team, [&](unsigned k, unsigned team) {
    const std::size_t a = n * k / team, b = n * (k + 1) / team;
    doublecopy(from + a, to + a, std::int64_t(8 * (b - a)));
  });
}

// Bytes a full-size pixel takes in the stage after the block solves: its three planes, the
// two chroma planes refined and the half of the weights the sweeps touch.
constexpr double kFullStageBytesPerPixel = 72;

double MemoryBudget();

// Before a large allocation: waits while the system has no room for `bytes` (other runs
// may be finishing), then gives up with std::bad_alloc rather than be killed for it. When
// this run's share does not cover them, the gate is taken first and returned, to be held
// until the memory is written: runs short of memory then take theirs one after another.
std::unique_ptr<TMemoryGate> WaitForMemory(double bytes) {
  std::unique_ptr<TMemoryGate> gate;
  if (MemoryBudget() >= bytes) return gate;
  gate = std::make_unique<TMemoryGate>();
  for (int waited = 0; MemoryLeft() < bytes; waited += 50) {
    if (waited >= TTaskGraph::kRoomWaitMs) throw std::bad_alloc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return gate;
}

}  // namespace

// ---- the run ----

void TColorize::Run() {
  Result.reset();
  CheckInputs();
  try {
    LoadSolverLibraries();  // here, before any thread of the run starts
    // The library's conversions on this thread use the run's threads, not one per core.
    setthreadcount(std::int32_t(std::min(ThreadCount(), kMaxThreadCount)));
    RunLevels();
  } catch (const std::bad_alloc&) {
    Result.reset();
    throw EColorizeError(
        OutOfMemoryText(Source->Width(), Source->Height(), TColorizeMethod::Slow, BlockSize));
  } catch (...) {
    Result.reset();
    throw;
  }
}

void TColorize::RunLevels() {
  ProgressPos.store(0, std::memory_order_relaxed);
  ProgressMax.store(ProgressMaximum(), std::memory_order_relaxed);
  const int W = Source->Width(), H = Source->Height();
  const std::size_t n = PixelCount(*Source);
  if (n == 0) {
    Result = std::make_unique<TBitmap32>(W, H);
    return;
  }

  // Coarse solve on the half-size problem. The pages its block threads keep wait for the
  // full-size buffers below, which take them over instead of faulting in fresh ones.
  struct THandOff {
    THandOff() { blockcache::OpenHandOff(); }
    ~THandOff() { Close(); }
    void Close() {
      if (open) blockcache::CloseHandOff();
      open = false;
    }
    bool open = true;
  } handOff;
  TColorize child;
  {
    const TBitmap32 halfSource = HalfSize(*Source, "TLinearResampler");
    const TBitmap32 halfMarks = HalfSize(*Marks, "TNearestResampler");
    child.Source = &halfSource;
    child.Marks = &halfMarks;
    child.BlockSize = BlockSize;
    child.Weights = Weights;
    child.Threads = Threads;
    child.FactoriseAhead = FactoriseAhead;
    child.Parent = this;
    child.OnProgress = [this](TColorize& c) { AddChildProgress(c); };
    child.Solve();
    child.Source = child.Marks = nullptr;
  }
  const int w = child.Result->Width(), h = child.Result->Height();
  const std::size_t m = PixelCount(*child.Result);
  auto coarse = TBuffer<double>::Zeroed(3 * m);
  bmp2yiq(child.Result->Bits(), coarse.get(), w, h);
  child.Result.reset();

  // Full-size planes and the sweeps' weights.
  std::unique_ptr<TMemoryGate> gate = WaitForMemory(kFullStageBytesPerPixel * double(n));
  auto planes = TBuffer<double>::Stitched(3 * n, 3 * n);  // bmps2yiq writes every value
  bmps2yiq(Source->Bits(), Marks->Bits(), planes.get(), W, H);
  // 64 bytes a pixel; buildmatrixs writes, and the sweeps read, the first 32 of them.
  auto weights = TBuffer<float>::Stitched(16 * n, 8 * n);
  buildmatrixs(Source->Bits(), Marks->Bits(), planes.get(), weights.get(), W, H, Weights);

  // I and Q start from the enlarged coarse chroma and are refined together: one pass over
  // the weights serves both planes, and each plane gets exactly the sweeps it would get
  // alone, I before Q (a cancel is mended below). They lie as the planes' I and Q do, to be
  // copied over those in one piece at the end.
  auto chroma = TBuffer<double>::Stitched(2 * n, 2 * n);  // both planes enlarged in full
  handOff.Close();
  double* const xi = chroma.get();
  double* const xq = chroma.get() + n;
  UpsampleNearest(w, h, W, H, coarse.get() + m, xi);
  UpsampleNearest(w, h, W, H, coarse.get() + 2 * m, xq);
  // The coarse Q chroma stays for a cancel: Q then restarts from it (below).
  auto coarseQ = TBuffer<double>::Uninitialised(m);
  std::memcpy(coarseQ.get(), coarse.get() + 2 * m, m * sizeof(double));
  coarse.reset();
  gate.reset();  // the stage's memory is written: the group's use shows it
  const double* b[2] = {planes.get() + n, planes.get() + 2 * n};
  double* x[2] = {xi, xq};
  const std::int32_t before = ProgressPos.load(std::memory_order_relaxed);
  const int sweeps = RefineTwo(W, H, weights.get(), b, x);
  if (sweeps < kSweeps) {
    // Cancelled while I was being refined: I keeps its sweeps, and Q gets the single sweep
    // that follows a cancelled I refinement, from the enlarged coarse chroma again, so that
    // the picture and the count are those of I refined before Q.
    ProgressPos.store(before + sweeps, std::memory_order_relaxed);
    UpsampleNearest(w, h, W, H, coarseQ.get(), xq);
    Refine(W, H, weights.get(), b[1], xq);
  }
  coarseQ.reset();
  const unsigned threads = ThreadCount();
  // The right-hand sides are done with: the refined chroma takes their place beside Y. Two
  // planes copied into pages already there cost less than one copied into fresh pages of a
  // third buffer, which the faults and the release of its Y plane made slower.
  CopyOnThreads(chroma.get(), planes.get() + n, 2 * n, threads);

  // Every pixel is written by yiq2bmp, on several threads: no zero fill on this one first.
  auto result = std::make_unique<TBitmap32>();
  result->SetSizeUnset(W, H);
  yiq2bmp(result->Bits(), planes.get(), W, H);
  {
    // Their pages dropped by one team: one start of the threads, not three.
    const std::pair<void*, std::size_t> blocks[] = {{weights.get(), 16 * n * sizeof(float)},
                                                    {chroma.get(), 2 * n * sizeof(double)},
                                                    {planes.get(), 3 * n * sizeof(double)}};
    DropPagesOnThreads(blocks, threads);
    weights.reset();
    chroma.reset();
    planes.reset();
  }
  Result = std::move(result);
}

namespace {

// Bytes one direct solve of `pixels` pixels may hold at its peak: the buffers of SolveDirect
// and the LU factors, whose fill on a 3 × 3 stencil grows like n log n (measured: 120 MB for
// 84000 pixels, 1.3 GB for 750000).
double DirectSolveBytes(double pixels) {
  return pixels * (176.0 + 80.0 * std::log2(std::max(pixels, 2.0)));
}

double PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 8.0 * (1 << 30);
  return double(pages) * double(size);
}

// Memory this run may still take: what the system lets the process take (its control
// group's limit less what the group uses, the machine's available memory, the address
// space), shared evenly with the other runs of this program in the same group, which plan
// the same way. The block solves ask before each block; the reading (a dozen small files,
// and a readlink per process of the group for the count) is kept for a moment.
double MemoryBudget() {
  using Clock = std::chrono::steady_clock;
  static std::mutex lock;
  static Clock::time_point leftAt, runsAt;
  static double left = 0;
  static unsigned runs = 1;
  std::lock_guard<std::mutex> guard(lock);
  const Clock::time_point now = Clock::now();
  if (leftAt == Clock::time_point() || now - leftAt > std::chrono::milliseconds(5)) {
    left = MemoryLeft();
    leftAt = now;
  }
  if (runsAt == Clock::time_point() || now - runsAt > std::chrono::seconds(1)) {
    runs = RunsInCgroup();
    runsAt = now;
  }
  return left / runs;
}

// Bytes a pixel of the picture a pyramid solves (the half-size one of a run) its blocks in
// flight may take at once, factors made ahead included: more gains little speed on small
// and middle pictures, whose levels have few blocks, and would make their peak several
// times that of the rest of the run.
constexpr double kBlockBytesPerPixel = 1000;

// Address space each solving thread takes besides its solve: the BLAS's work buffer (128 MB,
// which OpenBLAS retries to map for ever when the space is not there), a malloc arena and a
// stack.
constexpr double kSolverThreadReserve = double(208 << 20);

}  // namespace

void TColorize::Solve() {
  ProgressPos.store(0, std::memory_order_relaxed);
  ProgressMax.store(0, std::memory_order_relaxed);
  Result.reset();
  if (!Parent) CheckInputs();
  try {
    LoadSolverLibraries();
    const std::size_t n = PixelCount(*Source);
    if (std::int64_t(n) <= std::int64_t(BlockSize)) {
      // A block size far above the default can ask for a factorisation larger than the
      // machine: refuse it before the system starts swapping or the process is killed
      // (factors made ahead were checked when they were made).
      if (Factors) {
        SolveDirect();
        return;
      }
      if (DirectSolveBytes(double(n)) > PhysicalMemory())
        throw EColorizeError("Not enough memory to solve " + std::to_string(n) +
                             " pixels in one piece: the block size " + std::to_string(BlockSize) +
                             " is too large for this picture");
      // Under an address-space limit the solver's own buffers must fit too: a BLAS that
      // cannot map its buffer never returns.
      if (DirectSolveBytes(double(n)) + kSolverThreadReserve > AddressSpaceLeft())
        throw std::bad_alloc();
      SolveDirect();
    } else {
      SolveBlocks();
    }
  } catch (...) {
    Result.reset();  // nothing half-made reaches the caller
    throw;
  }
}

void TColorize::SolveDirect() {
  const int W = Source->Width(), H = Source->Height();
  const std::size_t n = PixelCount(*Source);
  if (n == 0) {
    Result = std::make_unique<TBitmap32>(W, H);
    return;
  }
  if (n > std::size_t(std::numeric_limits<std::int32_t>::max()) / 9)
    throw EColorizeError("The picture is too large to be solved in one piece");
  auto planes = TBuffer<double>::Kept(3 * n);
  bmps2yiq(Source->Bits(), Marks->Bits(), planes.get(), W, H);
  // The triplets only when no factors were made ahead for this matrix.
  const std::size_t entries = Factors ? 0 : 9 * n;
  auto rows = TBuffer<std::int32_t>::Kept(entries);
  auto cols = TBuffer<std::int32_t>::Kept(entries);
  auto vals = TBuffer<double>::Kept(entries);
  const std::int32_t count = Factors
                                 ? 0
                                 : buildtriplets(Source->Bits(), Marks->Bits(), planes.get(),
                                                 rows.get(), cols.get(), vals.get(), W, H, Weights);
  auto x = TBuffer<double>::Kept(n);
  for (int plane = 1; plane <= 2; ++plane) {  // I, then Q on the same factorisation
    double* b = planes.get() + plane * n;
    if (Factors)
      Factors->Solve(b, x.get());
    else
      SolveTriplet(std::int32_t(n), count, rows.get(), cols.get(), vals.get(), b, x.get(),
                   plane - 1);
    doublecopy(x.get(), b, std::int64_t(8 * n));
  }
  rows.reset();
  cols.reset();
  vals.reset();
  x.reset();
  auto result = std::make_unique<TBitmap32>(W, H);
  yiq2bmp(result->Bits(), planes.get(), W, H);
  Result = std::move(result);
}

std::vector<int> BlockBounds(int size, int a) {
  std::vector<int> b(std::size_t(std::max(a, 0)) + 1, 0);
  for (int i = 0; i < a; ++i) b[i + 1] = i == a - 1 ? size : b[i] + size / a;
  return b;
}

std::vector<std::uint8_t> MarkedAfterSeeding(const TBitmap32& marks, int i, int j, int a, int x0,
                                             int y0, int x1, int y1) {
  std::vector<std::uint8_t> marked(PixelCount(marks));
  const TColor32* m = marks.Bits();
  for (std::size_t k = 0; k < marked.size(); ++k) marked[k] = m[k] != 0;
  const std::size_t w = std::size_t(marks.Width());
  ForEachSeed(i, j, a, x0, y0, x1, y1,
              [&](int bx, int by, int, int) { marked[std::size_t(by) * w + std::size_t(bx)] = 1; });
  return marked;
}

bool SameMarked(const TBitmap32& marks, const std::vector<std::uint8_t>& marked) {
  if (marked.size() != PixelCount(marks)) return false;
  const TColor32* m = marks.Bits();
  for (std::size_t k = 0; k < marked.size(); ++k)
    if ((m[k] != 0) != (marked[k] != 0)) return false;
  return true;
}

void SeedBlockMarks(const TBitmap32& C, TBitmap32& marks, int i, int j, int a, int x0, int y0,
                    int x1, int y1) {
  ForEachSeed(i, j, a, x0, y0, x1, y1, [&](int bx, int by, int cx, int cy) {
    if (marks.Pixel(bx, by) == 0) marks.SetPixel(bx, by, C.Pixel(cx, cy));
  });
}

namespace {

// One level of the block pyramid: this job's picture at level 0, each further level the
// half size of the one before, down to the first that is solved in one piece.
struct TPyramidLevel {
  const TBitmap32* Source = nullptr;
  const TBitmap32* Marks = nullptr;
  TBitmap32 OwnSource, OwnMarks;  // the half-size copies of levels below 0
  int W = 0, H = 0;
  int A = 0;  // blocks per side; 0 for the level solved directly
  std::vector<int> Xs, Ys;
  std::unique_ptr<TBitmap32> Result;
  std::int64_t FirstTask = 0;  // its tasks are FirstTask .. FirstTask + Tasks() − 1
  std::int64_t Resolved = 0;   // tasks solved or left out
  std::int64_t Tasks() const { return A ? std::int64_t(A) * A : 1; }
};

// A task of the pyramid: one block, or the direct solve of the last level.
struct TPyramidTask {
  int Level = 0;
  int I = 0, J = 0;
  bool Solved = false;  // false when a cancel left it out
};

// A block's matrix depends on its pixels and on which of them are marked, not on the marks'
// colours; the seeds only add marks, where the coarse pixel is not transparent black (it
// is not once its block was solved). So the factors of a block can be made before the
// coarse level is solved, for the marks it will have, and are used only if it has exactly
// those.
struct TAhead {
  TFactors Factors;
  std::vector<std::uint8_t> Marked;  // per pixel: marked when the factors were made
};

}  // namespace

// The pyramid of one SolveBlocks as a task graph: which blocks there are, what each one's
// seeds read of the level below, what each costs; the graph runs them.
class TColorize::TPyramid {
 public:
  explicit TPyramid(TColorize& job) : job_(job), factoriseAhead_(job.FactoriseAhead) {}
  void Solve();

 private:
  void MakeLevels();
  void MakeTasks();
  void LinkSeeds(TTaskGraph& graph) const;
  TBitmap32& LevelResult(int l) { return l == 0 ? *job_.Result : *levels_[std::size_t(l)]->Result; }
  void CutBlock(const TPyramidLevel& L, int x0, int y0, int bw, int bh, TBitmap32& src,
                TBitmap32& marks) const;
  void Factorise(std::int64_t t);
  void SolveBlock(std::int64_t t);
  void Run(std::int64_t t);
  void Ended(std::int64_t t);
  void FreeUnusedFactors();

  TColorize& job_;
  const bool factoriseAhead_;  // read once: the graph depends on it
  std::vector<std::unique_ptr<TPyramidLevel>> levels_;
  std::vector<TPyramidTask> tasks_;
  std::vector<TAhead> ahead_;
};

// The levels the nested coarse solves would make, each one's pictures halved from the one
// above as those solves halve them.
void TColorize::TPyramid::MakeLevels() {
  auto top = std::make_unique<TPyramidLevel>();
  top->Source = job_.Source;
  top->Marks = job_.Marks;
  levels_.push_back(std::move(top));
  for (;;) {
    TPyramidLevel& L = *levels_.back();
    L.W = L.Source->Width();
    L.H = L.Source->Height();
    const std::size_t pixels = PixelCount(*L.Source);
    if (levels_.size() > 1 && std::int64_t(pixels) <= std::int64_t(job_.BlockSize)) break;
    L.A = int(std::ceil(std::sqrt(double(pixels) / job_.BlockSize)));
    L.Xs = BlockBounds(L.W, L.A);
    L.Ys = BlockBounds(L.H, L.A);
    auto next = std::make_unique<TPyramidLevel>();
    next->OwnSource = HalfSize(*L.Source, "TLinearResampler");
    next->OwnMarks = HalfSize(*L.Marks, "TNearestResampler");
    next->Source = &next->OwnSource;
    next->Marks = &next->OwnMarks;
    levels_.push_back(std::move(next));
  }
}

void TColorize::TPyramid::MakeTasks() {
  for (int l = 0; l < int(levels_.size()); ++l) {
    TPyramidLevel& L = *levels_[std::size_t(l)];
    L.FirstTask = std::int64_t(tasks_.size());
    if (!L.A) {
      tasks_.push_back(TPyramidTask{l, 0, 0});
      continue;
    }
    for (int i = 0; i < L.A; ++i)
      for (int j = 0; j < L.A; ++j) tasks_.push_back(TPyramidTask{l, i, j});
  }
  ahead_.resize(tasks_.size());
}

// Each block waits for the tasks of the level below whose pixels its seeds read.
void TColorize::TPyramid::LinkSeeds(TTaskGraph& graph) const {
  for (std::size_t l = 0; l + 1 < levels_.size(); ++l) {
    const TPyramidLevel& L = *levels_[l];
    const TPyramidLevel& C = *levels_[l + 1];
    for (int i = 0; i < L.A; ++i)
      for (int j = 0; j < L.A; ++j) {
        const std::int64_t t = L.FirstTask + std::int64_t(i) * L.A + j;
        if (!C.A) {
          graph.DependsOn(t, C.FirstTask);
          continue;
        }
        // Seeds read columns [x0 div 2, x1 div 2) and rows [y0 div 2, y1 div 2) of the
        // coarse picture (the left and top edges at least their first one).
        const int cx0 = std::min(L.Xs[i] / 2, C.W - 1), cy0 = std::min(L.Ys[j] / 2, C.H - 1);
        const int cx1 = std::max(cx0 + 1, L.Xs[i + 1] / 2),
                  cy1 = std::max(cy0 + 1, L.Ys[j + 1] / 2);
        for (int ci = 0; ci < C.A; ++ci) {
          if (C.Xs[ci] >= cx1 || C.Xs[ci + 1] <= cx0) continue;
          for (int cj = 0; cj < C.A; ++cj)
            if (C.Ys[cj] < cy1 && C.Ys[cj + 1] > cy0)
              graph.DependsOn(t, C.FirstTask + std::int64_t(ci) * C.A + cj);
        }
      }
  }
}

// A block's own pictures, cut from its level's.
void TColorize::TPyramid::CutBlock(const TPyramidLevel& L, int x0, int y0, int bw, int bh,
                                   TBitmap32& src, TBitmap32& marks) const {
  src.SetSizeUnset(bw, bh);
  marks.SetSizeUnset(bw, bh);
  for (int y = 0; y < bh; ++y) {
    std::memcpy(src.ScanLine(y), L.Source->ScanLine(y0 + y) + x0, sizeof(TColor32) * bw);
    std::memcpy(marks.ScanLine(y), L.Marks->ScanLine(y0 + y) + x0, sizeof(TColor32) * bw);
  }
}

// The factors of a block for the marks it will have once seeded; none when a cancel came,
// the block is empty or splits again, or its solve would refuse it.
void TColorize::TPyramid::Factorise(std::int64_t t) {
  if (job_.StopRequested()) return;
  const TPyramidTask& task = tasks_[std::size_t(t)];
  const TPyramidLevel& L = *levels_[std::size_t(task.Level)];
  const int i = task.I, j = task.J;
  const int x0 = L.Xs[i], x1 = L.Xs[i + 1], y0 = L.Ys[j], y1 = L.Ys[j + 1];
  const int bw = x1 - x0, bh = y1 - y0;
  const std::size_t n = std::size_t(std::max(bw, 0)) * std::size_t(std::max(bh, 0));
  if (n == 0 || std::int64_t(n) > std::int64_t(job_.BlockSize) ||
      n > std::size_t(std::numeric_limits<std::int32_t>::max()) / 9 ||
      DirectSolveBytes(double(n)) > PhysicalMemory() ||
      DirectSolveBytes(double(n)) + kSolverThreadReserve > AddressSpaceLeft())
    return;
  try {
    TAhead made;
    TBitmap32 src, marks;
    CutBlock(L, x0, y0, bw, bh, src, marks);
    made.Marked = MarkedAfterSeeding(marks, i, j, L.A, x0, y0, x1, y1);
    TColor32* m = marks.Bits();
    for (std::size_t k = 0; k < n; ++k)
      if (made.Marked[k] && m[k] == 0) m[k] = 0xFF000000u;  // a seed: any colour will do
    auto planes = TBuffer<double>::Kept(3 * n);
    bmps2yiq(src.Bits(), marks.Bits(), planes.get(), bw, bh);
    auto rows = TBuffer<std::int32_t>::Kept(9 * n);
    auto cols = TBuffer<std::int32_t>::Kept(9 * n);
    auto vals = TBuffer<double>::Kept(9 * n);
    const std::int32_t count = buildtriplets(src.Bits(), marks.Bits(), planes.get(), rows.get(),
                                             cols.get(), vals.get(), bw, bh, job_.Weights);
    made.Factors = TFactors(std::int32_t(n), count, rows.get(), cols.get(), vals.get());
    if (made.Factors) ahead_[std::size_t(t)] = std::move(made);
  } catch (...) {
    // Not made: the block is solved the usual way, which reports what failed.
  }
}

// One block: its pictures, the seeds from the level below where it has no mark, its own
// solve (on the factors made ahead when they fit), its result put in place (blocks never
// overlap). The last level is one direct solve.
void TColorize::TPyramid::SolveBlock(std::int64_t t) {
  const TPyramidTask& task = tasks_[std::size_t(t)];
  const TPyramidLevel& L = *levels_[std::size_t(task.Level)];
  if (!L.A) {
    TColorize direct;
    direct.Source = L.Source;
    direct.Marks = L.Marks;
    direct.BlockSize = job_.BlockSize;
    direct.Weights = job_.Weights;
    direct.Threads = 1;
    direct.Parent = &job_;
    direct.Solve();
    levels_[std::size_t(task.Level)]->Result = std::move(direct.Result);
    return;
  }
  const int i = task.I, j = task.J;
  const int x0 = L.Xs[i], x1 = L.Xs[i + 1], y0 = L.Ys[j], y1 = L.Ys[j + 1];
  const int bw = x1 - x0, bh = y1 - y0;
  if (bw <= 0 || bh <= 0) return;
  TBitmap32 src, marks;
  CutBlock(L, x0, y0, bw, bh, src, marks);
  SeedBlockMarks(LevelResult(task.Level + 1), marks, i, j, L.A, x0, y0, x1, y1);
  TColorize block;
  block.Source = &src;
  block.Marks = &marks;
  block.BlockSize = job_.BlockSize;
  block.Weights = job_.Weights;
  block.Threads = 1;  // an oversized last block splits again, on this thread
  block.FactoriseAhead = factoriseAhead_;
  block.Parent = &job_;
  TAhead& made = ahead_[std::size_t(t)];
  if (made.Factors) {
    if (SameMarked(marks, made.Marked)) {
      block.Factors = &made.Factors;
      job_.BlocksOnFactorsAhead.fetch_add(1, std::memory_order_relaxed);
    } else {
      made = TAhead();  // not held while the block factorises its own matrix
    }
  }
  block.Solve();
  TBitmap32& out = LevelResult(task.Level);
  for (int y = 0; y < bh; ++y)
    std::memcpy(out.ScanLine(y0 + y) + x0, block.Result->ScanLine(y), sizeof(TColor32) * bw);
}

// Each level looks at the cancel flag before each of its blocks but the first, as its own
// loop would; a block left out stays transparent black and counts as resolved for the blocks
// above it.
void TColorize::TPyramid::Run(std::int64_t t) {
  TPyramidTask& task = tasks_[std::size_t(t)];
  task.Solved = t == levels_[std::size_t(task.Level)]->FirstTask || !job_.StopRequested();
  if (task.Solved) SolveBlock(t);
  const TAhead used = std::move(ahead_[std::size_t(t)]);  // freed here, off the graph's lock
}

// Under the graph's lock: the progress, and the pictures no task needs any more.
void TColorize::TPyramid::Ended(std::int64_t t) {
  const TPyramidTask& task = tasks_[std::size_t(t)];
  TPyramidLevel& L = *levels_[std::size_t(task.Level)];
  auto progress = [&] { job_.SetProgress(job_.ProgressPos.load(std::memory_order_relaxed) + 1); };
  if (task.Level == 0 && task.Solved) progress();
  if (++L.Resolved < L.Tasks()) return;
  // The level is complete: the level above has its coarse solution.
  if (task.Level == 1) progress();
  // The pictures of a finished level are no longer needed, its result once the level above
  // is complete too. Either may finish first: a block whose seeds read none of a coarse
  // level's late blocks need not wait for them.
  if (task.Level > 0) {
    L.OwnSource = TBitmap32();
    L.OwnMarks = TBitmap32();
  }
  auto complete = [&](int l) {
    const TPyramidLevel& level = *levels_[std::size_t(l)];
    return level.Resolved == level.Tasks();
  };
  const int depth = int(levels_.size());
  for (int l = std::max(task.Level, 1); l <= task.Level + 1 && l < depth; ++l)
    if (complete(l) && complete(l - 1)) levels_[std::size_t(l)]->Result.reset();
}

// Factors a failed or cancelled run left unused: freed on a thread of their own, whose
// cache of their pages ends with it (on this thread the pages would stay with its cache).
void TColorize::TPyramid::FreeUnusedFactors() {
  if (std::none_of(ahead_.begin(), ahead_.end(), [](const TAhead& a) { return bool(a.Factors); }))
    return;
  try {
    std::thread([&] { ahead_.clear(); }).join();
  } catch (...) {
    ahead_.clear();
  }
}

// Every task starts as soon as the coarse pixels under it are there and its factors were
// made, the deepest levels first (they hold the others up), each level's blocks in the
// loop's order (columns outer, rows inner). The factorisations run in that same order on
// the threads no block can use yet.
void TColorize::TPyramid::Solve() {
  MakeLevels();
  MakeTasks();
  for (auto& level : levels_)
    if (level->A) level->Result = std::make_unique<TBitmap32>(level->W, level->H);
  job_.Result = std::move(levels_[0]->Result);
  levels_[0]->Result.reset();

  const std::int64_t total = std::int64_t(tasks_.size());
  double perBlock = 0;
  for (const auto& level : levels_)
    perBlock = std::max(
        perBlock, DirectSolveBytes(double(PixelCount(*level->Source)) / double(level->Tasks())));
  // Blocks in flight (solved, or factorised ahead) the memory allows: within the system's
  // room, and within kBlockBytesPerPixel of this picture (one at least).
  const double allowance =
      std::min(MemoryBudget(),
               std::max(perBlock, kBlockBytesPerPixel * double(PixelCount(*levels_[0]->Source))));
  const std::int64_t byMemory =
      std::max<std::int64_t>(1, std::int64_t(std::min(1e9, allowance / perBlock)));
  // Under an address-space limit the pages kept across blocks (by the engine's and by the
  // solver's copy of blockcache, each bounded for all threads together) come off first.
  const double space = AddressSpaceLeft() - 2.0 * double(blockcache::MostKeptBytes());
  const std::int64_t bySpace = std::max<std::int64_t>(
      1, std::int64_t(std::min(1e9, space / (perBlock + kSolverThreadReserve))));
  const unsigned threads = unsigned(
      std::min<std::int64_t>({std::int64_t(job_.ThreadCount()), total, byMemory, bySpace}));
  // Factors made and not yet used, or being made, at most: a few more than the threads,
  // so that the cores stay busy while some wait for their coarse pixels, as the memory
  // allows. Each holds a block's worth of the budget; the half spares the sum its rounding.
  const std::int64_t maxHeld = std::max<std::int64_t>(
      threads, std::min<std::int64_t>({threads + threads / 2, byMemory, bySpace}));

  TTaskGraph graph(total);
  LinkSeeds(graph);
  for (std::int64_t t = 0; t < total; ++t) {
    graph.RunNeeds(t, perBlock);
    if (factoriseAhead_ && levels_[std::size_t(tasks_[std::size_t(t)].Level)]->A)
      graph.NeedsPreparation(t, perBlock);
  }
  TTaskGraph::TWork work;
  work.Before = [&](std::int64_t x, std::int64_t y) {
    const int lx = tasks_[std::size_t(x)].Level, ly = tasks_[std::size_t(y)].Level;
    return lx != ly ? lx > ly : x < y;
  };
  // The blocks already keep every thread busy: the library's conversions within a block run
  // on the block's own thread.
  work.Prepare = [&](std::int64_t t) {
    setthreadcount(1);
    Factorise(t);
  };
  work.Run = [&](std::int64_t t) {
    setthreadcount(1);
    Run(t);
  };
  work.Ended = [&](std::int64_t t) { Ended(t); };
  work.Room = [] { return MemoryBudget(); };
  work.Free = [] { return MemoryLeft(); };
  work.Gate = [] { return std::shared_ptr<void>(std::make_shared<TMemoryGate>()); };
  std::exception_ptr error;
  try {
    graph.Run(work, threads, (double(maxHeld) + 0.5) * perBlock);
  } catch (...) {
    error = std::current_exception();
  }
  levels_.clear();
  FreeUnusedFactors();
#if defined(__GLIBC__)
  // The block solves freed their memory in the arenas of their threads; hand it back before
  // the full-size stage allocates its planes.
  if (threads > 1) malloc_trim(0);
#endif
  if (error) {
    job_.Result.reset();
    std::rethrow_exception(error);
  }
}

void TColorize::SolveBlocks() {
  TrimArenaTopsOnFree();
  const int W = Source->Width(), H = Source->Height();
  const std::size_t n = PixelCount(*Source);
  const int a = int(std::ceil(std::sqrt(double(n) / BlockSize)));
  ProgressMax.store(std::int32_t(std::int64_t(a) * a + 1), std::memory_order_relaxed);
  if (n == 0) {
    Result = std::make_unique<TBitmap32>(W, H);
    return;
  }
  TPyramid(*this).Solve();
}

// ---- refinement sweeps ----

namespace {

// Columns a sweep does between two looks at the sweep before it: few enough looks, and a
// lag short enough to keep the rows of all sweeps under way in the cache.
constexpr int kChunk = 1024;

// Consecutive sweeps one thread does together, row after row.
constexpr int kSweepsPerThread = 2;

// The sweeps of group g, [first, first + count), when T threads take the groups in turn:
// groups of kSweepsPerThread while whole rounds of T groups fit, then a last round of
// groups of two and of one, so that no thread does more sweeps than kSweeps / T rounded
// up (on 8 threads, groups of two throughout gave one thread 8 sweeps where 7 will do).
std::pair<int, int> SweepGroup(int g, int T) {
  static_assert(kSweepsPerThread == 2, "the last round is made of groups of two and of one");
  const int full = kSweeps / (2 * T) * T;  // groups in whole rounds
  if (g < full) return {2 * g, 2};
  const int i = g - full, left = kSweeps - 2 * full;
  const int twos = std::max(0, left - T), ones = std::min(T, left) - twos;
  if (i < twos) return {2 * full + 2 * i, 2};
  if (i < twos + ones) return {2 * full + twos + i, 1};
  return {kSweeps, 0};
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The seven neighbour terms of a sweep that are known before the row starts (all but the
// west one): NW, N, NE from the row above (this sweep's values), E from this row and SW, S,
// SE from the row below (the previous sweep's values), summed in this fixed order.
inline double Known(const float* w, double nw, double n, double ne, double e, double sw, double s,
                    double se) {
  return ((double(w[0]) * nw + double(w[1]) * n) + (double(w[2]) * ne + double(w[4]) * e)) +
         ((double(w[5]) * sw + double(w[6]) * s) + double(w[7]) * se);
}

// Weights (32 bytes a pixel, the largest stream) are asked for this many pixels ahead: the
// hardware's prefetch alone left the sweeps waiting on them (12 MP, 8 threads: 0.39 s
// instead of 0.5 s; 16 or 32 pixels ahead gained less, 256 no more).
constexpr int kPrefetchPixels = 128;

#if defined(__SSE2__)
// The interior columns [c, end) of a chunk for two planes at once, a plane in each lane:
// every lane does the scalar loop's operations in its order (no fused multiply-add), so
// the values are the same, with half the instructions.
inline void SweepInterior2(int c, int end, const float* wr, const double* const* up,
                           const double* const* dn, const double* const* b, double* const* cur,
                           double* prev) {
  auto pair = [](const double* p0, const double* p1, int at) {
    return _mm_loadh_pd(_mm_load_sd(p0 + at), p1 + at);
  };
  __m128d ul = pair(up[0], up[1], c - 1), um = pair(up[0], up[1], c);
  __m128d dl = pair(dn[0], dn[1], c - 1), dm = pair(dn[0], dn[1], c);
  __m128d cm = pair(cur[0], cur[1], c);
  __m128d x = _mm_set_pd(prev[1], prev[0]);
  const __m128d half = _mm_set1_pd(0.5), threeHalves = _mm_set1_pd(1.5);
  for (; c < end; ++c) {
    const float* w = wr + 8 * c;
    __builtin_prefetch(w + 8 * kPrefetchPixels);
    const __m128d k = _mm_set1_pd(1.5 * double(w[3]));
    const __m128d ur = pair(up[0], up[1], c + 1), dr = pair(dn[0], dn[1], c + 1),
                  ce = pair(cur[0], cur[1], c + 1);
    auto term = [&](int i, __m128d v) { return _mm_mul_pd(_mm_set1_pd(double(w[i])), v); };
    const __m128d known = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(term(0, ul), term(1, um)), _mm_add_pd(term(2, ur), term(4, ce))),
        _mm_add_pd(_mm_add_pd(term(5, dl), term(6, dm)), term(7, dr)));
    const __m128d t = _mm_sub_pd(_mm_mul_pd(threeHalves, _mm_sub_pd(pair(b[0], b[1], c), known)),
                                 _mm_mul_pd(half, cm));
    x = _mm_sub_pd(t, _mm_mul_pd(k, x));
    _mm_storel_pd(cur[0] + c, x);
    _mm_storeh_pd(cur[1] + c, x);
    ul = um;
    um = ur;
    dl = dm;
    dm = dr;
    cm = ce;
  }
  _mm_storel_pd(prev, x);
  _mm_storeh_pd(prev + 1, x);
}
#endif

// One chunk [c0, c1) of row r on every plane, left to right. Outside neighbours count as 0,
// which leaves them out of the sum. X[i] = 1.5 (B[i] − s) − 0.5 X[i] is evaluated as
// (1.5 (B[i] − known) − 0.5 X[i]) − 1.5 w_W X[i − 1], so that only the last product and
// difference wait for the pixel just replaced; the rest of the next pixels' work overlaps
// with that chain. The neighbours slide through registers.
template <int P>
void SweepChunk(int W, int H, int r, int c0, int c1, const float* weights, const double* const* B,
                double* const* X, const double* zeros) {
  const std::size_t row = std::size_t(r) * std::size_t(W);
  const float* wr = weights + 8 * row;
  const double* up[P];
  const double* dn[P];
  const double* b[P];
  double* cur[P];
  double prev[P];
  for (int p = 0; p < P; ++p) {
    up[p] = r > 0 ? X[p] + row - W : zeros;
    dn[p] = r < H - 1 ? X[p] + row + W : zeros;
    cur[p] = X[p] + row;
    b[p] = B[p] + row;
    prev[p] = c0 > 0 ? cur[p][c0 - 1] : 0.0;
  }
  auto edge = [&](int c) {
    const bool l = c > 0, rt = c < W - 1;
    const float* w = wr + 8 * c;
    const double k = l ? 1.5 * double(w[3]) : 0.0;
    for (int p = 0; p < P; ++p) {
      const double known = Known(w, l ? up[p][c - 1] : 0.0, up[p][c], rt ? up[p][c + 1] : 0.0,
                                 rt ? cur[p][c + 1] : 0.0, l ? dn[p][c - 1] : 0.0, dn[p][c],
                                 rt ? dn[p][c + 1] : 0.0);
      const double t = 1.5 * (b[p][c] - known) - 0.5 * cur[p][c];
      prev[p] = t - k * prev[p];
      cur[p][c] = prev[p];
    }
  };
  int c = c0;
  if (c == 0) edge(c++);
  const int end = std::min(c1, W - 1);
#if defined(__SSE2__)
  if constexpr (P == 2) {
    if (c < end) {
      SweepInterior2(c, end, wr, up, dn, b, cur, prev);
      c = end;
    }
  }
#endif
  if (c < end) {
    double ul[P], um[P], dl[P], dm[P], cm[P];
    for (int p = 0; p < P; ++p) {
      ul[p] = up[p][c - 1];
      um[p] = up[p][c];
      dl[p] = dn[p][c - 1];
      dm[p] = dn[p][c];
      cm[p] = cur[p][c];
    }
    for (; c < end; ++c) {
      const float* w = wr + 8 * c;
      __builtin_prefetch(w + 8 * kPrefetchPixels);
      const double k = 1.5 * double(w[3]);
      for (int p = 0; p < P; ++p) {
        const double ur = up[p][c + 1], dr = dn[p][c + 1], ce = cur[p][c + 1];
        const double known = Known(w, ul[p], um[p], ur, ce, dl[p], dm[p], dr);
        const double t = 1.5 * (b[p][c] - known) - 0.5 * cm[p];
        prev[p] = t - k * prev[p];
        cur[p][c] = prev[p];
        ul[p] = um[p];
        um[p] = ur;
        dl[p] = dm[p];
        dm[p] = dr;
        cm[p] = ce;
      }
    }
  }
  for (; c < c1; ++c) edge(c);
}

}  // namespace

void TColorize::Refine(int width, int height, const float* weights, const double* b, double* x) {
  const double* bs[1] = {b};
  double* xs[1] = {x};
  RefinePlanes<1>(width, height, weights, bs, xs);
}

int TColorize::RefineTwo(int width, int height, const float* weights, const double* const* b,
                         double* const* x) {
  return RefinePlanes<2>(width, height, weights, b, x);
}

// The sweeps run as a pipeline: each thread takes a group of consecutive sweeps at a time
// (SweepGroup), thread k groups k, k + T, ..., each sweep following the sweep before
// it a row and a chunk behind, so that every pixel reads exactly the values a single
// thread would give it. A thread does its sweeps of a group row after row, one row behind
// the other, while that row and the ones around it are in its cache: the planes and the
// weights then come from memory once for every kSweepsPerThread × T sweeps, not T.
// A sweep checks the cancel flag when it starts (sweep 0 always runs); the sweeps already
// under way finish, so the planes always hold whole sweeps.
template <int P>
int TColorize::RefinePlanes(int W, int H, const float* weights, const double* const* B,
                            double* const* X) {
  if (W <= 0 || H <= 0) return kSweeps;
  const std::int64_t n = std::int64_t(W) * H;
  unsigned threads = n < 65536 ? 1u : std::min<unsigned>(ThreadCount(), kSweeps);
  std::vector<double> zeros(std::size_t(W), 0.0);
  // done[r]: sweep s has finished columns [0, c) of row r, as s (W + 1) + c.
  std::unique_ptr<std::atomic<std::int32_t>[]> done(new std::atomic<std::int32_t>[std::size_t(H)]);
  for (int r = 0; r < H; ++r) done[r].store(-1, std::memory_order_relaxed);
  const std::int32_t stride = W + 1;
  std::atomic<int> limit{kSweeps};  // sweeps s >= limit do not run

  // Row r of sweep s, chunk by chunk. The sweep before it is another thread's when `wait`:
  // each chunk then waits for that sweep to be past it in the row below. Returns false when
  // that sweep never comes (a cancel left it out): then nothing was written.
  auto row = [&](int s, int r, bool wait) {
    const int q = std::min(r + 1, H - 1);
    for (int c0 = 0; c0 < W; c0 += kChunk) {
      const int c1 = std::min(W, c0 + kChunk);
      if (wait && s > 0) {
        const std::int32_t need = std::int32_t(s - 1) * stride + std::min(c1 + 1, W);
        for (int spin = 0; done[q].load(std::memory_order_acquire) < need; ++spin) {
          if (limit.load(std::memory_order_acquire) <= s - 1) return false;  // never comes
          if (spin < 128)
            CpuRelax();
          else
            std::this_thread::yield();
        }
      }
      SweepChunk<P>(W, H, r, c0, c1, weights, B, X, zeros.data());
      done[r].store(std::int32_t(s) * stride + c1, std::memory_order_release);
    }
    return true;
  };

  // T: the threads in the pipeline. At step t sweep s0 + j of a group does row t − j; it
  // starts (and looks at the cancel flag) at step j.
  auto worker = [&](unsigned k, unsigned T) {
    for (int g = int(k);; g += int(T)) {
      const auto [s0, count] = SweepGroup(g, int(T));
      if (count == 0) return;
      int started = 0;
      bool stopped = false;
      for (int t = 0; t < H + started - 1 || (!stopped && started < count); ++t) {
        if (!stopped && started < count && t == started) {
          const int s = s0 + started;
          if (s >= limit.load(std::memory_order_acquire)) {
            stopped = true;
          } else if (s > 0 && StopRequested()) {
            int l = limit.load();
            while (l > s && !limit.compare_exchange_weak(l, s)) {
            }
            stopped = true;
          } else {
            ++started;
          }
        }
        if (started == 0) return;
        for (int j = 0; j < started; ++j) {
          const int r = t - j;
          if (r < 0 || r >= H) continue;
          // Only the group's first sweep follows another thread's; a sweep that never
          // comes leaves it waiting at its first row, before the others start.
          if (!row(s0 + j, r, j == 0)) return;
          if (r == H - 1) ProgressPos.fetch_add(P, std::memory_order_relaxed);
        }
      }
      if (stopped) return;
    }
  };

  RunOnThreads(threads, worker);
  // Every sweep below the limit ran to its end, none at or above it wrote anything.
  return limit.load();
}
