// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// UsableCores follows the CPU affinity, as taskset sets it.
#include <gtest/gtest.h>
#include <sched.h>

#include "platform/Cores.h"

TEST(Cores, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCores(), unsigned(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread only
  EXPECT_EQ(UsableCores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

TEST(Cores, WithoutAnAddressSpaceLimitEveryThreadFits) {
  rlimit as{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &as), 0);
  if (as.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "this test runs under an address-space limit";
  EXPECT_TRUE(std::isinf(AddressSpaceLeft()));
  for (unsigned n : {1u, 2u, 15u, 1000u}) EXPECT_EQ(ThreadsThatFit(n, 1e9), n);
  EXPECT_EQ(ThreadsThatFit(0), 1u);
}

// In a child under a limit of 256 MB: the threads beyond the caller take at most a quarter of
// the space left, and 32 threads that each allocate take no arena of their own (64 MB each),
// only their small stacks.
TEST(Cores, UnderALimitThreadsAndArenasFitInTheSpaceLeft) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit as{256u << 20, 256u << 20};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(10);
    const double left = AddressSpaceLeft();
    if (!(left > 0 && left < double(256u << 20))) _exit(11);
    if (ThreadAddressSpace() > double(1u << 20) + 65536) _exit(12);  // 512 KB stacks
    const unsigned fit = ThreadsThatFit(1000, double(1u << 20));
    if (fit < 2 || (fit - 1) * (ThreadAddressSpace() + double(1u << 20)) > left / 4) _exit(13);
    if (ThreadsThatFit(1000, 1e12) != 1) _exit(14);
    std::vector<std::thread> pool;
    for (int k = 0; k < 32; ++k)
      pool.emplace_back([] {
        void* volatile p = std::malloc(1000);
        std::free(p);
      });
    for (auto& t : pool) t.join();
    _exit(AddressSpaceLeft() > left - double(64u << 20) ? 0 : 15);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
