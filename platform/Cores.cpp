// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Cores.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/Limits.h"

namespace {

constexpr double kMegabyte = double(1 << 20);
// glibc's reserve for each arena besides the main one (HEAP_MAX_SIZE on 64-bit systems).
constexpr double kArenaBytes = 64 * kMegabyte;

// The soft RLIMIT_AS in bytes; infinity when there is none.
double AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<double>::infinity();
  return double(limit.rlim_cur);
}

// Arenas besides the main one under a limit: together they reserve at most a 32nd of it
// (none under 2 GB: every thread then allocates from the main arena). Making one maps twice
// its size for a moment, to align it.
int ExtraArenas(double limit) {
  return int(std::min(1024.0, std::floor(limit / 32 / kArenaBytes)));
}

// A thread's stack under a limit: a 1024th of it, from 512 KB (the engine's and the codecs'
// threads run in 128 KB) up to the default.
double StackUnderLimit(double limit) {
  return std::max(kMegabyte / 2, std::floor(limit / 1024 / 4096) * 4096);
}

// The stack of new threads with its guard page, once PrepareThreadsForAddressSpace set it.
std::atomic<double> gThreadStack{0};

double DefaultStackSize() {
  double bytes = 8 * kMegabyte;
#if defined(__GLIBC__)
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) bytes = double(size);
    pthread_attr_destroy(&attr);
  }
#endif
  return bytes;
}

}  // namespace

namespace {

std::atomic<unsigned> gThreadCount{0};

// The cgroup's quota changes rarely and costs a few file reads: read once.
double CpuQuota() {
  static const double quota = CgroupCpuQuota();
  return quota;
}

}  // namespace

unsigned ParseThreadCount(const char* text) {
  if (!text || !*text || std::strlen(text) > 5) return 0;
  unsigned n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    n = n * 10 + unsigned(*c - '0');
  }
  return n <= kMaxThreadCount ? n : 0;
}

void SetThreadCount(unsigned count) {
  gThreadCount.store(std::min(count, kMaxThreadCount), std::memory_order_relaxed);
}

unsigned UsableCores() {
  if (const unsigned given = gThreadCount.load(std::memory_order_relaxed)) return given;
  static const unsigned fromEnvironment = ParseThreadCount(std::getenv("TINTAVO_THREADS"));
  if (fromEnvironment) return fromEnvironment;
  unsigned cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = unsigned(std::max(CPU_COUNT(&set), 0));
  if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
  const double quota = CpuQuota();
  if (quota < double(cores)) cores = unsigned(std::max(quota, 1.0));
  return cores;
}

double AddressSpaceLeft() {
  const double limit = AddressSpaceLimit();
  if (!std::isfinite(limit)) return limit;
  double used = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) used = double(pages) * double(sysconf(_SC_PAGE_SIZE));
    std::fclose(f);
  }
  return std::max(0.0, limit - used);
}

void PrepareThreadsForAddressSpace() {
  // Again whenever the limit changed since (a process may lower its own). glibc reads the
  // arena cap once it has made eight arenas; the programs call this before they have any.
  static std::mutex lock;
  static double preparedFor = -1;
  static double defaultStack = 0;
  const double limit = AddressSpaceLimit();
  std::lock_guard<std::mutex> guard(lock);
  if (limit == preparedFor) return;
  if (preparedFor < 0) defaultStack = DefaultStackSize();
  preparedFor = limit;
  double stack = defaultStack;
#if defined(__GLIBC__)
  if (std::isfinite(limit)) {
    mallopt(M_ARENA_MAX, 1 + ExtraArenas(limit));
    stack = std::min(defaultStack, StackUnderLimit(limit));
  }
  pthread_attr_t attr;
  if (stack != DefaultStackSize() && pthread_getattr_default_np(&attr) == 0) {
    if (pthread_attr_setstacksize(&attr, std::size_t(stack)) != 0 ||
        pthread_setattr_default_np(&attr) != 0)
      stack = DefaultStackSize();
    pthread_attr_destroy(&attr);
  }
#endif
  gThreadStack.store(stack + double(sysconf(_SC_PAGE_SIZE)), std::memory_order_release);
}

double ThreadAddressSpace() {
  PrepareThreadsForAddressSpace();
  return gThreadStack.load(std::memory_order_acquire);
}

unsigned ThreadsThatFit(unsigned wanted, double perThread) {
  wanted = std::max(wanted, 1u);
  PrepareThreadsForAddressSpace();
  const double limit = AddressSpaceLimit();
  if (wanted == 1 || !std::isfinite(limit)) return wanted;
  const double budget = (AddressSpaceLeft() - ExtraArenas(limit) * kArenaBytes) / 4;
  const double each = ThreadAddressSpace() + std::max(perThread, 0.0);
  if (!(budget > each)) return 1;
  return unsigned(std::min(double(wanted), 1 + std::floor(budget / each)));
}
