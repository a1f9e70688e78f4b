// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// How much memory the machine has left, as the kernel counts it, for a program that keeps
// large buffers around and should give them back before the machine starts to swap.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct TMemoryInfo {
  // Bytes.
  std::size_t Total = 0;
  std::size_t Available = 0;
};

// MemTotal and MemAvailable of a meminfo text (the kernel's /proc/meminfo); none when either
// is missing or unreadable.
std::optional<TMemoryInfo> ParseMemoryInfo(const std::string& text);
// The same read from the file; none when it cannot be read.
std::optional<TMemoryInfo> ReadMemoryInfo(const char* path = "/proc/meminfo");

// Memory runs low for a holder of `kept` bytes: less than a tenth of the machine is
// available, or less than what is kept (the next such run would not fit again). Unknown
// figures are never low.
bool MemoryRunsLow(const std::optional<TMemoryInfo>& info, std::size_t kept);
