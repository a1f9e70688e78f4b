/*
 * Defines the shared acceptance factor, constant-initialized before dynamic initializers run.
 */
#include "engine/uBlend.h"

std::atomic<std::int32_t> RelevanceFactor{3};
