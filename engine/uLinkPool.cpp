// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/uLinkPool.h"

TLinkPool::TLinkPool(std::size_t count) : links_(count) {
  // Releasing from the last index down makes Acquire hand out 0, 1, 2 and so on.
  for (std::size_t i = count; i-- > 0;) Release(TLinkRef(i));
}

std::size_t TLinkPool::FreeCount() const {
  std::size_t n = 0;
  // An empty list has Head at NoLink, giving 0.
  for (TLinkRef l = Head; l != NoLink; l = links_[l].Next) ++n;
  return n;
}
