// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A large block that one thread is about to fill, its fresh pages first touched on several
// threads. Every first touch of a page costs a fault that the kernel (in a virtual machine,
// the host) serves; a reader filling a 96 MB project alone spent half its time in them.
#pragma once

#include <cstddef>

// Touches every page of the block once, on up to eight threads, leaving its contents as
// they are. Does nothing for a block under 8 MB or when only one thread fits.
void TouchFreshPages(void* block, std::size_t bytes);
