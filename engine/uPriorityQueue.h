// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Monotone bucket queue of 256 distances: hands out elements by increasing distance, first
// in first out within one distance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/uLink.h"

// Storage for queued elements in fixed-size chunks, recycled through a free list: it grows
// to the largest number of chunks in use at once and never shrinks, so a store kept by its
// owner serves later queues without new allocations. A chunk is a block aligned to its own
// size whose first slot stays unused, so that a pointer into it has reached the chunk's end
// (or is null) exactly when it is aligned to the chunk size: a queue finds a full chunk
// without keeping its end.
template <class T>
class TChunkPool {
 public:
  static constexpr std::uint32_t ChunkSize = 1024;  // slots, the first unused
  static constexpr std::size_t ChunkBytes = ChunkSize * sizeof(T);
  static_assert((ChunkBytes & (ChunkBytes - 1)) == 0, "chunks must be a power of two in size");
  static constexpr std::uint32_t NoChunk = 0xFFFFFFFFu;

  // Room for at least count elements, made in advance.
  explicit TChunkPool(std::size_t count = 0) {
    while (std::size_t(chunks_.size()) * (ChunkSize - 1) < count) Free(Make());
  }
  TChunkPool(const TChunkPool&) = delete;
  TChunkPool& operator=(const TChunkPool&) = delete;

  std::uint32_t New() {
    if (free_ == NoChunk) return Make();
    const std::uint32_t c = free_;
    free_ = next_[c];
    next_[c] = NoChunk;
    return c;
  }
  void Free(std::uint32_t c) {
    next_[c] = free_;
    free_ = c;
  }
  // The first usable slot of chunk c.
  T* Data(std::uint32_t c) { return chunks_[c] + 1; }
  std::uint32_t& Next(std::uint32_t c) { return next_[c]; }
  // Whether p, a pointer into a chunk or null, is at a chunk's end.
  static bool AtEnd(const T* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & (ChunkBytes - 1)) == 0;
  }
  // The end of the chunk that p points into (p not at its end).
  static const T* EndOf(const T* p) {
    return reinterpret_cast<const T*>((reinterpret_cast<std::uintptr_t>(p) | (ChunkBytes - 1)) + 1);
  }
  // Elements of storage made so far.
  std::size_t Capacity() const { return chunks_.size() * std::size_t(ChunkSize - 1); }

 private:
  // Chunks are cut from slabs of several, so that aligning them costs one chunk per slab
  // rather than up to one per chunk.
  static constexpr std::uint32_t SlabChunks = 32;
  std::uint32_t Make() {
    if (slabLeft_ == 0) {
      slabs_.push_back(std::make_unique<unsigned char[]>((SlabChunks + 1) * ChunkBytes));
      const auto base = reinterpret_cast<std::uintptr_t>(slabs_.back().get());
      slabNext_ = reinterpret_cast<T*>((base + ChunkBytes - 1) & ~std::uintptr_t(ChunkBytes - 1));
      slabLeft_ = SlabChunks;
    }
    T* p = slabNext_;
    slabNext_ += ChunkSize;
    --slabLeft_;
    std::uninitialized_default_construct_n(p, ChunkSize);
    chunks_.push_back(p);
    next_.push_back(NoChunk);
    return std::uint32_t(chunks_.size() - 1);
  }
  static_assert(std::is_trivially_destructible_v<T>);
  std::vector<std::unique_ptr<unsigned char[]>> slabs_;
  T* slabNext_ = nullptr;
  std::uint32_t slabLeft_ = 0;
  std::vector<T*> chunks_;
  std::vector<std::uint32_t> next_;
  std::uint32_t free_ = NoChunk;
};

// The bucket queue over elements of type T, its storage drawn from a chunk pool.
// Bucket k holds the elements of distance Base + ((k - Current) mod 256).
template <class T>
class TBucketQueue {
  using Pool = TChunkPool<T>;

 public:
  explicit TBucketQueue(Pool& pool) : pool_(pool) {}
  TBucketQueue(const TBucketQueue&) = delete;
  TBucketQueue& operator=(const TBucketQueue&) = delete;
  ~TBucketQueue() { Clear(); }

  // The caller keeps Base <= distance <= Base + 255.
  void Push(std::int32_t distance, const T& element) {
    const std::uint32_t offset = std::uint32_t(distance) - std::uint32_t(base_);
    if (offset > 255) throw std::out_of_range("Queue distance outside the current window");
    PushAtIf(true, offset, element);
  }
  // Push at distance Base + offset (offset 0..255) when take is true, else nothing; the
  // common case runs without a branch on take, whose outcome is as good as random.
  void PushAtIf(bool take, std::uint32_t offset, const T& element) {
    PushToIf(take, current_ + offset, element);
  }
  // The same with the bucket named by Current + offset (mod 256) itself: a caller that
  // keeps Current in a register while serving a level saves reading it on every push.
  void PushToIf(bool take, std::uint32_t bucket, const T& element) {
    TBucket& b = buckets_[bucket & 255];
    if (Pool::AtEnd(b.Tail)) [[unlikely]] {
      if (!take) return;
      Grow(b);
    }
    *b.Tail = element;  // the slot past the tail is free: written in any case
    b.Tail += take ? 1 : 0;
  }

  // Takes an element of the smallest distance into element and returns true, Base then
  // being that distance; false when the queue is empty (Base then stays as it was, and
  // Current has made a full turn back to where it was).
  bool Pop(T& element) {
    for (std::uint32_t k = 0; k < 256; ++k) {
      TBucket& b = buckets_[current_];
      if (b.Head != b.Tail) {
        base_ = std::int32_t(std::uint32_t(base_) + k);
        if (Pool::AtEnd(b.Head)) [[unlikely]]
          NextHeadChunk(b);
        element = *b.Head++;
        if (b.Head == b.Tail) {
          // Empty again: start over at the beginning of its tail chunk.
          if (b.HeadChunk != b.TailChunk) {
            pool_.Free(b.HeadChunk);
            b.HeadChunk = b.TailChunk;
          }
          b.Head = b.Tail = pool_.Data(b.TailChunk);
        }
        return true;
      }
      current_ = (current_ + 1) & 255;
    }
    return false;
  }

  // Serves every element of the smallest distance, those pushed at that distance while
  // serving included, in the order Pop would: serve(element, ahead) gets each one and the
  // element `prefetch` places after it in the same chunk (or nullptr); a serve that takes
  // two more arguments gets Base and Current too, which stay as they are while the level
  // is served. Returns false when the queue is empty. Base is that distance throughout.
  template <class Serve>
  bool PopLevel(std::uint32_t prefetch, Serve&& serve) {
    for (std::uint32_t k = 0; k < 256; ++k) {
      TBucket& b = buckets_[current_];
      if (b.Head != b.Tail) {
        base_ = std::int32_t(std::uint32_t(base_) + k);
        const std::int32_t base = base_;
        const std::uint32_t current = current_;
        // Pushes move only the tail (the bucket holds a chunk, so a push never sets the
        // head): the head and its chunk stay in registers while the level is served.
        T* head = b.Head;
        std::uint32_t headChunk = b.HeadChunk;
        while (head != b.Tail) {
          if (Pool::AtEnd(head)) [[unlikely]] {
            const std::uint32_t c = headChunk;
            headChunk = pool_.Next(c);
            head = pool_.Data(headChunk);
            pool_.Free(c);
          }
          const T* ahead = head + prefetch;
          const T* end = headChunk == b.TailChunk ? b.Tail : Pool::EndOf(head);
          const T element = *head++;
          if constexpr (std::is_invocable_v<Serve, T, const T*, std::int32_t, std::uint32_t>)
            serve(element, ahead < end ? ahead : nullptr, base, current);
          else
            serve(element, ahead < end ? ahead : nullptr);
        }
        b.Head = head;
        b.HeadChunk = headChunk;
        if (b.HeadChunk != b.TailChunk) {
          pool_.Free(b.HeadChunk);
          b.HeadChunk = b.TailChunk;
        }
        b.Head = b.Tail = pool_.Data(b.TailChunk);
        return true;
      }
      current_ = (current_ + 1) & 255;
    }
    return false;
  }

  // The element that Pop would take `ahead` places after the next one, when it lies in
  // the current bucket's head chunk, or nullptr: lets the caller prefetch what it will
  // touch.
  const T* PeekAhead(std::uint32_t ahead) const {
    const TBucket& b = buckets_[current_];
    if (b.Head == b.Tail || Pool::AtEnd(b.Head)) return nullptr;
    const T* p = b.Head + ahead;
    if (p < Pool::EndOf(b.Head) && (b.HeadChunk != b.TailChunk || p < b.Tail)) return p;
    return nullptr;
  }

  // Base and Current back to 0, every bucket emptied (its storage back to the pool).
  void Clear() {
    base_ = 0;
    current_ = 0;
    for (TBucket& b : buckets_) {
      for (std::uint32_t c = b.HeadChunk; c != Pool::NoChunk;) {
        const std::uint32_t next = c == b.TailChunk ? Pool::NoChunk : pool_.Next(c);
        pool_.Free(c);
        c = next;
      }
      b = TBucket{};
    }
  }

  bool Empty() const {
    for (const TBucket& b : buckets_)
      if (b.Head != b.Tail) return false;
    return true;
  }
  std::int32_t Base() const { return base_; }
  std::int32_t Current() const { return std::int32_t(current_); }

 private:
  // A bucket is a chain of chunks from HeadChunk to TailChunk; it is empty when Head
  // equals Tail.
  // Both pointers null while no chunk is held; either may stand at the end of its chunk.
  struct TBucket {
    T* Head = nullptr;  // next element to pop
    T* Tail = nullptr;  // next free slot
    std::uint32_t HeadChunk = Pool::NoChunk, TailChunk = Pool::NoChunk;
    std::uint64_t Unused = 0;  // a power of two in size, for cheap indexing
  };

  void Grow(TBucket& b) {
    const std::uint32_t c = pool_.New();
    T* data = pool_.Data(c);
    if (b.TailChunk == Pool::NoChunk) {
      b.HeadChunk = c;
      b.Head = data;
    } else {
      pool_.Next(b.TailChunk) = c;
    }
    b.TailChunk = c;
    b.Tail = data;
  }
  void NextHeadChunk(TBucket& b) {
    const std::uint32_t c = b.HeadChunk;
    b.HeadChunk = pool_.Next(c);
    b.Head = pool_.Data(b.HeadChunk);
    pool_.Free(c);
  }

  Pool& pool_;
  std::array<TBucket, 256> buckets_{};
  std::int32_t base_ = 0;
  std::uint32_t current_ = 0;
};

// The queue of pool links: Push(distance, link) with the link's Distance set beforehand to
// the same value; Pop gives a link of the smallest distance or NoLink. Clear drops the
// links still queued; they do not go back to any pool.
class TPriorityQueue {
 public:
  TPriorityQueue() : queue_(storage_) {}

  void Push(std::int32_t distance, TLinkRef link) { queue_.Push(distance, link); }
  TLinkRef Pop() {
    TLinkRef link;
    return queue_.Pop(link) ? link : NoLink;
  }
  void Clear() { queue_.Clear(); }
  bool Empty() const { return queue_.Empty(); }
  std::int32_t Base() const { return queue_.Base(); }
  std::int32_t Current() const { return queue_.Current(); }

 private:
  TChunkPool<TLinkRef> storage_;
  TBucketQueue<TLinkRef> queue_;
};
