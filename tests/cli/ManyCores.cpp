// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Preloaded into tintavo-cli by the tests that need a machine with many cores: the affinity
// mask reports TINTAVO_TEST_CORES CPUs (64 when unset), whatever the machine has.
#include <sched.h>

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int sched_getaffinity(pid_t, std::size_t size,
                                                                        cpu_set_t* set) {
  const char* text = std::getenv("TINTAVO_TEST_CORES");
  const long cores = text ? std::strtol(text, nullptr, 10) : 64;
  std::memset(set, 0, size);
  for (long i = 0; i < cores && std::size_t(i) < size * 8; ++i)
    CPU_SET_S(std::size_t(i), size, set);
  return 0;
}
