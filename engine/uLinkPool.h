// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A pool that recycles queue links so that a run does not make one object per offer.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/uLink.h"

class TLinkPool {
 public:
  // Makes count links in advance, all free.
  explicit TLinkPool(std::size_t count);
  TLinkPool(const TLinkPool&) = delete;
  TLinkPool& operator=(const TLinkPool&) = delete;

  // The first free link with Next cleared; a new link when none is free. The pool grows
  // to the largest number of links out at once and never shrinks.
  TLinkRef Acquire() {
    if (Head == NoLink) {
      links_.emplace_back();
      return TLinkRef(links_.size() - 1);
    }
    const TLinkRef link = Head;
    Head = links_[link].Next;
    links_[link].Next = NoLink;
    return link;
  }
  // Puts the link at the front of the free list; its other fields stay as they were.
  void Release(TLinkRef link) {
    links_[link].Next = Head;
    Head = link;
  }

  // Valid until the next Acquire (which may move the store).
  TLink& operator[](TLinkRef link) { return links_[link]; }
  const TLink& operator[](TLinkRef link) const { return links_[link]; }

  // Every link ever made, free or out.
  std::size_t Size() const { return links_.size(); }
  // Links in the free list (walks it).
  std::size_t FreeCount() const;

  // First free link, or NoLink.
  TLinkRef Head = NoLink;

 private:
  std::vector<TLink> links_;
};
