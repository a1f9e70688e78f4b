// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The propagation queue: TBucketQueue over TChunkPool, the one the colorizer runs, checked
// directly and against the plain model of FastReference; and the per-link reference
// classes TPriorityQueue and TLinkPool.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FastReference.h"
#include "engine/uLinkPool.h"
#include "engine/uPriorityQueue.h"

namespace {

// Pushes (distance, id) pairs, then pops everything; returns the ids with the Base seen at
// each pop.
struct TPopped {
  TLinkRef Link;
  std::int32_t Base;
  bool operator==(const TPopped&) const = default;
};
std::vector<TPopped> Drain(TPriorityQueue& q) {
  std::vector<TPopped> out;
  for (TLinkRef l; (l = q.Pop()) != NoLink;) out.push_back({l, q.Base()});
  return out;
}

}  // namespace

TEST(FastQueue, ServesByDistanceFirstInFirstOutWithinOne) {
  TPriorityQueue q;
  // Equal distances keep their push order; 0 and 255 both fit the first window.
  for (auto [d, id] :
       std::vector<std::pair<int, TLinkRef>>{{5, 1}, {0, 2}, {255, 3}, {5, 4}, {0, 5}, {5, 6}})
    q.Push(d, id);
  EXPECT_EQ(Drain(q), (std::vector<TPopped>{{2, 0}, {5, 0}, {1, 5}, {4, 5}, {6, 5}, {3, 255}}));
  // Empty: Pop gives none and leaves Base; a push at Base comes out next.
  EXPECT_EQ(q.Pop(), NoLink);
  EXPECT_EQ(q.Base(), 255);
  EXPECT_EQ(q.Current(), 255);
  q.Push(255, 7);
  q.Push(300, 8);
  EXPECT_EQ(Drain(q), (std::vector<TPopped>{{7, 255}, {8, 300}}));
}

TEST(FastQueue, BucketIndicesWrapAround) {
  TPriorityQueue q;
  q.Push(250, 1);
  EXPECT_EQ(q.Pop(), 1u);
  ASSERT_EQ(q.Current(), 250);
  // Base + 10 with Current at 250 lands in bucket 4, and still comes out after Base + 5.
  q.Push(260, 2);
  q.Push(255, 3);
  q.Push(505, 4);  // Base + 255: the far end of the window, bucket 249
  EXPECT_EQ(Drain(q), (std::vector<TPopped>{{3, 255}, {2, 260}, {4, 505}}));
  EXPECT_EQ(q.Current(), 249);
  EXPECT_THROW(q.Push(505 + 256, 5), std::out_of_range);
  EXPECT_THROW(q.Push(504, 5), std::out_of_range);
}

TEST(FastQueue, ManyLinksInOneBucketKeepTheirOrderAcrossChunks) {
  // More links than one storage chunk holds, pushed while the bucket is being served.
  TPriorityQueue q;
  for (TLinkRef i = 0; i < 3000; ++i) q.Push(0, i);
  std::vector<TLinkRef> order;
  for (TLinkRef l; (l = q.Pop()) != NoLink;) {
    order.push_back(l);
    if (l < 2000) q.Push(l % 2 ? 1 : 0, 10000 + l);
  }
  std::vector<TLinkRef> expected;
  for (TLinkRef i = 0; i < 3000; ++i) expected.push_back(i);
  for (TLinkRef i = 0; i < 2000; i += 2) expected.push_back(10000 + i);
  for (TLinkRef i = 1; i < 2000; i += 2) expected.push_back(10000 + i);
  EXPECT_EQ(order, expected);
}

TEST(FastQueue, ClearDropsQueuedLinksAndResets) {
  TLinkPool pool(2);
  TPriorityQueue q;
  q.Push(3, pool.Acquire());
  q.Push(4, pool.Acquire());
  q.Pop();
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Base(), 0);
  EXPECT_EQ(q.Current(), 0);
  EXPECT_EQ(q.Pop(), NoLink);
  EXPECT_EQ(pool.FreeCount(), 0u);  // the dropped links do not come back
}

TEST(FastLinkPool, AcquireReleaseAndGrowth) {
  TLinkPool pool(2);
  EXPECT_EQ(pool.FreeCount(), 2u);
  const TLinkRef a = pool.Acquire(), b = pool.Acquire();
  EXPECT_EQ(pool[a].Next, NoLink);
  EXPECT_EQ(pool.Head, NoLink);
  // Empty pool: a new link; releasing it makes the pool one link larger.
  const TLinkRef c = pool.Acquire();
  EXPECT_EQ(pool.Size(), 3u);
  EXPECT_EQ(pool[c].Chroma.Cr, 0);
  pool[c].Distance = 42;
  pool.Release(c);
  pool.Release(a);
  EXPECT_EQ(pool.FreeCount(), 2u);
  // Last released first; other fields as they were.
  EXPECT_EQ(pool.Acquire(), a);
  EXPECT_EQ(pool.Acquire(), c);
  EXPECT_EQ(pool[c].Distance, 42);
  pool.Release(b);
  EXPECT_EQ(pool.Size(), 3u);
}

TEST(FastChroma, SameChromaComparesBothParts) {
  EXPECT_TRUE(SameChroma({3, -4}, {3, -4}));
  EXPECT_FALSE(SameChroma({3, -4}, {-4, 3}));
  EXPECT_FALSE(SameChroma({3, -4}, {3, 4}));
  EXPECT_TRUE(IsSourceChromaMarker({127, 127}));
}

// The queue the colorizer runs: TBucketQueue over TChunkPool, holding TQueuedLink. Each
// element carries an id in its record field.
namespace {

using TQueue = TBucketQueue<TQueuedLink>;
using TPool = TChunkPool<TQueuedLink>;
constexpr std::uint32_t Slots = TPool::ChunkSize - 1;  // usable slots of a chunk

TQueuedLink Element(std::uint32_t id) {
  return TQueuedLink(id, TChroma{std::int8_t(id), std::int8_t(id >> 8)});
}

std::vector<std::uint32_t> DrainIds(TQueue& q) {
  std::vector<std::uint32_t> out;
  for (TQueuedLink l; q.Pop(l);) out.push_back(l.Record());
  return out;
}

}  // namespace

TEST(FastChunkPool, ChunksAreAlignedRecycledLastFreedFirstAndGrowOnDemand) {
  // Room made in advance: whole chunks of 1023 usable slots.
  for (auto [count, capacity] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 0}, {1, Slots}, {Slots, Slots}, {Slots + 1, 2 * Slots}, {1024 * 3, 4 * Slots}})
    EXPECT_EQ(TPool(count).Capacity(), capacity) << count;

  // More chunks than one slab holds; each is aligned to its size, its first slot unused,
  // and none overlaps another.
  TPool pool;
  std::vector<std::uint32_t> chunks;
  for (int i = 0; i < 70; ++i) chunks.push_back(pool.New());
  EXPECT_EQ(pool.Capacity(), 70 * std::size_t(Slots));
  EXPECT_TRUE(TPool::AtEnd(nullptr));
  for (std::uint32_t c : chunks) {
    TQueuedLink* d = pool.Data(c);
    EXPECT_TRUE(TPool::AtEnd(d - 1)) << c;
    EXPECT_FALSE(TPool::AtEnd(d)) << c;
    EXPECT_FALSE(TPool::AtEnd(d + Slots - 1)) << c;
    EXPECT_TRUE(TPool::AtEnd(d + Slots)) << c;
    EXPECT_EQ(TPool::EndOf(d), d + Slots);
    EXPECT_EQ(TPool::EndOf(d + Slots - 1), d + Slots);
    for (std::uint32_t k = 0; k < Slots; ++k) d[k] = Element(c * Slots + k);
  }
  for (std::uint32_t c : chunks)
    for (std::uint32_t k = 0; k < Slots; k += 97)
      ASSERT_EQ(pool.Data(c)[k].Record(), c * Slots + k) << "chunk " << c;

  // Freed chunks come back last freed first, with no growth; then new ones again.
  pool.Free(chunks[3]);
  pool.Free(chunks[60]);
  EXPECT_EQ(pool.New(), chunks[60]);
  EXPECT_EQ(pool.New(), chunks[3]);
  EXPECT_EQ(pool.Capacity(), 70 * std::size_t(Slots));
  EXPECT_EQ(pool.New(), 70u);
  EXPECT_EQ(pool.Capacity(), 71 * std::size_t(Slots));
}

TEST(FastBucketQueue, OrderWithinAndAcrossBucketsAndWholeLevels) {
  TPool pool;
  TQueue q(pool);
  EXPECT_TRUE(q.Empty());
  TQueuedLink out;
  EXPECT_FALSE(q.Pop(out));
  // Buckets by distance, first in first out within one; an offer not taken leaves nothing.
  for (auto [d, id] :
       std::vector<std::pair<int, std::uint32_t>>{{7, 1}, {0, 2}, {255, 3}, {7, 4}, {0, 5}, {1, 6}})
    q.Push(d, Element(id));
  q.PushAtIf(false, 0, Element(99));
  q.PushAtIf(true, 7, Element(7));
  q.PushAtIf(false, 7, Element(98));
  EXPECT_FALSE(q.Empty());
  EXPECT_EQ(DrainIds(q), (std::vector<std::uint32_t>{2, 5, 6, 1, 4, 7, 3}));
  EXPECT_EQ(q.Base(), 255);
  EXPECT_TRUE(q.Empty());

  // A level serves what is pushed at its own distance while it is served, and nothing of
  // the next distance; Base is the level's throughout.
  q.Push(300, Element(10));
  q.Push(300, Element(11));
  q.Push(301, Element(20));
  std::vector<std::uint32_t> served;
  EXPECT_TRUE(q.PopLevel(2, [&](TQueuedLink l, const TQueuedLink*) {
    EXPECT_EQ(q.Base(), 300);
    served.push_back(l.Record());
    if (l.Record() < 13) q.PushAtIf(true, 0, Element(l.Record() + 2));
    q.PushAtIf(true, 1, Element(l.Record() + 20));
  }));
  EXPECT_EQ(served, (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
  served.clear();
  EXPECT_TRUE(q.PopLevel(2, [&](TQueuedLink l, const TQueuedLink*) {
    EXPECT_EQ(q.Base(), 301);
    served.push_back(l.Record());
  }));
  EXPECT_EQ(served, (std::vector<std::uint32_t>{20, 30, 31, 32, 33, 34}));
  EXPECT_FALSE(q.PopLevel(2, [](TQueuedLink, const TQueuedLink*) { ADD_FAILURE(); }));
  EXPECT_EQ(q.Base(), 301);
  EXPECT_EQ(q.PeekAhead(0), nullptr);
  EXPECT_THROW(q.Push(300, Element(0)), std::out_of_range);
  EXPECT_THROW(q.Push(301 + 256, Element(0)), std::out_of_range);

  // An offer not taken at a full chunk takes no new one; the next taken one does.
  TPool own;
  TQueue full(own);
  for (std::uint32_t i = 0; i < Slots; ++i) full.PushAtIf(true, 0, Element(i));
  const std::size_t capacity = own.Capacity();
  full.PushAtIf(false, 0, Element(0));
  EXPECT_EQ(own.Capacity(), capacity);
  full.PushAtIf(true, 0, Element(Slots));
  EXPECT_EQ(own.Capacity(), capacity + Slots);
  EXPECT_EQ(DrainIds(full).size(), Slots + 1);
}

TEST(FastBucketQueue, ManyElementsAcrossChunksAndRefillsReuseTheStorage) {
  TPool pool;
  std::size_t afterFirst = 0;
  for (int cycle = 0; cycle < 4; ++cycle) {
    TQueue q(pool);
    // 5000 in one bucket (five chunks), 2500 in another, served (one by one, or a level at
    // a time) while more arrive.
    for (std::uint32_t i = 0; i < 5000; ++i) q.Push(0, Element(i));
    for (std::uint32_t i = 0; i < 2500; ++i) q.Push(3, Element(100000 + i));
    std::vector<std::uint32_t> order, expected;
    auto serve = [&](TQueuedLink l, const TQueuedLink*) {
      order.push_back(l.Record());
      if (l.Record() < 3000) q.Push(q.Base() + 1, Element(50000 + l.Record()));
    };
    // The serve that takes Base and Current pushes by bucket, as the colorizer does.
    auto serveAt = [&](TQueuedLink l, const TQueuedLink*, std::int32_t base, std::uint32_t at) {
      EXPECT_EQ(base, q.Base());
      EXPECT_EQ(std::int32_t(at), q.Current());
      order.push_back(l.Record());
      q.PushToIf(l.Record() < 3000, at + 1, Element(50000 + l.Record()));
    };
    if (cycle == 0 || cycle == 2)
      for (TQueuedLink l; q.Pop(l);) serve(l, nullptr);
    else if (cycle == 1)
      while (q.PopLevel(4, serve)) {
      }
    else
      while (q.PopLevel(4, serveAt)) {
      }
    for (std::uint32_t i = 0; i < 5000; ++i) expected.push_back(i);
    for (std::uint32_t i = 0; i < 3000; ++i) expected.push_back(50000 + i);
    for (std::uint32_t i = 0; i < 2500; ++i) expected.push_back(100000 + i);
    ASSERT_EQ(order, expected) << "cycle " << cycle;
    EXPECT_TRUE(q.Empty());
    // Refilled, then dropped by Clear or by the destructor.
    for (std::uint32_t i = 0; i < 4000; ++i) q.Push(q.Base() + int(i % 5), Element(i));
    if (cycle == 2) q.Clear();
    if (cycle == 0) afterFirst = pool.Capacity();
    // Every chunk a cycle used went back to the pool: the same load needs no growth.
    EXPECT_EQ(pool.Capacity(), afterFirst) << "cycle " << cycle;
  }
}

// Many random operations against the plain model of FastReference (a double-ended queue per
// bucket): every element, Base and Current after every operation, Empty, the prefetch
// pointers of PopLevel and PeekAhead, over one pool shared by successive queues.
TEST(FastBucketQueue, BehavesAsThePlainModel) {
  std::mt19937 rng(11);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TPool pool;
  std::uint32_t nextId = 0;
  int checks = 0;
  for (int queueNo = 0; queueNo < 4; ++queueNo) {
    TQueue q(pool);
    fastref::BucketQueue model;
    std::size_t modelSize = 0;
    auto push = [&](std::uint32_t offset, bool take) {
      const std::uint32_t id = nextId++;
      q.PushAtIf(take, offset, Element(id));
      if (!take) return;
      fastref::Link l;
      l.Row = int(id);
      model.Push(model.Base() + std::int32_t(offset), l);
      ++modelSize;
    };
    // The model's elements in the order it would serve them, without changing it.
    auto upcoming = [&](std::size_t n) {
      fastref::BucketQueue copy = model;
      std::vector<std::pair<std::uint32_t, std::int32_t>> out;
      for (fastref::Link l; out.size() < n && copy.Pop(l);)
        out.push_back({std::uint32_t(l.Row), copy.Base()});
      return out;
    };
    auto takeFromModel = [&](std::uint32_t got) {
      fastref::Link l;
      ASSERT_TRUE(model.Pop(l));
      --modelSize;
      ASSERT_EQ(got, std::uint32_t(l.Row));
      ASSERT_EQ(q.Base(), model.Base());
    };
    for (int op = 0; op < 6000; ++op) {
      const int kind = uniform(0, 99);
      if (kind < 40) {
        // Mostly near the front, sometimes a burst into one bucket past a chunk's end.
        const std::uint32_t offset = std::uint32_t(uniform(0, 3) ? uniform(0, 6) : uniform(0, 255));
        const int count = uniform(0, 40) == 0 ? uniform(1000, 2500) : uniform(1, 4);
        for (int i = 0; i < count; ++i) push(offset, uniform(0, 3) != 0);
      } else if (kind < 70) {
        TQueuedLink l;
        const bool got = q.Pop(l);
        ASSERT_EQ(got, modelSize > 0);
        if (got) {
          takeFromModel(l.Record());
        } else {
          fastref::Link none;
          ASSERT_FALSE(model.Pop(none));
        }
        if (HasFatalFailure()) return;
      } else if (kind < 90) {
        const std::uint32_t prefetch = std::uint32_t(uniform(1, 8));
        std::vector<std::uint32_t> served;
        std::vector<std::pair<std::size_t, std::uint32_t>> promised;  // position, id
        const bool any = q.PopLevel(prefetch, [&](TQueuedLink l, const TQueuedLink* ahead) {
          if (ahead) promised.push_back({served.size() + prefetch, ahead->Record()});
          served.push_back(l.Record());
          takeFromModel(l.Record());
          // Offers made while serving, at this level and beyond.
          if (uniform(0, 2) == 0) push(std::uint32_t(uniform(0, 2)), uniform(0, 1) == 1);
        });
        ASSERT_EQ(any, !served.empty());
        if (HasFatalFailure()) return;
        for (auto [at, id] : promised) {
          ASSERT_LT(at, served.size());
          ASSERT_EQ(served[at], id);
          ++checks;
        }
        // The whole level was served.
        const auto next = upcoming(1);
        if (any && !next.empty()) {
          ASSERT_GT(next[0].second, q.Base());
        }
      } else if (kind < 98) {
        const std::uint32_t ahead = std::uint32_t(uniform(0, 6));
        if (const TQueuedLink* p = q.PeekAhead(ahead)) {
          const auto next = upcoming(ahead + 1);
          ASSERT_EQ(next.size(), ahead + 1);
          ASSERT_EQ(p->Record(), next[ahead].first);
          ++checks;
        }
      } else {
        q.Clear();
        model = fastref::BucketQueue();
        modelSize = 0;
      }
      ASSERT_EQ(q.Base(), model.Base()) << "operation " << op;
      ASSERT_EQ(q.Current(), model.Current()) << "operation " << op;
      ASSERT_EQ(q.Empty(), modelSize == 0) << "operation " << op;
    }
    TQueuedLink l;
    while (q.Pop(l)) {
      takeFromModel(l.Record());
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(modelSize, 0u);
  }
  EXPECT_GT(checks, 1000);  // the prefetch pointers were there to be checked
}
