#include "cli/Colorize.h"

#include <stdexcept>

TBitmap32 ColorizeFastCli(const TBitmap32&, const TBitmap32&, const TFastOptions&) {
  throw std::runtime_error("the fast method is not available yet");
}
