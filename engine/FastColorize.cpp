// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/FastColorize.h"

#include "engine/uColorization.h"

TFastMemory::TFastMemory() : buffers_(std::make_unique<TFastBuffers>()) {}
TFastMemory::~TFastMemory() = default;

std::size_t TFastMemory::Bytes() const {
  return buffers_->Bytes();
}

void TFastMemory::Release() {
  buffers_->Release();
}

TBitmap32 ColorizeFast(const TBitmap32& source, const TBitmap32& marks, const TFastParams& params,
                       const std::atomic<bool>* cancel, TFastMemory* memory) {
  TFastBuffers* kept = memory ? memory->buffers_.get() : nullptr;
  TColorization colorizer(source, kept);
  if (colorizer.TookKeptBuffers()) ++memory->reuses_;
  // Given back whichever way the run ends: a cancelled run leaves records the next one
  // clears anyway.
  struct TGiveBack {
    TColorization& c;
    TFastBuffers* kept;
    ~TGiveBack() {
      if (kept) c.KeepBuffers(*kept);
    }
  } giveBack{colorizer, kept};
  colorizer.SetCancelFlag(cancel);
  // The propagation on every usable core (the serial loop where a team does not pay): the
  // same picture, in 0.63 of the time at 12 MP and 0.9 at 1 MP on seven cores.
  colorizer.SetThreads(0);
  colorizer.SetBlendFactor(params.BlendFactor);
  colorizer.SetRelevanceFactor(params.RelevanceFactor);
  colorizer.SetDenoise(params.Denoise);
  return colorizer.ColorizeBitmap(marks);
}
