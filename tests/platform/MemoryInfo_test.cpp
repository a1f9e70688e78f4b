// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The machine's memory figures read from a meminfo text, and when a holder of kept buffers
// should give them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

#include "platform/MemoryInfo.h"

TEST(MemoryInfo, ReadsTotalAndAvailableOrNothing) {
  const std::string kernel =
      "MemTotal:       16314448 kB\nMemFree:          421896 kB\n"
      "MemAvailable:    9874120 kB\nBuffers:          301212 kB\n";
  const auto info = ParseMemoryInfo(kernel);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Total, std::size_t(16314448) * 1024);
  EXPECT_EQ(info->Available, std::size_t(9874120) * 1024);
  // Damaged or partial texts give no figures rather than wrong ones.
  const char* bad[] = {"",
                       "MemTotal: 100 kB\n",
                       "MemAvailable: 100 kB\n",
                       "MemTotal: kB\nMemAvailable: 5 kB\n",
                       "MemTotal: -5 kB\nMemAvailable: 5 kB\n",
                       "MemTotal: 99999999999999999999999 kB\nMemAvailable: 5 kB\n",
                       "MemTotal: 36028797018963968 kB\nMemAvailable: 5 kB\n"};
  for (const char* text : bad) EXPECT_FALSE(ParseMemoryInfo(text)) << text;
}

TEST(MemoryInfo, TheKernelsFileHasBoth) {
  const auto info = ReadMemoryInfo();
  if (!info) GTEST_SKIP() << "no /proc/meminfo here";
  EXPECT_GT(info->Total, 0u);
  EXPECT_LE(info->Available, info->Total);
  EXPECT_FALSE(ReadMemoryInfo("/nonexistent/meminfo"));
}

TEST(MemoryInfo, RunsLowBelowATenthOrBelowWhatIsKept) {
  constexpr std::size_t G = std::size_t(1) << 30;
  struct TCase {
    std::size_t total, available, kept;
    bool low;
  };
  const TCase cases[] = {
      {16 * G, 8 * G, 1 * G, false},       // plenty
      {16 * G, 16 * G / 10 - 1, 0, true},  // under a tenth
      {16 * G, 16 * G / 10, 0, false},     // exactly a tenth
      {16 * G, 2 * G, 3 * G, true},        // less than what is kept
      {16 * G, 2 * G, 2 * G, false},       // just what is kept
      {0, 0, 1 * G, false},                // figures that mean nothing
  };
  for (const TCase& k : cases)
    EXPECT_EQ(MemoryRunsLow(TMemoryInfo{k.total, k.available}, k.kept), k.low)
        << k.total << " " << k.available << " " << k.kept;
  EXPECT_FALSE(MemoryRunsLow(std::nullopt, 1 * G));
}
