// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The arithmetic of the painting keys: the brush size steps of [ and ], and the zoom step at
// which a picture fits a room.
#pragma once

#include <span>

// The smallest and largest brush sizes the size box takes.
inline constexpr int MinBrushSize = 1;
inline constexpr int MaxBrushSize = 9999;

// The next brush size up (direction > 0) or down: × or ÷ 1.25, rounded, and at least one
// step, so that small brushes change too; kept within MinBrushSize..MaxBrushSize.
int NextBrushSize(int size, int direction);

// The largest of the ascending zoom levels at which a width × height picture fits a
// roomWidth × roomHeight room (its scaled size rounded as the document window rounds it);
// the smallest level when none fits.
int FittingZoomIndex(int width, int height, int roomWidth, int roomHeight,
                     std::span<const float> levels);
