#include <gtest/gtest.h>

#include <vector>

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
