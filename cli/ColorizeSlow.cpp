#include "cli/Colorize.h"

#include <stdexcept>

bool ColorizeSlowCli(const TBitmap32&, const TBitmap32&, int, TBitmap32&) {
  throw std::runtime_error("the slow method is not available yet");
}
