// The job record of one run of the optimisation method, and the method itself (Run).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gr32/GR32.h"

class TColorize {
 public:
  TColorize() = default;
  TColorize(const TColorize&) = delete;
  TColorize& operator=(const TColorize&) = delete;

  // Inputs, owned by whoever made the job; Marks has Source's size.
  const TBitmap32* Source = nullptr;
  const TBitmap32* Marks = nullptr;
  // Made by the run; the job's creator takes it over.
  std::unique_ptr<TBitmap32> Result;
  std::int32_t BlockSize = 85000;
  // Written by the worker, read by the user-interface thread (and Cancelled the other way
  // round): single values, relaxed order, a stale read only delays the bar or the stop.
  std::atomic<std::int32_t> ProgressPos{0};
  std::atomic<std::int32_t> ProgressMax{0};
  std::function<void(TColorize&)> OnProgress;
  std::atomic<bool> Cancelled{false};

  void SetProgress(std::int32_t value);
  std::int32_t ProgressMaximum() const;

  // The whole run on Source and Marks; leaves Result set. Throws on bad input or when
  // memory runs out (Result then stays empty).
  void Run();
  // One level: direct or by blocks; fills Result.
  void Solve();
};
