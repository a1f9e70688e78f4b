#include "engine/FastColorize.h"

#include "engine/uColorization.h"

TBitmap32 ColorizeFast(const TBitmap32& source, const TBitmap32& marks, const TFastParams& params,
                       const std::atomic<bool>* cancel) {
  TColorization colorizer(source);
  colorizer.SetCancelFlag(cancel);
  colorizer.SetBlendFactor(params.BlendFactor);
  colorizer.SetRelevanceFactor(params.RelevanceFactor);
  colorizer.SetDenoise(params.Denoise);
  return colorizer.ColorizeBitmap(marks);
}
