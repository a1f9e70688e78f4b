// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The fast method's one entry point with its parameters, as the editor's Process command
// and tintavo-cli run it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

struct TFastParams {
  double BlendFactor = settings::BF.Default;
  int RelevanceFactor = settings::RF.Default;
  bool Denoise = settings::UseFilter.Default != 0;
};

// The fast method's per-pixel memory, kept by a caller that colorizes again and again
// (the editor's Process command, the live preview): a run of the size of the last one
// takes it over instead of allocating and first touching it afresh. Not shared between
// runs at the same time.
class TFastMemory {
 public:
  TFastMemory();
  ~TFastMemory();
  TFastMemory(const TFastMemory&) = delete;
  TFastMemory& operator=(const TFastMemory&) = delete;
  // Bytes held for the next run.
  std::size_t Bytes() const;
  void Release();
  // Runs that took the kept memory over rather than allocating their own.
  std::size_t Reuses() const { return reuses_; }

 private:
  friend TBitmap32 ColorizeFast(const TBitmap32&, const TBitmap32&, const TFastParams&,
                                const std::atomic<bool>*, TFastMemory*);
  std::unique_ptr<struct TFastBuffers> buffers_;
  std::size_t reuses_ = 0;
};

// A new picture of source's size: builds the colorizer, sets the parameters, colorizes
// (see TColorization) and releases the colorizer, or with memory, leaves its planes and
// records there for the next run (after a cancel too). Throws EColorizationError for a
// source wider or taller than 32767 pixels, and EColorizationCancelled once cancel (when
// given) is set, as it is looked at between distance levels.
TBitmap32 ColorizeFast(const TBitmap32& source, const TBitmap32& marks, const TFastParams& params,
                       const std::atomic<bool>* cancel = nullptr, TFastMemory* memory = nullptr);
