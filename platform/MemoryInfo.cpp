// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/MemoryInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// The value in kB of a "Key:   1234 kB" line, as bytes; none when it is not a number or
// would overflow.
std::optional<std::size_t> KiloBytes(const std::string& line, std::size_t from) {
  const char* start = line.c_str() + from;
  char* end = nullptr;
  errno = 0;
  const unsigned long long kb = std::strtoull(start, &end, 10);
  if (end == start || errno == ERANGE) return std::nullopt;
  // strtoull takes a minus sign; a count of bytes has none.
  if (line.find('-', from) != std::string::npos) return std::nullopt;
  if (kb > std::numeric_limits<std::size_t>::max() / 1024) return std::nullopt;
  return std::size_t(kb) * 1024;
}

}  // namespace

std::optional<TMemoryInfo> ParseMemoryInfo(const std::string& text) {
  std::optional<std::size_t> total, available;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    static const std::string kTotal = "MemTotal:", kAvailable = "MemAvailable:";
    if (line.compare(0, kTotal.size(), kTotal) == 0)
      total = KiloBytes(line, kTotal.size());
    else if (line.compare(0, kAvailable.size(), kAvailable) == 0)
      available = KiloBytes(line, kAvailable.size());
  }
  if (!total || !available) return std::nullopt;
  return TMemoryInfo{*total, *available};
}

std::optional<TMemoryInfo> ReadMemoryInfo(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // The file is a few kilobytes; a longer one is not the kernel's.
  std::string text(64 * 1024, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  return ParseMemoryInfo(text);
}

bool MemoryRunsLow(const std::optional<TMemoryInfo>& info, std::size_t kept) {
  if (!info || info->Total == 0) return false;
  return info->Available < info->Total / 10 || info->Available < kept;
}
