// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/RunOnThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/Cores.h"

unsigned RunOnThreads(unsigned count, const std::function<void(unsigned, unsigned)>& work) {
  // Under an address-space limit the threads' stacks must leave the job its room.
  count = ThreadsThatFit(count);
  std::atomic<unsigned> team{0};
  std::mutex lock;
  std::exception_ptr error;
  auto run = [&](unsigned k) {
    team.wait(0, std::memory_order_acquire);
    try {
      work(k, team.load(std::memory_order_acquire));
    } catch (...) {
      std::lock_guard<std::mutex> guard(lock);
      if (!error) error = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(count - 1);
  try {
    for (unsigned k = 1; k < count; ++k) pool.emplace_back(run, k);
  } catch (...) {
    // Fewer threads than asked for: the ones there share the work.
  }
  const unsigned size = unsigned(pool.size()) + 1;
  team.store(size, std::memory_order_release);
  team.notify_all();
  run(0);
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  return size;
}

void TrimArenaTopsOnFree() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 256 << 10); });
#endif
}
