// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The program's own tool cursors, drawn at start-up and registered under fixed numbers.
#pragma once

#include <QCursor>

enum TCursorId { crEyedrop = 32, crZoom = 33, crHand = 34, crHandClosed = 35 };

// Draws and registers the four cursors; later calls do nothing.
void RegisterToolCursors();
// The registered cursor (registering on first use); the arrow for unknown numbers.
QCursor ToolCursor(int id);
