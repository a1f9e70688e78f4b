#include <chrono>

#include "cli/Colorize.h"
#include "engine/FastColorize.h"

TBitmap32 ColorizeFastCli(const TBitmap32& source, const TBitmap32& marks, const TFastParams& o,
                          TCliRun& run) {
  // Timed as the editor's Process command times it: building the colorizer, setting its
  // parameters, colorizing and releasing it.
  const auto start = std::chrono::steady_clock::now();
  TBitmap32 result = ColorizeFast(source, marks, o);
  run.Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
               .count();
  return result;
}
