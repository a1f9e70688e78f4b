// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the marking tools need beyond the document window's own handlers.
#pragma once

#include "platform/gr32/GR32.h"

class TImgView32;
class QPoint;

// Every pixel of bitmap equal to oldColor in all 32 bits becomes newColor.
void ReplaceColorEverywhere(TColor32 newColor, TColor32 oldColor, TBitmap32& bitmap);

// The colour the view shows at a point of its drawing surface (checkerboard, picture,
// marks); 0x00000000 outside that surface.
TColor32 ViewPixel(TImgView32& view, const QPoint& p);

// Whether the Space key is down now (tracked from the application's key events, since the
// window system offers no query of a single key's state).
bool SpaceKeyDown();
// Starts watching the Space key; called at start-up, so that a press made before the
// pointer first reaches a document counts.
void TrackSpaceKey();
