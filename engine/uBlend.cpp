#include "engine/uBlend.h"

std::int32_t RelevanceFactor = 3;
