// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "document/UndoRedo.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

static_assert(std::endian::native == std::endian::little,
              "the state layout stores pixels in memory order (blue, green, red, alpha)");

// ---- TBitmap32Stream ----

void TBitmap32Stream::Seek(std::int64_t position) {
  position_ = std::size_t(std::clamp<std::int64_t>(position, 0, Size()));
}

void TBitmap32Stream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TBitmap32Stream::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, bytes, count);
  position_ += count;
}

std::size_t TBitmap32Stream::Read(void* bytes, std::size_t count) {
  const std::size_t n = std::min(count, data_.size() - position_);
  if (n == 0) return 0;
  std::memcpy(bytes, data_.data() + position_, n);
  position_ += n;
  return n;
}

// ---- encoding ----

namespace {

constexpr std::size_t HeaderSize = 8;
// zlib counts in 32-bit units; feed and drain it in pieces well below that.
constexpr std::size_t ZlibChunk = std::size_t(1) << 30;

void PutInt32(std::uint8_t* p, std::int32_t v) {
  const auto u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(u >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(p[i]) << (8 * i);
  return std::int32_t(u);
}

[[noreturn]] void Damaged(const std::string& why) {
  throw EUndoStateError("Damaged undo state: " + why);
}

// Deflate (zlib format, level 1) of the header and the pixels into out.
void Compress(std::vector<std::uint8_t>& out, const std::uint8_t* header,
              const std::uint8_t* pixels, std::size_t pixelBytes) {
  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) throw std::runtime_error("Cannot start the undo compressor");
  struct Guard {
    z_stream* z;
    ~Guard() { deflateEnd(z); }
  } guard{&z};

  // Marks are mostly empty and shrink a hundredfold or more; grow when they do not.
  out.assign(std::max<std::size_t>(65536, (HeaderSize + pixelBytes) / 64), 0);
  std::size_t used = 0;
  const auto drain = [&](const std::uint8_t* in, std::size_t n, int flush) {
    for (;;) {
      const std::size_t piece = std::min(n, ZlibChunk);
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = uInt(piece);
      const int f = piece == n ? flush : Z_NO_FLUSH;
      int rc;
      do {
        if (used == out.size()) out.resize(out.size() * 2);
        const std::size_t room = std::min(out.size() - used, ZlibChunk);
        z.next_out = out.data() + used;
        z.avail_out = uInt(room);
        rc = deflate(&z, f);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("Undo compression failed");
        used += room - z.avail_out;
      } while (z.avail_in > 0 || (f == Z_FINISH && rc != Z_STREAM_END));
      in += piece;
      n -= piece;
      if (n == 0) return;
    }
  };
  drain(header, HeaderSize, Z_NO_FLUSH);
  drain(pixels, pixelBytes, Z_FINISH);
  out.resize(used);
  out.shrink_to_fit();
}

// Reads a zlib stream held in memory, in pieces small enough for zlib's 32-bit counts.
class TInflater {
 public:
  explicit TInflater(const std::vector<std::uint8_t>& in) : next_(in.data()), left_(in.size()) {
    if (inflateInit(&z_) != Z_OK) throw std::runtime_error("Cannot start the undo decompressor");
  }
  ~TInflater() { inflateEnd(&z_); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Exactly n bytes into dst; the stream must not end before.
  void ReadExactly(std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
      const std::size_t room = std::min(n, ZlibChunk);
      const int rc = Step(dst, room, Z_NO_FLUSH);
      const std::size_t got = room - z_.avail_out;
      dst += got;
      n -= got;
      if (n > 0 && rc == Z_STREAM_END) Damaged("the data ends early");
    }
  }

  // The stream must end here, with nothing after it.
  void ExpectEnd() {
    std::uint8_t extra;
    for (;;) {
      const int rc = Step(&extra, 1, Z_NO_FLUSH);
      if (z_.avail_out == 0) Damaged("its length does not match its size");
      if (rc == Z_STREAM_END) break;
    }
    if (z_.avail_in != 0 || left_ != 0) Damaged("data follows its end");
  }

 private:
  int Step(std::uint8_t* dst, std::size_t room, int flush) {
    if (z_.avail_in == 0 && left_ > 0) {
      const std::size_t piece = std::min(left_, ZlibChunk);
      z_.next_in = const_cast<Bytef*>(next_);
      z_.avail_in = uInt(piece);
      next_ += piece;
      left_ -= piece;
    }
    z_.next_out = dst;
    z_.avail_out = uInt(room);
    const int rc = inflate(&z_, flush);
    if (rc == Z_OK || rc == Z_STREAM_END) return rc;
    if (rc == Z_BUF_ERROR) {
      if (z_.avail_in == 0 && left_ == 0) Damaged("the data ends early");
      return rc;
    }
    Damaged(z_.msg ? std::string(z_.msg) : "zlib error " + std::to_string(rc));
  }

  z_stream z_{};
  const std::uint8_t* next_;
  std::size_t left_;
};

// Checks the header's size; the pixel data must then hold exactly width × height pixels.
std::size_t PixelBytesOf(std::int32_t w, std::int32_t h) {
  try {
    CheckBitmapSize(w, h);
  } catch (const EBitmapError& e) {
    Damaged(e.what());
  }
  return std::size_t(w) * std::size_t(h) * 4;
}

}  // namespace

void EncodeState(TBitmap32Stream& stream, const TBitmap32& bitmap, bool compress) {
  stream.Clear();
  std::uint8_t header[HeaderSize];
  PutInt32(header, bitmap.Width());
  PutInt32(header + 4, bitmap.Height());
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Bits());
  const std::size_t pixelBytes = bitmap.PixelCount() * 4;
  if (compress) {
    Compress(stream.MutableBytes(), header, pixels, pixelBytes);
  } else {
    auto& out = stream.MutableBytes();
    out.reserve(HeaderSize + pixelBytes);
    out.insert(out.end(), header, header + HeaderSize);
    out.insert(out.end(), pixels, pixels + pixelBytes);
  }
  stream.Compressed = compress;
  stream.Seek(0);
}

std::unique_ptr<TBitmap32> DecodeState(const TBitmap32Stream& stream) {
  const std::vector<std::uint8_t>& in = stream.Bytes();
  auto bmp = std::make_unique<TBitmap32>();
  bmp->DrawMode = TDrawMode::dmBlend;

  if (!stream.Compressed) {
    if (in.size() < HeaderSize) Damaged("too short");
    const std::int32_t w = GetInt32(in.data()), h = GetInt32(in.data() + 4);
    const std::size_t n = PixelBytesOf(w, h);
    if (in.size() != HeaderSize + n) Damaged("its length does not match its size");
    bmp->SetSize(w, h);
    if (n) std::memcpy(bmp->Bits(), in.data() + HeaderSize, n);
    return bmp;
  }

  TInflater z(in);
  std::uint8_t header[HeaderSize];
  z.ReadExactly(header, HeaderSize);
  const std::int32_t w = GetInt32(header), h = GetInt32(header + 4);
  const std::size_t n = PixelBytesOf(w, h);
  // Deflate expands at most about 1032:1, so a short stream cannot hold a huge picture:
  // refuse it before allocating.
  if (n / 1032 > in.size() + 64) Damaged("its size does not fit its length");
  bmp->SetSize(w, h);
  z.ReadExactly(reinterpret_cast<std::uint8_t*>(bmp->Bits()), n);
  // Nothing may follow the pixels but the end of the zlib stream.
  z.ExpectEnd();
  return bmp;
}

// ---- the capture queue ----

// One piece of background work: a capture to encode and store in its history, or a state
// already stored raw (by an undo or redo step) to compress in place. The thread touches only
// the job's own fields and reads Target's bytes, which nothing changes while it runs.
struct TUndoJob {
  enum TKind { Capture, Recompress } Kind = Capture;
  std::weak_ptr<TUndoRedo*> Owner;
  TPostToUiThread Post;
  // Capture: the pixels and where they go.
  TBitmap32 Pixels;
  bool Partial = false;
  TRect Area;
  int LayerWidth = 0, LayerHeight = 0;
  bool Compress = false;
  // Recompress: the stored state.
  std::shared_ptr<TBitmap32Stream> Target;
  // Made on the thread; none when memory ran out.
  std::shared_ptr<TBitmap32Stream> Result;
  // What Pixels held when queued: the thread frees them, so the queue counts this instead.
  std::int64_t Bytes = 0;
  std::thread Thread;
  bool Started = false;
  std::atomic<bool> Done{false};

  ~TUndoJob() { Wait(); }
  // On the user-interface thread: store the state, or drop it when its history is gone.
  void Complete();
  void Wait() {
    if (Thread.joinable()) Thread.join();
  }
  bool OwnedBy(const std::shared_ptr<TUndoRedo*>& history) const { return Owner.lock() == history; }
};

namespace {

// Touched on the user-interface thread only; the front job is the one being encoded.
std::deque<std::unique_ptr<TUndoJob>> jobs;

void LowerThreadPriority() {
#ifdef __linux__
  // Well below the user-interface thread, still above the idle level (best effort).
  const auto tid = id_t(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, std::min(nice + 10, 18));
#endif
}

void Work(TUndoJob& job) {
  try {
    auto stream = std::make_shared<TBitmap32Stream>();
    if (job.Kind == TUndoJob::Capture) {
      EncodeState(*stream, job.Pixels, job.Compress);
      stream->Partial = job.Partial;
      stream->Area = job.Area;
      stream->LayerWidth = job.LayerWidth;
      stream->LayerHeight = job.LayerHeight;
    } else {
      const std::vector<std::uint8_t>& raw = job.Target->Bytes();
      if (raw.size() < HeaderSize) return;  // no result: the state stays raw
      Compress(stream->MutableBytes(), raw.data(), raw.data() + HeaderSize,
               raw.size() - HeaderSize);
      stream->Compressed = true;
    }
    job.Result = std::move(stream);
  } catch (...) {
    // Out of memory: a capture gets no undo state, a raw state stays raw.
  }
  job.Pixels = TBitmap32();
}

std::int64_t QueuedBytes() {
  std::int64_t n = 0;
  for (const auto& j : jobs)
    if (!j->Done) n += j->Bytes;
  return n;
}

void FinishCaptures();

// Starts the front job: on its own thread when its history can be reached from there, else
// here and now.
void StartFront() {
  if (jobs.empty() || jobs.front()->Started) return;
  TUndoJob& job = *jobs.front();
  job.Started = true;
  // A raw state that is no longer kept needs no compressing.
  if (job.Kind == TUndoJob::Recompress && job.Target.use_count() == 1) {
    job.Done = true;
    return;
  }
  if (job.Post) {
    try {
      job.Thread = std::thread([&job] {
        LowerThreadPriority();
        Work(job);
        job.Done = true;
        try {
          job.Post(FinishCaptures);
        } catch (...) {
          // Nothing can reach the user-interface thread now; keep the process alive.
        }
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: encode here instead.
    }
  }
  Work(job);
  job.Done = true;
}

// Stores every finished job in order and starts the next; a job still running reports back
// here when it ends. Calling it again changes nothing.
void FinishCaptures() {
  while (!jobs.empty()) {
    StartFront();
    if (!jobs.front()->Done) return;
    std::unique_ptr<TUndoJob> job = std::move(jobs.front());
    jobs.pop_front();
    job->Wait();
    job->Complete();
  }
}

// Runs the front job to its end (waiting for its thread), then stores it.
void FinishFront() {
  if (jobs.empty()) return;
  StartFront();
  jobs.front()->Wait();
  FinishCaptures();
}

// A job that runs on a thread is always stored through its posted call, never here, so a
// capture is on its way until the user-interface thread has received it.
void Enqueue(std::unique_ptr<TUndoJob> job) {
  jobs.push_back(std::move(job));
  if (jobs.size() > 1) return;  // the front job's posted call starts this one
  StartFront();
  if (!jobs.front()->Thread.joinable()) FinishCaptures();
}

// The rectangle's pixels of the bitmap, as a picture of its own.
TBitmap32 CropOf(const TBitmap32& from, const TRect& r) {
  TBitmap32 out;
  if (r.Empty()) return out;
  out.SetSizeUnset(r.Width(), r.Height());
  for (int y = 0; y < r.Height(); ++y)
    std::memcpy(out.ScanLine(y), from.ScanLine(r.Top + y) + r.Left, std::size_t(r.Width()) * 4);
  return out;
}

}  // namespace

bool CaptureBusy() {
  return std::any_of(jobs.begin(), jobs.end(),
                     [](const auto& j) { return j->Kind == TUndoJob::Capture; });
}

// ---- the history ----

TUndoRedo::TUndoRedo(TPostToUiThread post)
    : post_(std::move(post)), alive_(std::make_shared<TUndoRedo*>(this)) {}

TUndoRedo::~TUndoRedo() {
  // Jobs not yet begun go now. One being encoded is waited for, so that its thread does not
  // outlive the document; its queued completion then finds alive_ expired and discards it.
  for (auto it = jobs.begin(); it != jobs.end();) {
    if ((*it)->OwnedBy(alive_) && !(*it)->Started)
      it = jobs.erase(it);
    else
      ++it;
  }
  for (const auto& j : jobs)
    if (j->OwnedBy(alive_)) j->Wait();
}

void TUndoRedo::Push(std::shared_ptr<TBitmap32Stream> stream) {
  ClearRedo();
  if (stream) {
    const std::int64_t size = stream->Size();
    undo_.push_front(std::move(stream));
    total_ += size;
  }
  while (total_ > MaxSize && !undo_.empty()) {
    total_ -= undo_.back()->Size();
    undo_.pop_back();
  }
  if (OnChange) OnChange(*this);
}

void TUndoRedo::ClearRedo() {
  for (const auto& s : redo_) total_ -= s->Size();
  redo_.clear();
}

bool TUndoRedo::Listed(const TBitmap32Stream* stream) const {
  for (const TStreamList* list : {&undo_, &redo_})
    for (const auto& s : *list)
      if (s.get() == stream) return true;
  return false;
}

namespace {

// A capture of the history made now: its pixels wait in the queue, which holds no more
// than the history's limit besides this one (older ones are finished first).
void QueueCapture(const std::shared_ptr<TUndoRedo*>& owner, const TPostToUiThread& post,
                  std::unique_ptr<TUndoJob> job, std::int64_t maxSize) {
  const std::int64_t bytes = std::int64_t(job->Pixels.PixelCount()) * 4;
  job->Bytes = bytes;
  while (!jobs.empty() && QueuedBytes() + bytes > std::max<std::int64_t>(maxSize, 0)) FinishFront();
  job->Owner = owner;
  job->Post = post;
  Enqueue(std::move(job));
}

}  // namespace

void TUndoRedo::BeginChange(const TBitmap32& marks, bool compress) {
  EndChange();
  auto copy = std::make_unique<TBitmap32>();
  // An exact copy: marks of partial alpha (imported ones) come back unchanged on undo.
  copy->Assign(&marks);
  pressed_ = std::move(copy);
  touched_ = {};
  pressedCompress_ = compress;
}

void TUndoRedo::Touch(const TRect& area) {
  if (pressed_) touched_ = Union(touched_, Intersect(area, pressed_->BoundsRect()));
}

void TUndoRedo::EndChange() {
  if (!pressed_) return;
  std::unique_ptr<TBitmap32> pressed = std::move(pressed_);
  auto job = std::make_unique<TUndoJob>();
  job->Partial = true;
  job->Area = touched_;
  job->LayerWidth = pressed->Width();
  job->LayerHeight = pressed->Height();
  job->Compress = pressedCompress_;
  job->Pixels = CropOf(*pressed, touched_);
  pressed.reset();
  QueueCapture(alive_, post_, std::move(job), MaxSize);
}

void TUndoRedo::WaitForCaptures() {
  const auto mine = [this] {
    return std::any_of(jobs.begin(), jobs.end(), [this](const auto& j) {
      return j->Kind == TUndoJob::Capture && j->OwnedBy(alive_);
    });
  };
  while (mine()) FinishFront();
}

bool TUndoRedo::Step(TStreamList& from, TStreamList& to, TBitmap32& marks, bool compress,
                     TRect* changed) {
  EndChange();
  WaitForCaptures();
  if (from.empty()) return false;
  const std::shared_ptr<TBitmap32Stream> state = from.front();
  std::unique_ptr<TBitmap32> back;
  try {
    back = DecodeState(*state);
    if (state->Partial &&
        (marks.Width() != state->LayerWidth || marks.Height() != state->LayerHeight ||
         back->Width() != state->Area.Width() || back->Height() != state->Area.Height() ||
         (!state->Area.Empty() && Intersect(state->Area, marks.BoundsRect()) != state->Area)))
      Damaged("its rectangle does not fit the marks");
  } catch (const EUndoStateError&) {
    total_ -= state->Size();
    from.pop_front();
    if (OnChange) OnChange(*this);
    throw;
  }
  // What the step overwrites goes to the other list, raw for now.
  auto saved = std::make_shared<TBitmap32Stream>();
  if (state->Partial) {
    EncodeState(*saved, CropOf(marks, state->Area), false);
    saved->Partial = true;
    saved->Area = state->Area;
    saved->LayerWidth = state->LayerWidth;
    saved->LayerHeight = state->LayerHeight;
    for (int y = 0; y < state->Area.Height(); ++y)
      std::memcpy(marks.ScanLine(state->Area.Top + y) + state->Area.Left, back->ScanLine(y),
                  std::size_t(state->Area.Width()) * 4);
    if (changed) *changed = state->Area;
  } else {
    EncodeState(*saved, marks, false);
    const TDrawMode mode = marks.DrawMode;
    marks = std::move(*back);
    marks.DrawMode = mode;
    if (changed) *changed = marks.BoundsRect();
  }
  const std::int64_t savedSize = saved->Size();
  to.push_front(saved);
  total_ += savedSize - state->Size();
  from.pop_front();
  if (compress && savedSize > std::int64_t(HeaderSize)) {
    auto job = std::make_unique<TUndoJob>();
    job->Kind = TUndoJob::Recompress;
    job->Target = saved;
    job->Owner = alive_;
    job->Post = post_;
    Enqueue(std::move(job));
  }
  return true;
}

bool TUndoRedo::Undo(TBitmap32& marks, bool compress, TRect* changed) {
  return Step(undo_, redo_, marks, compress, changed);
}

bool TUndoRedo::Redo(TBitmap32& marks, bool compress, TRect* changed) {
  return Step(redo_, undo_, marks, compress, changed);
}

void TUndoJob::Complete() {
  const auto owner = Owner.lock();
  if (!owner || !Result) return;
  TUndoRedo& history = **owner;
  if (Kind == Capture) {
    history.Push(std::move(Result));
    return;
  }
  // The compressed bytes replace the raw ones; the count follows if the state is still kept.
  if (history.Listed(Target.get())) history.total_ += Result->Size() - Target->Size();
  Target->MutableBytes().swap(Result->MutableBytes());
  Target->Compressed = true;
}

void StartCapture(TUndoRedo& history, const TBitmap32& marks, bool compress) {
  history.EndChange();
  auto job = std::make_unique<TUndoJob>();
  job->Pixels.Assign(&marks);
  job->LayerWidth = marks.Width();
  job->LayerHeight = marks.Height();
  job->Compress = compress;
  QueueCapture(history.alive_, history.post_, std::move(job), history.MaxSize);
}
