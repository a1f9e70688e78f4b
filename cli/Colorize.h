// The two colorization methods as tintavo-cli runs them.
#pragma once

#include "engine/FastColorize.h"
#include "platform/gr32/GR32.h"

// Fast method; prints "Rendered in N ms" (building the colorizer and colorizing).
TBitmap32 ColorizeFastCli(const TBitmap32& source, const TBitmap32& marks, const TFastParams& o);
// Slow method with a progress bar on a terminal; Ctrl+C cancels it (returns false), a second
// Ctrl+C ends the tool at once.
bool ColorizeSlowCli(const TBitmap32& source, const TBitmap32& marks, int blockSize,
                     TBitmap32& result);
