#include "engine/Colorize.h"

#include <stdexcept>

void TColorize::SetProgress(std::int32_t value) {
  ProgressPos.store(value, std::memory_order_relaxed);
  if (OnProgress) OnProgress(*this);
}

std::int32_t TColorize::ProgressMaximum() const {
  return 101;
}

void TColorize::Run() {
  throw std::runtime_error("The optimisation method is not available yet");
}

void TColorize::Solve() {
  Run();
}
