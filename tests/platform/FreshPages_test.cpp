// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/FreshPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pages of the mapping that are resident.
std::size_t ResidentPages(void* p, std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(p, bytes, in.data()) != 0) return 0;
  std::size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

}  // namespace

TEST(FreshPages, EveryPageBecomesResidentAndKeepsItsBytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = std::size_t(24) << 20;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto* b = static_cast<unsigned char*>(p);
  // A few pages hold something already; the rest are fresh (zero, not resident).
  for (std::size_t k = 0; k < bytes; k += 97 * page) std::memset(b + k, int(k / page % 251), 64);
  TouchFreshPages(b + 3, bytes - 3);  // not on a page boundary: the shares must still meet
  EXPECT_GE(ResidentPages(p, bytes), bytes / page - 1);
  for (std::size_t k = 0; k < bytes; k += page) {
    const unsigned char want = k % (97 * page) == 0 ? (unsigned char)(k / page % 251) : 0;
    ASSERT_EQ(b[k], want) << "page " << k / page;
  }
  munmap(p, bytes);
}

TEST(FreshPages, ASmallBlockIsLeftAlone) {
  const std::size_t bytes = std::size_t(1) << 20;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  TouchFreshPages(p, bytes);
  EXPECT_EQ(ResidentPages(p, bytes), 0u);
  TouchFreshPages(nullptr, std::size_t(64) << 20);  // nothing to touch
  munmap(p, bytes);
}
