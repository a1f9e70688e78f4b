// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/uBlend.h"

std::atomic<std::int32_t> RelevanceFactor{3};
