// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "blockcache/BlockCache.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace blockcache {
namespace {

// Buffers from this size up are kept; below it malloc's own free lists serve well.
constexpr std::size_t kLarge = std::size_t(256) << 10;
// Pages one thread keeps at most: the buffers of one block solve at the default block size
// and one block's factors; the oldest kept buffers go first beyond it. Factors made ahead on
// one thread are freed on the thread that used them and join its pages, where the next
// factorisation finds them. At 96 MB a block's factors (60 to 90 MB) pushed the work
// buffers out, and every block mapped them afresh; more than 160 MB was no faster.
constexpr std::size_t kMaxKept = std::size_t(160) << 20;

// Pages all threads keep together, under an address-space limit (ulimit -v) only: a 16th of
// it. Pages one thread freed and kept are out of reach of the others, whose blocks could
// then fail for want of space that is only waiting there.
std::size_t LimitOfAllKept() {
  static const std::size_t limit = [] {
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return ~std::size_t(0);
    return std::size_t(as.rlim_cur / 16);
  }();
  return limit;
}

std::atomic<std::size_t> gAllKept{0};

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer does not follow pages that mremap moves: under it, buffers are copied.
constexpr bool kRemap = false;
#else
constexpr bool kRemap = true;
#endif

// Before every buffer; 64 bytes keep the caller's memory aligned as malloc's is (and mapped
// buffers on a cache line).
struct THeader {
  std::size_t Mapped;  // bytes mapped with the header, 0 for a buffer from malloc
  std::size_t Bytes;   // bytes asked for
  bool Fresh;          // pages never written: still zero
  char Padding[64 - 2 * sizeof(std::size_t) - sizeof(bool)];
};
static_assert(sizeof(THeader) == 64);

THeader* HeaderOf(void* p) {
  return static_cast<THeader*>(p) - 1;
}

// Rounds up to a step of an eighth of the power of two below: a few sizes serve all blocks.
std::size_t MappedSize(std::size_t bytes) {
  const std::size_t total = bytes + sizeof(THeader);
  int top = 63 - __builtin_clzll(total);
  const std::size_t step = std::size_t(1) << std::max(top - 3, 12);
  return (total + step - 1) / step * step;
}

// The pages go first, under the kernel's shared lock on the address space, so that threads
// handing theirs back at once do so side by side; munmap, which takes that lock alone, then
// only removes the empty mapping.
void Unmap(THeader* h) {
  const std::size_t bytes = h->Mapped;
  madvise(h, bytes, MADV_DONTNEED);
  munmap(h, bytes);
}

struct TCache {
  std::vector<THeader*> Kept;  // oldest first
  std::size_t Bytes = 0;
  ~TCache();
};

thread_local bool tGone = false;  // the cache of this thread is destroyed (thread exit)

// Pages of threads that ended while a hand-off was open, waiting for the run's next buffers.
struct THandOff {
  std::mutex Lock;
  int Open = 0;
  std::vector<THeader*> Pool;
};
THandOff& HandOff() {
  static THandOff h;
  return h;
}

// Into the pool when a hand-off is open (true); the caller's vector is emptied then.
bool PoolPages(std::vector<THeader*>& kept) noexcept {
  if (!kRemap || kept.empty()) return false;
  THandOff& h = HandOff();
  std::lock_guard<std::mutex> guard(h.Lock);
  if (h.Open == 0) return false;
  try {
    h.Pool.insert(h.Pool.end(), kept.begin(), kept.end());
  } catch (...) {
    return false;
  }
  kept.clear();
  return true;
}

std::size_t PageSize() {
  static const std::size_t page = [] {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? std::size_t(p) : std::size_t(4096);
  }();
  return page;
}

// The pool's pages back to the system.
void ReleasePool() noexcept {
  std::vector<THeader*> rest;
  {
    THandOff& h = HandOff();
    std::lock_guard<std::mutex> guard(h.Lock);
    rest.swap(h.Pool);
  }
  for (THeader* p : rest) {
    gAllKept.fetch_sub(p->Mapped, std::memory_order_relaxed);
    Unmap(p);
  }
}

TCache::~TCache() {
  // Counted among all kept pages until the pool hands them on or back.
  if (PoolPages(Kept)) {
    Bytes = 0;
    tGone = true;
    return;
  }
  for (THeader* h : Kept) Unmap(h);
  Kept.clear();
  gAllKept.fetch_sub(Bytes, std::memory_order_relaxed);
  Bytes = 0;
  tGone = true;
}

TCache* Cache() {
  if (tGone) return nullptr;
  thread_local TCache cache;
  return &cache;
}

// A kept buffer for `mapped` bytes: the smallest that holds them, else the largest one
// grown by the page tables (its pages stay, the new tail is fresh). When the smallest that
// holds them is more than twice as large, none: cutting its tail off for a small buffer
// (madvise and unmap of its pages) only made the next large one fault them in again, and
// the mremap calls and faults took a fifth of the block solves' time.
THeader* TakeKept(std::size_t mapped) {
  TCache* c = Cache();
  if (!c || c->Kept.empty()) return nullptr;
  std::size_t fit = c->Kept.size(), largest = 0;
  for (std::size_t k = 0; k < c->Kept.size(); ++k) {
    const std::size_t size = c->Kept[k]->Mapped;
    if (size >= mapped && (fit == c->Kept.size() || size < c->Kept[fit]->Mapped)) fit = k;
    if (size > c->Kept[largest]->Mapped) largest = k;
  }
  if (fit < c->Kept.size() && c->Kept[fit]->Mapped / 2 > mapped) return nullptr;
  const std::size_t pick = fit < c->Kept.size() ? fit : largest;
  THeader* h = c->Kept[pick];
  c->Kept.erase(c->Kept.begin() + std::ptrdiff_t(pick));
  c->Bytes -= h->Mapped;
  gAllKept.fetch_sub(h->Mapped, std::memory_order_relaxed);
  if (!kRemap && h->Mapped < mapped) {
    Unmap(h);
    return nullptr;
  }
  if (kRemap && h->Mapped < mapped) {
    void* m = mremap(h, h->Mapped, mapped, MREMAP_MAYMOVE);
    if (m == MAP_FAILED) {
      Unmap(h);
      return nullptr;
    }
    h = static_cast<THeader*>(m);
    h->Mapped = mapped;
  }
  return h;
}

void Keep(THeader* h) {
  TCache* c = Cache();
  if (!c || h->Mapped > kMaxKept) {
    Unmap(h);
    return;
  }
  const std::size_t all = gAllKept.fetch_add(h->Mapped, std::memory_order_relaxed);
  if (all + h->Mapped > LimitOfAllKept()) {
    gAllKept.fetch_sub(h->Mapped, std::memory_order_relaxed);
    Unmap(h);
    return;
  }
  try {
    c->Kept.push_back(h);
  } catch (...) {
    gAllKept.fetch_sub(h->Mapped, std::memory_order_relaxed);
    Unmap(h);
    return;
  }
  c->Bytes += h->Mapped;
  while (c->Bytes > kMaxKept) {
    c->Bytes -= c->Kept.front()->Mapped;
    gAllKept.fetch_sub(c->Kept.front()->Mapped, std::memory_order_relaxed);
    Unmap(c->Kept.front());
    c->Kept.erase(c->Kept.begin());
  }
}

void* AllocateLarge(std::size_t bytes, bool zeroed) {
  const std::size_t mapped = MappedSize(bytes);
  THeader* h = TakeKept(mapped);
  if (!h) {
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      // The kept pages of this thread may be what is missing.
      ReleaseThreadCache();
      p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return nullptr;
    }
    h = static_cast<THeader*>(p);
    h->Mapped = mapped;
    h->Fresh = true;
  }
  h->Bytes = bytes;
  void* user = h + 1;
  if (zeroed && !h->Fresh) std::memset(user, 0, bytes);
  h->Fresh = false;
  return user;
}

}  // namespace

void* Allocate(std::size_t bytes) noexcept {
  if (bytes > std::size_t(-1) / 2) return nullptr;
  if (bytes >= kLarge) return AllocateLarge(bytes, false);
  auto* h = static_cast<THeader*>(std::malloc(sizeof(THeader) + bytes));
  if (!h) return nullptr;
  h->Mapped = 0;
  h->Bytes = bytes;
  return h + 1;
}

void* AllocateZeroed(std::size_t count, std::size_t size) noexcept {
  if (size && count > std::size_t(-1) / 2 / size) return nullptr;
  const std::size_t bytes = count * size;
  if (bytes >= kLarge) return AllocateLarge(bytes, true);
  void* p = Allocate(bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

void* Reallocate(void* p, std::size_t bytes) noexcept {
  if (!p) return Allocate(bytes);
  THeader* h = HeaderOf(p);
  if (h->Mapped && bytes + sizeof(THeader) <= h->Mapped) {
    h->Bytes = bytes;
    return p;
  }
  if (kRemap && h->Mapped && bytes >= kLarge) {
    // Grown in place or moved by the page tables: no copy, no second set of pages.
    const std::size_t mapped = MappedSize(bytes);
    void* m = mremap(h, h->Mapped, mapped, MREMAP_MAYMOVE);
    if (m != MAP_FAILED) {
      h = static_cast<THeader*>(m);
      h->Mapped = mapped;
      h->Bytes = bytes;
      return h + 1;
    }
  }
  void* q = Allocate(bytes);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(bytes, h->Bytes));
  Free(p);
  return q;
}

void Free(void* p) noexcept {
  if (!p) return;
  THeader* h = HeaderOf(p);
  if (h->Mapped)
    Keep(h);
  else
    std::free(h);
}

void ReleaseThreadCache() noexcept {
  TCache* c = Cache();
  if (!c) return;
  for (THeader* h : c->Kept) Unmap(h);
  c->Kept.clear();
  gAllKept.fetch_sub(c->Bytes, std::memory_order_relaxed);
  c->Bytes = 0;
}

void OpenHandOff() noexcept {
  THandOff& h = HandOff();
  std::lock_guard<std::mutex> guard(h.Lock);
  ++h.Open;
}

void CloseHandOff() noexcept {
  {
    THandOff& h = HandOff();
    std::lock_guard<std::mutex> guard(h.Lock);
    if (--h.Open > 0) return;
  }
  ReleasePool();
}

void* AllocateStitched(std::size_t bytes, std::size_t reuse) noexcept {
  const std::size_t page = PageSize();
  if (bytes == 0 || bytes > std::size_t(-1) / 2) return nullptr;
  const std::size_t size = (bytes + page - 1) / page * page;
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    // Under an address-space limit the pool's pages may be what is missing: without them
    // the caller's fallback has the room.
    ReleasePool();
    return nullptr;
  }
  auto* base = static_cast<unsigned char*>(m);
  if (!kRemap) return m;
  // This thread's kept pages join the pool's, largest first: fewer moves fill the block.
  if (TCache* c = Cache(); c && PoolPages(c->Kept)) c->Bytes = 0;
  THandOff& h = HandOff();
  std::lock_guard<std::mutex> guard(h.Lock);
  std::sort(h.Pool.begin(), h.Pool.end(),
            [](const THeader* a, const THeader* b) { return a->Mapped < b->Mapped; });
  std::size_t at = 0;
  for (std::size_t k = h.Pool.size(); k-- > 0;) {
    THeader* p = h.Pool[k];
    const std::size_t mapped = p->Mapped;
    if (at + mapped > reuse) continue;
    if (mremap(p, mapped, mapped, MREMAP_MAYMOVE | MREMAP_FIXED, base + at) == MAP_FAILED) continue;
    gAllKept.fetch_sub(mapped, std::memory_order_relaxed);
    h.Pool.erase(h.Pool.begin() + std::ptrdiff_t(k));
    at += mapped;
  }
  return m;
}

void FreeStitched(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  const std::size_t size = (bytes + PageSize() - 1) / PageSize() * PageSize();
  madvise(p, size, MADV_DONTNEED);
  munmap(p, size);
}

std::size_t MostKeptBytes() noexcept {
  return LimitOfAllKept();
}

std::size_t ThreadCacheBytes() noexcept {
  const TCache* c = Cache();
  return c ? c->Bytes : 0;
}

}  // namespace blockcache
