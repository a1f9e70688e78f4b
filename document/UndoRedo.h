// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The undo history of a marks layer: copies of the marks (the whole layer, or the rectangle
// a stroke touched), optionally zlib-compressed, encoded on a background thread and stored on
// the user-interface thread under a memory limit. Qt-free: the completion of a capture
// reaches the user-interface thread through a posting function that the owner supplies (the
// GUI passes a queued call).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/SettingsTable.h"
#include "platform/gr32/GR32.h"

class EUndoStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One marks state: width and height (32-bit signed, little-endian), then the pixels row by
// row from the top, each as the bytes blue, green, red, alpha; as one zlib stream (level 1)
// when Compressed is set, as they are otherwise. A whole-layer state replaces the layer, its
// size included; a partial one holds only a rectangle of a layer of LayerWidth × LayerHeight
// and goes back at the rectangle's place.
class TBitmap32Stream {
 public:
  bool Compressed = false;
  bool Partial = false;
  TRect Area;  // partial states: the rectangle, in layer coordinates
  int LayerWidth = 0, LayerHeight = 0;

  std::int64_t Size() const { return std::int64_t(data_.size()); }
  std::int64_t Position() const { return std::int64_t(position_); }
  void Seek(std::int64_t position);
  void Clear();
  void Write(const void* bytes, std::size_t count);
  // Reads up to count bytes from the position; returns how many were read.
  std::size_t Read(void* bytes, std::size_t count);

  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  // Direct access for the encoder and for tests that damage a state.
  std::vector<std::uint8_t>& MutableBytes() { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

// Empties the stream and writes the bitmap into it (compressed at zlib level 1 when asked).
void EncodeState(TBitmap32Stream& stream, const TBitmap32& bitmap, bool compress);
// A new bitmap (blend mode) from the stream. Throws EUndoStateError when the stream is
// damaged (zlib error, size or length that do not match), never yields a partial picture.
std::unique_ptr<TBitmap32> DecodeState(const TBitmap32Stream& stream);

// Runs a task later on the user-interface thread. Called from the capture thread; it must
// stay callable for as long as captures may run (e.g. a queued call to the application).
using TPostToUiThread = std::function<void(std::function<void()>)>;

// The memory limit for a MaxUndoMem setting in mebibytes, as a 64-bit byte count.
constexpr std::int64_t UndoMemLimit(std::int64_t mebibytes) {
  return mebibytes * 1048576;
}
constexpr std::int64_t DefaultUndoMaxSize = UndoMemLimit(settings::MaxUndoMem.Default);

struct TUndoJob;

// All members are used on the user-interface thread only.
class TUndoRedo {
 public:
  using TStreamList = std::deque<std::shared_ptr<TBitmap32Stream>>;

  // Without a posting function, captures are encoded and stored on the calling thread.
  explicit TUndoRedo(TPostToUiThread post = {});
  // Waits for a capture of this history being encoded and drops those not yet begun; what
  // was being encoded is then discarded.
  ~TUndoRedo();
  TUndoRedo(const TUndoRedo&) = delete;
  TUndoRedo& operator=(const TUndoRedo&) = delete;

  // Newest first.
  const TStreamList& UndoList() const { return undo_; }
  const TStreamList& RedoList() const { return redo_; }
  // Bytes of all streams in both lists.
  std::int64_t TotalSize() const { return total_; }

  // Limit for TotalSize, applied at every Push; 0 or less keeps no state.
  std::int64_t MaxSize = DefaultUndoMaxSize;
  // Called after a captured state has been added.
  std::function<void(TUndoRedo&)> OnChange;

  // Adds a captured state: empties RedoList, trims the oldest states down to MaxSize
  // (a state alone over the limit is dropped too) and calls OnChange.
  void Push(std::shared_ptr<TBitmap32Stream> stream);
  void ClearRedo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // A change to part of the layer (a stroke): the layer as it stands is kept now, and
  // EndChange stores only the union of the rectangles touched in between. A change still
  // open when another capture begins, or when Undo or Redo runs, is ended first.
  void BeginChange(const TBitmap32& marks, bool compress);
  void Touch(const TRect& area);
  void EndChange();
  // Waits until every capture of this history on its way has been stored.
  void WaitForCaptures();

  // Puts the newest undo state on the marks (their changed part goes to RedoList first);
  // false when there is none. Waits for this history's captures on their way, so that the
  // step taken back is the newest. A damaged state is dropped, OnChange called and
  // EUndoStateError thrown; the marks and the lists are otherwise left as they were. No
  // trimming: TotalSize may pass MaxSize until the next Push. The marks' part that goes to
  // the other list is copied here and compressed, when asked, off this thread. changed, when
  // given, receives the rectangle of the marks that changed.
  bool Undo(TBitmap32& marks, bool compress, TRect* changed = nullptr);
  // The mirror of Undo.
  bool Redo(TBitmap32& marks, bool compress, TRect* changed = nullptr);

 private:
  friend void StartCapture(TUndoRedo& history, const TBitmap32& marks, bool compress);
  friend struct TUndoJob;
  bool Step(TStreamList& from, TStreamList& to, TBitmap32& marks, bool compress, TRect* changed);
  bool Listed(const TBitmap32Stream* stream) const;

  TStreamList undo_, redo_;
  std::int64_t total_ = 0;
  TPostToUiThread post_;
  // The open change: the layer at its start, the part touched so far, how to encode it.
  std::unique_ptr<TBitmap32> pressed_;
  TRect touched_;
  bool pressedCompress_ = false;
  // Expires with the history, so that a completion queued for it is discarded.
  std::shared_ptr<TUndoRedo*> alive_;
};

// Set from the start of a capture's encoding until its state has been stored (or
// discarded). Captures are encoded one at a time in the whole process, in the order they
// were made; a capture made meanwhile waits its turn.
bool CaptureBusy();

// Copies the whole marks now and encodes the copy on a background thread of low priority;
// the state is pushed to the history on the user-interface thread. For changes that may touch
// the whole layer (clear, replace everywhere, import, paste).
void StartCapture(TUndoRedo& history, const TBitmap32& marks, bool compress);
