// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Memory for the block solves of the slow method. Every block asks for about the same large
// buffers as the one before it on the same thread; fresh pages for each of them cost a page
// fault per 4 KB and the kernel time to clear it. Large buffers therefore come from pages
// the thread keeps across blocks (a freed buffer waits for the next one of about its size),
// and go back to the system when the thread ends, so nothing stays resident after a run.
// Small buffers come from malloc.
#pragma once

#include <cstddef>
#include <new>

namespace blockcache {

// As malloc, calloc, realloc and free (null on failure; Free and Reallocate take null).
// A buffer may be freed on any thread: it then joins that thread's pages.
void* Allocate(std::size_t bytes) noexcept;
void* AllocateZeroed(std::size_t count, std::size_t size) noexcept;
void* Reallocate(void* p, std::size_t bytes) noexcept;
void Free(void* p) noexcept;

// A run whose block solves are followed by large buffers of its own: while a hand-off is
// open (opens nest), the pages of threads that end wait in a pool instead of going back
// to the system, and AllocateStitched moves them, by the page tables, into one buffer:
// no fault and no clearing for pages that are there already. The last close hands what
// is left back.
void OpenHandOff() noexcept;
void CloseHandOff() noexcept;
// A buffer of `bytes` (rounded up to pages) whose first `reuse` bytes are made of the
// pool's pages and this thread's kept ones as far as they go, unset; the rest is fresh
// (zero). Null on failure. Freed by FreeStitched with the same size.
void* AllocateStitched(std::size_t bytes, std::size_t reuse) noexcept;
void FreeStitched(void* p, std::size_t bytes) noexcept;

// Hands the pages this thread keeps back to the system now.
void ReleaseThreadCache() noexcept;
// Bytes all threads together keep at most: a 16th of the address-space limit under one,
// without one no bound (each thread then keeps up to 160 MB).
std::size_t MostKeptBytes() noexcept;
// Bytes this thread keeps for later buffers (for tests).
std::size_t ThreadCacheBytes() noexcept;

// For containers that live inside a block solve.
template <class T>
struct TAllocator {
  using value_type = T;
  TAllocator() = default;
  template <class U>
  TAllocator(const TAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    if (void* p = Allocate(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { Free(p); }
  template <class U>
  bool operator==(const TAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace blockcache
