// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The colorized result shown in place of a document's grey picture: the first, reduced stage
// (the chroma of a reduced colorization under the picture's own luminance) and the thread of
// the second, exact stage (the chosen method at full size, newest request first).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ColorizeRequest.h"
#include "engine/FastColorize.h"
#include "platform/gr32/GR32.h"

// The reduced stage's size: a picture of up to this many pixels is colorized at its own
// size (and then shown as the fast method gives it); one run of the fast method on it
// stays well inside the time between two pieces of a stroke.
inline constexpr std::int64_t ColourViewReducedPixels = 250000;

// out takes picture's size: each pixel has the luminance (Y) of the picture's pixel and the
// chroma (Cb, Cr) of the reduced pixel whose footprint (FootprintStarts) holds it, converted
// as the fast method converts. So detail stays the picture's at any zoom while the colours
// come from a colorization of far fewer pixels. Opaque. Runs on threads threads (0: one per
// core); the picture does not depend on it. An empty picture or reduced result gives an
// empty out.
void ComposeReducedColour(const TBitmap32& picture, const TBitmap32& reduced, TBitmap32& out,
                          unsigned threads = 0);

// A picture's luminance alone (Y minus 128, as the fast method converts), a quarter of the
// picture's bytes: what the composition reads, kept so that it can run on another thread
// than the one that owns the picture.
struct TLumaPlane {
  int Width = 0, Height = 0;
  std::vector<std::int8_t> Y;  // row by row
};
TLumaPlane PictureLuma(const TBitmap32& picture, unsigned threads = 0);
// The same from the picture's luminance plane.
void ComposeReducedColour(const TLumaPlane& luma, const TBitmap32& reduced, TBitmap32& out,
                          unsigned threads = 0);

struct TExactJob {
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  // The method and its options; Source and Marks are set by the worker from the pictures
  // below, and FastMemory to its own.
  TColorizeRequest Options;
  // Copies the run owns: the document goes on changing while it runs.
  std::shared_ptr<const TBitmap32> Source, Marks;
};

struct TExactResult {
  std::uint64_t Owner = 0;
  std::uint64_t Serial = 0;
  // Empty when the run failed; Error then says why (the engine's English message).
  TBitmap32 Picture;
  std::string Error;
  double Milliseconds = 0;
};

// One thread, one run at a time: a newer job replaces the one waiting and cancels the one
// under way, whose result would show marks that are gone.
class TExactWorker {
 public:
  // Called on the worker's thread with each finished or failed run; never for a cancelled
  // one, never after the destructor has returned.
  using TDeliver = std::function<void(TExactResult&&)>;
  explicit TExactWorker(TDeliver deliver);
  TExactWorker(const TExactWorker&) = delete;
  TExactWorker& operator=(const TExactWorker&) = delete;
  ~TExactWorker();

  void Submit(TExactJob job);
  // Drops what waits and cancels what runs, for one owner.
  void CancelOwner(std::uint64_t owner);
  bool Busy() const;
  // The fast method's memory kept for the next run, released when nothing runs (a run
  // under way keeps it until it ends).
  void ReleaseMemory();
  // Lends the memory to a run elsewhere (Process), so that one set of it serves both: Pause
  // cancels the run under way, waits for it to end and starts no other until Resume; the
  // job it cancelled runs again then, unless a newer one came. Memory() is the caller's
  // only between the two, on their thread.
  void Pause();
  void Resume();
  TFastMemory& Memory() { return memory_; }
  std::size_t MemoryBytes() const;

  // For tests: called on the worker's thread as each run starts.
  std::function<void(const TExactJob&)> OnRunStart;

 private:
  void Loop();

  TDeliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool release_ = false;
  bool paused_ = false;
  bool releasing_ = false;
  // The run under way was cancelled by Pause: its job waits again.
  bool requeue_ = false;
  std::condition_variable idle_;
  std::optional<TExactJob> pending_;
  // The run under way: its owner and state, set and cleared under mutex_.
  TColorizeState* running_ = nullptr;
  std::uint64_t runningOwner_ = 0;
  TFastMemory memory_;
  std::thread thread_;
};
