// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/UndoRedo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "document/Brushes.h"

namespace {

// Stands in for the user-interface thread's queue of calls from other threads.
class TCallQueue {
 public:
  TPostToUiThread Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      cv_.notify_all();
    };
  }
  // Waits for the next posted call and runs it here.
  bool RunOne() {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return !tasks_.empty(); }))
      return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    return true;
  }
  // Runs the calls already posted, without waiting for more.
  void RunPosted() {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// Runs posted calls until every capture on its way has been stored.
void Drain(TCallQueue& queue) {
  while (CaptureBusy()) ASSERT_TRUE(queue.RunOne());
}

// A capture as the document records it, stored once the queue has delivered it (after any
// work queued before it).
void Capture(TUndoRedo& history, TCallQueue& queue, const TBitmap32& marks, bool compress) {
  StartCapture(history, marks, compress);
  ASSERT_TRUE(CaptureBusy());
  Drain(queue);
}

std::int64_t SumOfSizes(const TUndoRedo& h) {
  std::int64_t sum = 0;
  for (const auto* list : {&h.UndoList(), &h.RedoList()})
    for (const auto& s : *list) sum += s->Size();
  return sum;
}

TBitmap32 SparseMarks(int w, int h) {
  TBitmap32 marks(w, h);
  TShapeBrush brush;
  brush.SetSize(20);
  brush.Line(10, 10, w - 10, h / 2, marks, 0xFFFF8000);
  brush.Line(w / 3, h - 10, w / 2, 10, marks, 0xFF0080FF);
  return marks;
}

}  // namespace

TEST(UndoState, LayoutRawAndZlib) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0x11223344);
  b.SetPixel(1, 0, 0xAABBCCDD);
  const std::vector<std::uint8_t> raw = {2,    0,    0,    0,    1,    0,    0,    0,
                                         0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA};
  TBitmap32Stream s;
  EncodeState(s, b, false);
  EXPECT_FALSE(s.Compressed);
  EXPECT_EQ(s.Bytes(), raw);

  EncodeState(s, b, true);
  EXPECT_TRUE(s.Compressed);
  // A zlib header that says "fastest": 0x78 0x01.
  ASSERT_GE(s.Size(), 2);
  EXPECT_EQ(s.Bytes()[0], 0x78);
  EXPECT_EQ(s.Bytes()[1], 0x01);
  std::vector<std::uint8_t> out(64);
  uLongf outLen = uLongf(out.size());
  ASSERT_EQ(uncompress(out.data(), &outLen, s.Bytes().data(), uLong(s.Size())), Z_OK);
  out.resize(outLen);
  EXPECT_EQ(out, raw);

  const TBitmap32 empty;
  for (bool compress : {false, true}) {
    for (const TBitmap32* bmp : std::initializer_list<const TBitmap32*>{&b, &empty}) {
      EncodeState(s, *bmp, compress);
      const auto back = DecodeState(s);
      EXPECT_TRUE(back->SamePixels(*bmp));
      EXPECT_EQ(back->DrawMode, TDrawMode::dmBlend);
    }
  }
}

TEST(UndoState, CompressedSparseMarksAreFarSmaller) {
  const TBitmap32 marks = SparseMarks(1000, 1000);
  TBitmap32Stream s;
  EncodeState(s, marks, true);
  EXPECT_LT(s.Size(), (8 + 1000 * 1000 * 4) / 50);
  EXPECT_TRUE(DecodeState(s)->SamePixels(marks));
}

TEST(UndoState, DamagedStreamsAreRefused) {
  const TBitmap32 marks = SparseMarks(300, 200);
  TBitmap32Stream good, raw;
  EncodeState(good, marks, true);
  EncodeState(raw, marks, false);
  const auto zlibOf = [](std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(compressBound(uLong(bytes.size())));
    uLongf n = uLongf(out.size());
    compress2(out.data(), &n, bytes.data(), uLong(bytes.size()), 1);
    out.resize(n);
    return out;
  };
  using Bytes = std::vector<std::uint8_t>;
  const auto with = [](Bytes b, auto change) {
    change(b);
    return b;
  };
  const struct {
    const char* what;
    bool compressed;
    Bytes bytes;
  } cases[] = {
      {"empty", true, {}},
      {"empty raw", false, {}},
      {"truncated", true, with(good.Bytes(), [](Bytes& b) { b.resize(b.size() / 2); })},
      {"no trailer", true, with(good.Bytes(), [](Bytes& b) { b.resize(b.size() - 4); })},
      {"flipped byte", true, with(good.Bytes(), [](Bytes& b) { b[b.size() / 2] ^= 0x5A; })},
      {"bad checksum", true, with(good.Bytes(), [](Bytes& b) { b.back() ^= 1; })},
      {"bytes after the end", true, with(good.Bytes(), [](Bytes& b) { b.push_back(0); })},
      {"not zlib", true, raw.Bytes()},
      {"size larger than the pixels", true,
       zlibOf(with(raw.Bytes(), [](Bytes& b) { b[0] = 0x2D; }))},  // 301 wide
      {"size smaller than the pixels", true,
       zlibOf(with(raw.Bytes(), [](Bytes& b) { b[4] = 199; }))},
      {"huge size, little data", true, zlibOf({0xFF, 0x7F, 0, 0, 0xFF, 0x1F, 0, 0, 1, 2, 3, 4})},
      {"negative size", true, zlibOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0})},
      {"raw, short", false, with(raw.Bytes(), [](Bytes& b) { b.pop_back(); })},
      {"raw, long", false, with(raw.Bytes(), [](Bytes& b) { b.push_back(0); })},
      {"raw, negative size", false, with(raw.Bytes(), [](Bytes& b) { b[7] = 0x80; })},
      {"raw, header only", false, {1, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TBitmap32Stream s;
    s.Compressed = c.compressed;
    s.MutableBytes() = c.bytes;
    EXPECT_THROW(DecodeState(s), EUndoStateError) << c.what;
  }
}

TEST(UndoRedo, ThreeStrokesUndoTwiceRedoOnce) {
  TCallQueue queue;
  TUndoRedo history(queue.Poster());
  int changes = 0;
  history.OnChange = [&](TUndoRedo& h) {
    EXPECT_EQ(&h, &history);
    ++changes;
  };
  EXPECT_EQ(history.MaxSize, 67108864);
  TBitmap32 marks(200, 100);
  TShapeBrush brush;
  brush.SetSize(5);
  std::vector<TBitmap32> after;  // the marks after each stroke
  for (int i = 0; i < 3; ++i) {
    Capture(history, queue, marks, i % 2 == 0);
    brush.Line(10, 10 + 30 * i, 190, 10 + 30 * i, marks, 0xFF0000FF + (i << 8));
    after.emplace_back().Assign(&marks);
  }
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(history.UndoList().size(), 3u);

  for (int i = 0; i < 2; ++i) ASSERT_TRUE(history.Undo(marks, true));
  EXPECT_TRUE(marks.SamePixels(after[0]));
  EXPECT_EQ(history.UndoList().size(), 1u);
  EXPECT_EQ(history.RedoList().size(), 2u);
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));

  ASSERT_TRUE(history.Redo(marks, false));
  EXPECT_TRUE(marks.SamePixels(after[1]));
  EXPECT_TRUE(history.CanUndo());
  EXPECT_TRUE(history.CanRedo());
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));

  // A new stroke's capture empties the redo list.
  Capture(history, queue, marks, true);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.UndoList().size(), 3u);
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));
  EXPECT_EQ(changes, 4);

  TUndoRedo empty;
  TBitmap32 unchanged;
  unchanged.Assign(&marks);
  EXPECT_FALSE(empty.Undo(marks, true));
  EXPECT_FALSE(empty.Redo(marks, true));
  EXPECT_EQ(empty.TotalSize(), 0);
  EXPECT_TRUE(marks.SamePixels(unchanged));
}

TEST(UndoRedo, MemoryLimit) {
  EXPECT_EQ(UndoMemLimit(4096), 4294967296);
  EXPECT_EQ(UndoMemLimit(9999), 10484711424);
  const TBitmap32 marks(1000, 1000);
  const struct {
    std::int64_t limit;
    std::size_t kept;
  } cases[] = {{UndoMemLimit(1), 0},
               {UndoMemLimit(4), 1},
               {UndoMemLimit(8), 2},
               {UndoMemLimit(16), 3},
               {UndoMemLimit(4096), 3},
               {0, 0},
               {-5, 0}};
  for (const auto& c : cases) {
    TUndoRedo history;  // no queue: captures are stored at once
    history.MaxSize = c.limit;
    for (int i = 0; i < 3; ++i) StartCapture(history, marks, false);
    EXPECT_EQ(history.UndoList().size(), c.kept) << c.limit;
    EXPECT_EQ(history.TotalSize(), std::int64_t(c.kept) * (8 + 1000 * 1000 * 4));
    EXPECT_FALSE(CaptureBusy());
  }
  // The newest is the one kept.
  TUndoRedo history;
  history.MaxSize = UndoMemLimit(4);
  TBitmap32 marked(1000, 1000);
  StartCapture(history, marks, false);
  marked.SetPixel(1, 1, 0xFF00FF00);
  StartCapture(history, marked, false);
  ASSERT_EQ(history.UndoList().size(), 1u);
  EXPECT_TRUE(DecodeState(*history.UndoList().front())->SamePixels(marked));
  // Undo and redo do not trim: a lowered limit holds only from the next capture on.
  history.MaxSize = UndoMemLimit(1);
  EXPECT_TRUE(history.Undo(marked, false));
  EXPECT_TRUE(history.CanRedo());
  EXPECT_GT(history.TotalSize(), history.MaxSize);
}

TEST(UndoRedo, CapturesMadeWhileOneIsOnItsWayWaitTheirTurn) {
  TCallQueue queue;
  TUndoRedo a(queue.Poster()), b(queue.Poster());
  TBitmap32 marks(500, 500);
  StartCapture(a, marks, true);
  // Marks changed right after the capture started must not reach the stored state.
  marks.Clear(0xFF112233);
  StartCapture(a, marks, true);  // the same history
  StartCapture(b, marks, true);  // or another: one at a time in the whole process
  Drain(queue);
  ASSERT_EQ(a.UndoList().size(), 2u);
  EXPECT_EQ(b.UndoList().size(), 1u);
  EXPECT_TRUE(DecodeState(*a.UndoList().back())->SamePixels(TBitmap32(500, 500)));
  EXPECT_TRUE(DecodeState(*a.UndoList().front())->SamePixels(marks));

  // An undo waits for a capture on its way, so it takes back that newest change, and the
  // redo list it fills stays when the capture's own notice comes in later.
  TBitmap32 before;
  before.Assign(&marks);
  StartCapture(a, marks, true);
  marks.Clear(0xFF445566);
  ASSERT_TRUE(a.Undo(marks, true));
  EXPECT_TRUE(marks.SamePixels(before));
  EXPECT_FALSE(CaptureBusy());
  queue.RunPosted();
  EXPECT_TRUE(a.CanRedo());
  EXPECT_EQ(a.UndoList().size(), 2u);
  ASSERT_TRUE(a.Redo(marks, true));
  EXPECT_TRUE(marks.SamePixels(TBitmap32(500, 500, 0xFF445566)));

  // Captures waiting their turn hold no more than the limit: one that would pass it waits
  // for those before it to be stored.
  TUndoRedo c(queue.Poster());
  c.MaxSize = UndoMemLimit(5);
  const TBitmap32 big(1000, 1000);  // 4 MB a copy, a few kB compressed
  StartCapture(c, big, true);
  StartCapture(c, big, true);
  EXPECT_EQ(c.UndoList().size(), 1u);
  Drain(queue);
  EXPECT_EQ(c.UndoList().size(), 2u);
}

TEST(UndoRedo, StrokeStatesHoldTheRectangleTheyTouched) {
  // A 24-megapixel layer without compression: a whole-layer state (96 MB) is over the
  // default limit and kept by none, a stroke's costs what its dabs cover.
  TUndoRedo history;
  TBitmap32 marks(6000, 4000);
  StartCapture(history, marks, false);
  EXPECT_FALSE(history.CanUndo());

  TShapeBrush brush;
  brush.SetSize(30);
  history.BeginChange(marks, false);
  brush.Line(1000, 1000, 1800, 1300, marks, 0xFFFF0000);
  // The union of the dabs, told in two pieces, one partly outside the layer.
  history.Touch({985, 985, 1400, 1200});
  history.Touch({1300, 1100, 1815, 1315});
  history.Touch({5990, 3990, 6100, 4100});
  EXPECT_FALSE(history.CanUndo());  // stored at the release
  history.EndChange();
  ASSERT_EQ(history.UndoList().size(), 1u);
  const TBitmap32Stream& state = *history.UndoList().front();
  EXPECT_TRUE(state.Partial);
  EXPECT_EQ(state.Area, (TRect{985, 985, 6000, 4000}));
  EXPECT_EQ(state.Size(), 8 + std::int64_t(6000 - 985) * (4000 - 985) * 4);

  // A tight stroke costs its rectangle alone.
  TUndoRedo tight;
  TBitmap32 stroked;
  stroked.Assign(&marks);
  tight.BeginChange(marks, false);
  brush.Line(3000, 2000, 3400, 2100, marks, 0xFF00FF00);
  tight.Touch({2985, 1985, 3415, 2115});
  TRect changed;
  ASSERT_TRUE(tight.Undo(marks, false, &changed));  // ends the open change first
  EXPECT_EQ(tight.RedoList().front()->Size(), 8 + 430 * 130 * 4);
  EXPECT_EQ(changed, (TRect{2985, 1985, 3415, 2115}));
  EXPECT_TRUE(marks.SamePixels(stroked));
  ASSERT_TRUE(tight.Redo(marks, false));
  EXPECT_EQ(marks.Pixel(3200, 2050), 0xFF00FF00u);
  EXPECT_EQ(tight.TotalSize(), SumOfSizes(tight));
}

TEST(UndoRedo, StrokeAndWholeStatesUndoAndRedoInTurn) {
  TCallQueue queue;
  TUndoRedo history(queue.Poster());
  TBitmap32 marks(300, 200);
  TShapeBrush brush;
  brush.SetSize(9);
  const TBitmap32 empty(300, 200);
  const auto stroke = [&](int y, TColor32 c) {
    history.BeginChange(marks, true);
    brush.Line(20, y, 280, y, marks, c);
    history.Touch({15, y - 4, 285, y + 5});
  };
  const auto copyOf = [](const TBitmap32& b) {
    TBitmap32 c;
    c.Assign(&b);
    return c;
  };
  stroke(30, 0xFFFF0000);
  const TBitmap32 afterA = copyOf(marks);
  stroke(60, 0xFF00FF00);  // a press while one is open ends that one first
  const TBitmap32 afterB = copyOf(marks);
  StartCapture(history, marks, true);  // a whole-layer change (clear) ends it too
  marks.Clear(NoMarkColor);
  history.BeginChange(marks, true);  // a click that touches nothing (zoom, eyedropper)
  history.EndChange();
  stroke(100, 0xFF0000FF);
  history.EndChange();
  const TBitmap32 last = copyOf(marks);
  Drain(queue);
  ASSERT_EQ(history.UndoList().size(), 5u);

  // Back through every step and forward again, each time to the marks as they were.
  const TBitmap32* back[] = {&empty, &empty, &afterB, &afterA, &empty};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(history.Undo(marks, i % 2 == 0));
    EXPECT_TRUE(marks.SamePixels(*back[i])) << i;
  }
  EXPECT_FALSE(history.Undo(marks, true));
  const TBitmap32* ahead[] = {&afterA, &afterB, &empty, &empty, &last};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(history.Redo(marks, i % 2 == 0));
    EXPECT_TRUE(marks.SamePixels(*ahead[i])) << i;
  }
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));

  // The raw copies an undo or redo makes are compressed in the background, and the count
  // follows.
  const std::int64_t rawTotal = history.TotalSize();
  Drain(queue);
  queue.RunPosted();
  // Each compressed copy comes back as a posted call.
  while (!history.UndoList().front()->Compressed) ASSERT_TRUE(queue.RunOne());
  EXPECT_TRUE(history.UndoList().front()->Compressed);
  EXPECT_LT(history.TotalSize(), rawTotal);
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));
  ASSERT_TRUE(history.Undo(marks, false));
  EXPECT_TRUE(marks.SamePixels(empty));

  // A stroke state that does not fit the marks any more is refused.
  TUndoRedo other;
  TBitmap32 small(50, 50);
  other.BeginChange(small, false);
  other.Touch({10, 10, 20, 20});
  other.EndChange();
  TBitmap32 grown(60, 50);
  EXPECT_THROW(other.Undo(grown, false), EUndoStateError);
  EXPECT_FALSE(other.CanUndo());
}

TEST(UndoRedo, CaptureOutlivingItsHistoryIsDiscarded) {
  TCallQueue queue;
  const TBitmap32 marks = SparseMarks(1500, 1000);
  {
    TUndoRedo doomed(queue.Poster());
    doomed.OnChange = [](TUndoRedo&) { ADD_FAILURE() << "state pushed to a freed history"; };
    StartCapture(doomed, marks, true);
  }
  EXPECT_TRUE(CaptureBusy());
  ASSERT_TRUE(queue.RunOne());  // the completion, queued for the freed history
  EXPECT_FALSE(CaptureBusy());
  // The next capture goes ahead as usual.
  TUndoRedo history(queue.Poster());
  Capture(history, queue, marks, true);
  EXPECT_EQ(history.UndoList().size(), 1u);
}

TEST(UndoRedo, DamagedStateRaisesAndLeavesTheMarks) {
  TUndoRedo history;
  int changes = 0;
  history.OnChange = [&](TUndoRedo&) { ++changes; };
  const TBitmap32 first = SparseMarks(100, 100);
  TBitmap32 second(100, 100, 0xFF0000FF);
  StartCapture(history, first, true);
  StartCapture(history, second, true);
  auto& newest = const_cast<TBitmap32Stream&>(*history.UndoList().front());
  newest.MutableBytes()[newest.Size() / 2] ^= 0xFF;
  changes = 0;
  const TBitmap32 blue(100, 100, 0xFF0000FF);
  EXPECT_THROW(history.Undo(second, true), EUndoStateError);
  EXPECT_TRUE(second.SamePixels(blue));
  // The damaged state is gone, the current marks did not go to the redo list.
  EXPECT_EQ(history.UndoList().size(), 1u);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(history.Undo(second, true));
  EXPECT_TRUE(second.SamePixels(first));
}
