// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The pages kept across block solves: contents survive growth, reused buffers asked for
// zeroed are zero, and nothing stays kept after a release or the thread's end.
#include "blockcache/BlockCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace blockcache;

TEST(BlockCache, BuffersOfEverySizeKeepTheirContents) {
  ReleaseThreadCache();
  // Small (malloc), large (kept pages), and growth across that border and by the page tables.
  for (std::size_t bytes :
       {std::size_t(1), std::size_t(1000), std::size_t(300) << 10, std::size_t(5) << 20}) {
    auto* p = static_cast<unsigned char*>(Allocate(bytes));
    ASSERT_TRUE(p) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    for (std::size_t k = 0; k < bytes; ++k) p[k] = static_cast<unsigned char>(k * 7);
    const std::size_t grown = bytes * 3 + (std::size_t(1) << 20);
    p = static_cast<unsigned char*>(Reallocate(p, grown));
    ASSERT_TRUE(p) << bytes;
    for (std::size_t k = 0; k < bytes; ++k)
      ASSERT_EQ(p[k], static_cast<unsigned char>(k * 7)) << bytes << " at " << k;
    std::memset(p, 0xAB, grown);  // all of it is usable
    p = static_cast<unsigned char*>(Reallocate(p, bytes));
    ASSERT_TRUE(p);
    EXPECT_EQ(p[bytes - 1], 0xAB);
    Free(p);
  }
  Free(nullptr);
  EXPECT_EQ(Allocate(std::size_t(-1) / 2 + 1), nullptr);
  EXPECT_EQ(AllocateZeroed(std::size_t(1) << 40, std::size_t(1) << 40), nullptr);
  ReleaseThreadCache();
  EXPECT_EQ(ThreadCacheBytes(), 0u);
}

TEST(BlockCache, KeptPagesAreReusedZeroedAndGoBack) {
  ReleaseThreadCache();
  const std::size_t n = std::size_t(3) << 20;
  auto* a = static_cast<unsigned char*>(Allocate(n));
  std::memset(a, 0xFF, n);
  Free(a);
  EXPECT_GE(ThreadCacheBytes(), n);  // kept for the next buffer of about that size
  auto* b = static_cast<unsigned char*>(AllocateZeroed(n / 8, 8));
  EXPECT_EQ(b, a);  // the same pages again
  EXPECT_EQ(ThreadCacheBytes(), 0u);
  for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(b[k], 0) << k;
  Free(b);
  ReleaseThreadCache();
  EXPECT_EQ(ThreadCacheBytes(), 0u);

  // A buffer freed on another thread is kept there and goes back when that thread ends,
  // also when it ends without a release.
  void* c = Allocate(n);
  std::size_t keptThere = 0;
  std::thread([&] {
    Free(c);
    keptThere = ThreadCacheBytes();
  }).join();
  EXPECT_GE(keptThere, n);
  EXPECT_EQ(ThreadCacheBytes(), 0u);

  // Far more than one thread may keep: the oldest go.
  std::vector<void*> many;
  for (int k = 0; k < 40; ++k) many.push_back(Allocate(std::size_t(16) << 20));
  for (void* p : many) Free(p);
  EXPECT_LE(ThreadCacheBytes(), std::size_t(256) << 20);
  ReleaseThreadCache();
}

// The pages of threads that end during a hand-off are moved into a later buffer, only
// where it may hold what they held, and go back at the close; without a hand-off they go
// back when their thread ends.
TEST(BlockCache, HandedOffPagesFillALaterBuffer) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "pages are not moved under ThreadSanitizer";
#endif
  const std::size_t n = std::size_t(8) << 20;
  auto endThreadHolding = [&] {
    std::thread([&] {
      auto* p = static_cast<unsigned char*>(Allocate(n));
      std::memset(p, 0xAB, n);
      Free(p);  // kept by this thread until it ends
    }).join();
  };
  auto holds = [](const unsigned char* p, std::size_t from, std::size_t to, unsigned char v) {
    for (std::size_t k = from; k < to; k += 4096)
      if (p[k] == v) return true;
    return false;
  };
  ReleaseThreadCache();
  const std::size_t big = 4 * n;

  endThreadHolding();  // no hand-off open: its pages went back
  auto* fresh = static_cast<unsigned char*>(AllocateStitched(big, big));
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(holds(fresh, 0, big, 0xAB));
  FreeStitched(fresh, big);

  OpenHandOff();
  endThreadHolding();
  // Where the buffer's values are not all written, the old pages may not go.
  auto* zero = static_cast<unsigned char*>(AllocateStitched(big, n / 2));
  ASSERT_NE(zero, nullptr);
  for (std::size_t k = 0; k < big; k += 4096) ASSERT_EQ(zero[k], 0) << k;
  FreeStitched(zero, big);
  auto* reused = static_cast<unsigned char*>(AllocateStitched(big, big));
  ASSERT_NE(reused, nullptr);
  EXPECT_TRUE(holds(reused, 0, big, 0xAB));       // moved in, not copied nor cleared
  EXPECT_FALSE(holds(reused, 2 * n, big, 0xAB));  // beyond them: fresh
  std::memset(reused, 1, big);                    // every page writable
  FreeStitched(reused, big);
  CloseHandOff();
  EXPECT_EQ(ThreadCacheBytes(), 0u);
}
