// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/FreshPages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Cores.h"

namespace {

constexpr std::size_t kSmallest = std::size_t(8) << 20;
constexpr unsigned kMostThreads = 8;

void TouchRange(unsigned char* begin, unsigned char* end, std::size_t page) {
  // An atomic or of nothing is a write, so a fresh page takes one fault (a read first would
  // map the zero page, then fault again to copy it), and whatever the block holds stays.
  for (unsigned char* p = begin; p < end; p += page) __atomic_fetch_or(p, 0, __ATOMIC_RELAXED);
}

}  // namespace

void TouchFreshPages(void* block, std::size_t bytes) {
  if (!block || bytes < kSmallest) return;
  const long pageSize = sysconf(_SC_PAGESIZE);
  const std::size_t page = pageSize > 0 ? std::size_t(pageSize) : 4096;
  const unsigned threads = ThreadsThatFit(std::min(UsableCores(), kMostThreads));
  if (threads <= 1) return;
  auto* base = static_cast<unsigned char*>(block);
  // Shares start on a page boundary of the block's own, so that no page is touched twice.
  const std::size_t pages = (bytes + page - 1) / page;
  auto share = [&](unsigned k) {
    unsigned char* b = base + pages * k / threads * page;
    unsigned char* e = base + std::min(bytes, pages * (k + 1) / threads * page);
    TouchRange(b, e, page);
  };
  std::vector<std::thread> team;
  team.reserve(threads - 1);
  unsigned k = 1;
  try {
    for (; k < threads; ++k) team.emplace_back(share, k);
  } catch (const std::system_error&) {
    // No thread for the rest: this one touches them.
  }
  share(0);
  for (unsigned rest = k; rest < threads; ++rest) share(rest);
  for (std::thread& t : team) t.join();
}
