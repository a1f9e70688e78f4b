#include "engine/FastColorize.h"

#include "engine/uColorization.h"

TBitmap32 ColorizeFast(const TBitmap32& source, const TBitmap32& marks, const TFastParams& params) {
  TColorization colorizer(source);
  colorizer.SetBlendFactor(params.BlendFactor);
  colorizer.SetRelevanceFactor(params.RelevanceFactor);
  colorizer.SetDenoise(params.Denoise);
  return colorizer.ColorizeBitmap(marks);
}
