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

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// A capture as the document records it, stored once the queue has delivered it.
void Capture(TUndoRedo& history, TCallQueue& queue, const TBitmap32& marks, bool compress) {
  StartCapture(history, marks, compress);
  ASSERT_TRUE(CaptureBusy());
  ASSERT_TRUE(queue.RunOne());
  ASSERT_FALSE(CaptureBusy());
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

  for (int i = 0; i < 2; ++i) {
    auto back = history.Undo(marks, true);
    ASSERT_TRUE(back);
    marks.Assign(back.get());
  }
  EXPECT_TRUE(marks.SamePixels(after[0]));
  EXPECT_EQ(history.UndoList().size(), 1u);
  EXPECT_EQ(history.RedoList().size(), 2u);
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));

  auto forward = history.Redo(marks, false);
  ASSERT_TRUE(forward);
  marks.Assign(forward.get());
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
  EXPECT_EQ(empty.Undo(marks, true), nullptr);
  EXPECT_EQ(empty.Redo(marks, true), nullptr);
  EXPECT_EQ(empty.TotalSize(), 0);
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

TEST(UndoRedo, CaptureWhileBusyIsSkipped) {
  TCallQueue queue;
  TUndoRedo a(queue.Poster()), b(queue.Poster());
  TBitmap32 marks(500, 500);
  StartCapture(a, marks, true);
  // Marks changed right after the capture started must not reach the stored state.
  marks.Clear(0xFF112233);
  StartCapture(a, marks, true);  // the same history
  StartCapture(b, marks, true);  // or another: one capture in the whole process
  ASSERT_TRUE(queue.RunOne());
  EXPECT_FALSE(CaptureBusy());
  EXPECT_EQ(a.UndoList().size(), 1u);
  EXPECT_EQ(b.UndoList().size(), 0u);
  EXPECT_TRUE(DecodeState(*a.UndoList().front())->SamePixels(TBitmap32(500, 500)));
  // A capture that lands after an undo is the newest state and empties the redo list.
  StartCapture(a, marks, true);
  ASSERT_TRUE(a.Undo(marks, true));
  EXPECT_TRUE(a.CanRedo());
  ASSERT_TRUE(queue.RunOne());
  EXPECT_FALSE(a.CanRedo());
  EXPECT_EQ(a.UndoList().size(), 1u);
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
  EXPECT_THROW(history.Undo(second, true), EUndoStateError);
  // The damaged state is gone, the current marks did not go to the redo list.
  EXPECT_EQ(history.UndoList().size(), 1u);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.TotalSize(), SumOfSizes(history));
  EXPECT_EQ(changes, 1);
  const auto back = history.Undo(second, true);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->SamePixels(first));
}
