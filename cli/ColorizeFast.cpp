#include <chrono>
#include <cstdio>

#include "cli/Colorize.h"
#include "engine/FastColorize.h"

TBitmap32 ColorizeFastCli(const TBitmap32& source, const TBitmap32& marks, const TFastParams& o) {
  // Timed as the editor's Process command times it: building the colorizer, setting its
  // parameters, colorizing and releasing it.
  const auto start = std::chrono::steady_clock::now();
  TBitmap32 result = ColorizeFast(source, marks, o);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::fprintf(stderr, "Rendered in %lld ms\n", static_cast<long long>(ms));
  return result;
}
