// The fast method's one entry point with its parameters, as the editor's Process command
// and tintavo-cli run it.
#pragma once

#include <atomic>

#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

struct TFastParams {
  double BlendFactor = settings::BF.Default;
  int RelevanceFactor = settings::RF.Default;
  bool Denoise = settings::UseFilter.Default != 0;
};

// A new picture of source's size: builds the colorizer, sets the parameters, colorizes
// (see TColorization) and releases the colorizer. Throws EColorizationError for a source
// wider or taller than 32767 pixels, and EColorizationCancelled once cancel (when given)
// is set, as it is looked at between distance levels.
TBitmap32 ColorizeFast(const TBitmap32& source, const TBitmap32& marks, const TFastParams& params,
                       const std::atomic<bool>* cancel = nullptr);
