// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/ColourView.h"

#include <array>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "engine/PreviewReduce.h"
#include "engine/RunOnThreads.h"
#include "engine/uColorization.h"

namespace {

// R depends on (Y, Cr) and B on (Y, Cb) alone: both as tables, made once.
struct TRedBlue {
  // Both indices run from -128 to 127, so the two offsets of 128 keep the entry within 0 to 65535:
  // y = 0, c = 0 is entry 128 * 256 + 128 = 32896.
  std::uint8_t R[256 * 256], B[256 * 256];  // [(y + 128) * 256 + (cr or cb) + 128]
};

const TRedBlue& RedBlue() {
  // A local static is initialised once even if several threads get here together, and after that
  // the tables are only read, so they need no lock.
  static const std::unique_ptr<TRedBlue> tables = [] {
    auto t = std::make_unique<TRedBlue>();
    for (int y = -128; y < 128; ++y)
      for (int c = -128; c < 128; ++c) {
        const std::size_t i = std::size_t(y + 128) * 256 + std::size_t(c + 128);
        t->R[i] = YCbCrToRgb(y, 0, c).R;
        t->B[i] = YCbCrToRgb(y, c, 0).B;
      }
    return t;
  }();
  return *tables;
}

// Gives PictureLuma a lookup for pixels with equal red, green and blue. The entries come from
// RgbToYCbCr itself, so the shortcut gives the same Y as the full conversion.
const std::array<std::int8_t, 256>& GreyLuma() {
  static const std::array<std::int8_t, 256> table = [] {
    std::array<std::int8_t, 256> t{};
    for (int g = 0; g < 256; ++g) t[std::size_t(g)] = RgbToYCbCr(g, g, g).Y;
    return t;
  }();
  return table;
}

// G of (y, cb, cr) with part = 0.3917616·cb + 0.81296805·cr: the conversion's rule (the
// integer above the value, clamped) in double precision where the value is clearly between
// two integers, the engine's own conversion where only extended precision can tell.
inline std::uint8_t GreenOf(int y, int cb, int cr, double part) {
  // y is the luma minus 128, so y + 112 is the luma minus 16. For y = 0 without chroma v is about
  // 130.41, f is 130 and the green is 131.
  const double v = 1.16438355 * (y + 112) - part;
  // v lies within ±1024: truncation after the shift is the floor, without a library call.
  const int f = int(v + 1024.0) - 1024;
  // For v = -3.5 the shifted truncation gives f = -4, not -3, so frac is 0.5 and stays within 0 to
  // 1 for negative values too.
  const double frac = v - f;
  if (frac < 1e-6 || frac > 1.0 - 1e-6) return YCbCrToRgb(y, cb, cr).G;
  const int g = f + 1;
  return std::uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
}

}  // namespace

// Each thread converts a band of whole rows and writes only those rows of the plane, so the bands
// need no lock and the result does not depend on their number.
TLumaPlane PictureLuma(const TBitmap32& picture, unsigned threads) {
  TLumaPlane plane;
  plane.Width = picture.Width();
  plane.Height = picture.Height();
  plane.Y.resize(picture.PixelCount());
  if (picture.Empty()) return plane;
  const auto& grey = GreyLuma();
  const int h = picture.Height(), w = picture.Width();
  // hardware_concurrency may return 0 when the count is unknown; the team then has one thread.
  const unsigned team = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
  RunOnThreads(team, [&](unsigned k, unsigned size) {
    // Each band ends where the next begins: 10 rows over 3 threads give 0 to 3, 3 to 6 and 6 to
    // 10. The product is 64-bit so that it cannot overflow before the division.
    const int y0 = int(std::int64_t(h) * k / size), y1 = int(std::int64_t(h) * (k + 1) / size);
    for (int y = y0; y < y1; ++y) {
      const TColor32* src = picture.ScanLine(y);
      std::int8_t* dst = plane.Y.data() + std::size_t(y) * std::size_t(w);
      for (int x = 0; x < w; ++x) {
        const TColor32 c = src[x];
        const int r = RedComponent(c), g = GreenComponent(c), b = BlueComponent(c);
        dst[x] = (r == g && g == b) ? grey[std::size_t(r)] : RgbToYCbCr(r, g, b).Y;
      }
    }
  });
  return plane;
}

void ComposeReducedColour(const TBitmap32& picture, const TBitmap32& reduced, TBitmap32& out,
                          unsigned threads) {
  // The luma plane is complete before out is resized, and picture is not read after that.
  ComposeReducedColour(PictureLuma(picture, threads), reduced, out, threads);
}

void ComposeReducedColour(const TLumaPlane& luma, const TBitmap32& reduced, TBitmap32& out,
                          unsigned threads) {
  if (luma.Width <= 0 || luma.Height <= 0 || reduced.Empty()) {
    out.SetSize(0, 0);
    return;
  }
  const int w = luma.Width, h = luma.Height;
  const int rw = reduced.Width(), rh = reduced.Height();
  // reduced is still read after this resize, so out must be a different bitmap.
  out.SetSize(w, h);
  const TRedBlue& rb = RedBlue();
  // Which reduced column each picture column falls in.
  const std::vector<int> colStarts = FootprintStarts(w, rw);
  const std::vector<int> rowStarts = FootprintStarts(h, rh);
  // The footprints cover the whole width without gaps, so each entry gets set. With w = 10 and rw
  // = 4 the starts are 0, 2, 5, 7, 10 and the entries 0 0 1 1 1 2 2 3 3 3.
  std::vector<int> colOf(static_cast<std::size_t>(w));
  for (int k = 0; k < rw; ++k)
    for (int x = colStarts[std::size_t(k)]; x < colStarts[std::size_t(k) + 1]; ++x)
      colOf[std::size_t(x)] = k;
  std::vector<int> rowOf(static_cast<std::size_t>(h));
  for (int k = 0; k < rh; ++k)
    for (int y = rowStarts[std::size_t(k)]; y < rowStarts[std::size_t(k) + 1]; ++y)
      rowOf[std::size_t(y)] = k;
  // The reduced result's chroma, once per reduced pixel.
  struct TChroma {
    std::int8_t Cb, Cr;
    // The chroma's share of green, worked out once here and used by GreenOf for every picture
    // pixel of the footprint.
    double Part;
  };
  std::vector<TChroma> chroma(std::size_t(rw) * std::size_t(rh));
  const unsigned team = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
  // The exact conversion costs far more than the composition's lookups: it too is shared.
  RunOnThreads(team, [&](unsigned k, unsigned size) {
    const int y0 = int(std::int64_t(rh) * k / size), y1 = int(std::int64_t(rh) * (k + 1) / size);
    for (int y = y0; y < y1; ++y) {
      const TColor32* line = reduced.ScanLine(y);
      for (int x = 0; x < rw; ++x) {
        const TColor32 c = line[x];
        const TYCbCr v = RgbToYCbCr(RedComponent(c), GreenComponent(c), BlueComponent(c));
        chroma[std::size_t(y) * std::size_t(rw) + std::size_t(x)] = {
            v.Cb, v.Cr, 0.3917616 * v.Cb + 0.81296805 * v.Cr};
      }
    }
  });
  // This pass reads the chroma of any reduced row, not just its own thread's, so the pass above
  // must have finished.
  RunOnThreads(team, [&](unsigned k, unsigned size) {
    const int y0 = int(std::int64_t(h) * k / size), y1 = int(std::int64_t(h) * (k + 1) / size);
    for (int y = y0; y < y1; ++y) {
      const std::int8_t* src = luma.Y.data() + std::size_t(y) * std::size_t(w);
      TColor32* dst = out.ScanLine(y);
      const TChroma* crow = chroma.data() + std::size_t(rowOf[std::size_t(y)]) * std::size_t(rw);
      for (int x = 0; x < w; ++x) {
        const int y8 = src[x];
        const TChroma& ch = crow[colOf[std::size_t(x)]];
        // Red and blue share the table row of this luma: y8 = 0 with Cr = 10 reads R at 32768 +
        // 138 = 32906.
        const std::size_t row = std::size_t(y8 + 128) * 256;
        dst[x] = Color32(rb.R[row + std::size_t(ch.Cr + 128)], GreenOf(y8, ch.Cb, ch.Cr, ch.Part),
                         rb.B[row + std::size_t(ch.Cb + 128)]);
      }
    }
  });
}

// thread_ is the last member declared, so the mutex, the conditions and the memory exist before
// Loop starts using them.
TExactWorker::TExactWorker(TDeliver deliver)
    : deliver_(std::move(deliver)), thread_([this] { Loop(); }) {}

// Waits for the run under way to notice its cancel flag. It must not be called from the worker's
// own thread, which cannot join itself.
TExactWorker::~TExactWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.reset();
    requeue_ = false;
    // running_ points to a local of Loop, which clears it under the mutex before that local dies;
    // use it only with the mutex held.
    if (running_) running_->Cancelled = true;
  }
  wake_.notify_all();
  thread_.join();
}

// Replaces the waiting job whoever owns it. A job that Pause meant to run again gives way too,
// because Loop requeues only while pending_ is empty.
void TExactWorker::Submit(TExactJob job) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(job);
    if (running_) running_->Cancelled = true;
  }
  wake_.notify_all();
}

void TExactWorker::CancelOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  if (pending_ && pending_->Owner == owner) pending_.reset();
  if (running_ && runningOwner_ == owner) {
    running_->Cancelled = true;
    // Otherwise a job already stopped by Pause would come back for an owner that has dropped it.
    requeue_ = false;
  }
}

// Turns false just before the result is delivered, so an idle worker may still have a delivery to
// make.
bool TExactWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || pending_;
}

void TExactWorker::ReleaseMemory() {
  {
    std::lock_guard lock(mutex_);
    release_ = true;
  }
  wake_.notify_all();
}

void TExactWorker::Pause() {
  std::unique_lock lock(mutex_);
  // Set under the same lock as the cancel, so Loop can take no new job between the end of the wait
  // and Resume.
  paused_ = true;
  if (running_) {
    running_->Cancelled = true;
    requeue_ = true;
  }
  // The wait gives up the mutex, which Loop needs to clear running_ or releasing_.
  idle_.wait(lock, [this] { return !running_ && !releasing_; });
}

void TExactWorker::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  wake_.notify_all();
}

std::size_t TExactWorker::MemoryBytes() const {
  std::lock_guard lock(mutex_);
  // Read only while no run may change it.
  return running_ || releasing_ ? 0 : memory_.Bytes();
}

void TExactWorker::Loop() {
  for (;;) {
    TExactJob job;
    TColorizeState state;
    {
      std::unique_lock lock(mutex_);
      // Stopping gets through even while paused; jobs and release requests wait for Resume.
      wake_.wait(lock, [this] { return stop_ || (!paused_ && (pending_ || release_)); });
      if (stop_) return;
      if (release_ && !pending_) {
        // Only this thread touches the memory, and Pause waits for it.
        release_ = false;
        // The mutex is dropped during the release, so this flag is what keeps Pause and
        // MemoryBytes away from the memory.
        releasing_ = true;
        lock.unlock();
        memory_.Release();
        lock.lock();
        releasing_ = false;
        lock.unlock();
        idle_.notify_all();
        continue;
      }
      // A waiting job overrides the release request, since its run would need the memory again at
      // once.
      release_ = false;
      job = std::move(*pending_);
      pending_.reset();
      running_ = &state;
      runningOwner_ = job.Owner;
    }
    if (OnRunStart) OnRunStart(job);
    TExactResult result{job.Owner, job.Serial, {}, {}, 0};
    bool deliver = true;
    try {
      // A copy, so job stays whole and can be queued again after a Pause.
      TColorizeRequest request = job.Options;
      request.Source = job.Source.get();
      request.Marks = job.Marks.get();
      request.FastMemory = &memory_;
      TColorizeOutcome outcome = RunColorizeRequest(request, state);
      if (outcome.Cancelled) {
        deliver = false;
      } else {
        result.Picture = std::move(outcome.Picture);
        result.Milliseconds = outcome.Milliseconds;
      }
    } catch (const std::exception& ex) {
      result.Error = ex.what();
      // Receivers tell a failure by its text, so it must not be empty.
      if (result.Error.empty()) result.Error = "Colorization failed";
    }
    {
      std::lock_guard lock(mutex_);
      running_ = nullptr;
      // A cancel can arrive after the run's own last check. Looking again under the mutex drops
      // that result as well.
      if (state.Cancelled) deliver = false;
      if (requeue_ && !pending_ && !stop_) pending_ = std::move(job);
      requeue_ = false;
    }
    idle_.notify_all();
    // The pictures go before the next job is taken.
    job = TExactJob();
    // Called without the mutex, so the receiver may call Submit or CancelOwner from here.
    if (deliver) deliver_(std::move(result));
  }
}
