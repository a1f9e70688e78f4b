#include "document/UndoRedo.h"

#include <zlib.h>

#include <algorithm>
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

// ---- the history ----

TUndoRedo::TUndoRedo(TPostToUiThread post)
    : post_(std::move(post)), alive_(std::make_shared<TUndoRedo*>(this)) {}

void TUndoRedo::Push(std::unique_ptr<TBitmap32Stream> stream) {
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

std::unique_ptr<TBitmap32> TUndoRedo::Step(TStreamList& from, TStreamList& to,
                                           const TBitmap32& current, bool compress) {
  if (from.empty()) return nullptr;
  std::unique_ptr<TBitmap32> result;
  try {
    result = DecodeState(*from.front());
  } catch (const EUndoStateError&) {
    total_ -= from.front()->Size();
    from.pop_front();
    if (OnChange) OnChange(*this);
    throw;
  }
  auto saved = std::make_unique<TBitmap32Stream>();
  EncodeState(*saved, current, compress);
  const std::int64_t savedSize = saved->Size();
  to.push_front(std::move(saved));
  total_ += savedSize - from.front()->Size();
  from.pop_front();
  return result;
}

std::unique_ptr<TBitmap32> TUndoRedo::Undo(const TBitmap32& current, bool compress) {
  return Step(undo_, redo_, current, compress);
}

std::unique_ptr<TBitmap32> TUndoRedo::Redo(const TBitmap32& current, bool compress) {
  return Step(redo_, undo_, current, compress);
}

// ---- capture ----

// The one capture on its way. The thread touches only Copy and Stream; Owner is looked at
// on the user-interface thread when the completion runs.
class TUndoThread {
 public:
  ~TUndoThread() { Wait(); }
  void Wait() {
    if (Thread.joinable()) Thread.join();
  }

  TBitmap32 Copy;
  bool Compress = false;
  std::unique_ptr<TBitmap32Stream> Stream;
  std::weak_ptr<TUndoRedo*> Owner;
  std::thread Thread;
};

namespace {

// Both touched on the user-interface thread only.
bool captureBusy = false;
std::unique_ptr<TUndoThread> capture;

void LowerThreadPriority() {
#ifdef __linux__
  // Well below the user-interface thread, still above the idle level (best effort).
  const auto tid = id_t(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, std::min(nice + 10, 18));
#endif
}

void EncodeCopy(TUndoThread& t) {
  try {
    auto stream = std::make_unique<TBitmap32Stream>();
    EncodeState(*stream, t.Copy, t.Compress);
    t.Stream = std::move(stream);
  } catch (...) {
    // Out of memory: this change gets no undo state.
  }
  t.Copy = TBitmap32();
}

// On the user-interface thread: store the state, or drop it when its history is gone.
void FinishCapture() {
  struct Clear {
    ~Clear() { captureBusy = false; }
  } clear;
  std::unique_ptr<TUndoThread> t = std::move(capture);
  if (!t) return;
  t->Wait();
  if (const auto owner = t->Owner.lock(); owner && t->Stream) (*owner)->Push(std::move(t->Stream));
}

}  // namespace

bool CaptureBusy() {
  return captureBusy;
}

TUndoRedo::~TUndoRedo() {
  // The queued completion finds alive_ expired and discards the state; waiting here keeps
  // the thread from outliving the document.
  if (capture && capture->Owner.lock() == alive_) capture->Wait();
}

void StartCapture(TUndoRedo& history, const TBitmap32& marks, bool compress) {
  if (captureBusy) return;
  captureBusy = true;
  auto t = std::make_unique<TUndoThread>();
  try {
    // An exact copy: marks of partial alpha (imported ones) come back unchanged on undo.
    t->Copy.Assign(&marks);
  } catch (...) {
    captureBusy = false;
    throw;
  }
  t->Compress = compress;
  t->Owner = history.alive_;
  capture = std::move(t);
  TUndoThread* raw = capture.get();
  if (history.post_) {
    try {
      raw->Thread = std::thread([raw, post = history.post_] {
        LowerThreadPriority();
        EncodeCopy(*raw);
        try {
          post(FinishCapture);
        } catch (...) {
          // Nothing can reach the user-interface thread now; keep the process alive.
        }
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: encode here instead.
    }
  }
  EncodeCopy(*raw);
  FinishCapture();
}
