// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Pictures: the pixel type TColor32 and the picture TBitmap32, with draw modes and
// stretching. Qt-free; the GUI wraps a TBitmap32 as a QImage in QtBitmap32.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// 0xAARRGGBB; in memory the bytes blue, green, red, alpha (little-endian).
using TColor32 = std::uint32_t;

constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clWhite32 = 0xFFFFFFFFu;
// The outside colour of a bounds-checked read, and "no mark" on a marks layer.
constexpr TColor32 NoMarkColor = 0x00000000u;

constexpr std::uint8_t AlphaComponent(TColor32 c) {
  return std::uint8_t(c >> 24);
}
constexpr std::uint8_t RedComponent(TColor32 c) {
  return std::uint8_t(c >> 16);
}
constexpr std::uint8_t GreenComponent(TColor32 c) {
  return std::uint8_t(c >> 8);
}
constexpr std::uint8_t BlueComponent(TColor32 c) {
  return std::uint8_t(c);
}
constexpr TColor32 Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return TColor32(a) << 24 | TColor32(r) << 16 | TColor32(g) << 8 | TColor32(b);
}

// Largest picture the program accepts: coordinates must fit the fast method's 16-bit
// fields, and the pixel count keeps every per-pixel buffer addressable and sane.
constexpr int MaxBitmapDimension = 32767;
constexpr std::int64_t MaxBitmapPixels = std::int64_t(1) << 28;

class EBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EBitmapError when w × h is negative or beyond the limits above.
void CheckBitmapSize(std::int64_t w, std::int64_t h);

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

// The common part of two rectangles; the empty rectangle when they do not meet.
TRect Intersect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one counts for nothing.
TRect Union(const TRect& a, const TRect& b);

enum class TDrawMode { dmOpaque, dmBlend, dmCustom };

// How a stretched picture is sampled.
enum class TResampler { Nearest, Linear, CubicBSpline };
// "TNearestResampler", "TLinearResampler", "TKernelResampler" (cubic B-spline).
TResampler ResamplerByName(const std::string& name);

// Custom draw mode: gives the new target pixel from the source and the target pixel.
using TPixelCombine = std::function<TColor32(TColor32 src, TColor32 dst)>;

// src over dst by the source alpha: 0 leaves dst, 255 gives src, other values mix all
// four channels in proportion to the alpha.
TColor32 BlendColor32(TColor32 src, TColor32 dst);

// The pixels of a picture, one block from the C allocator. A zeroed block comes from calloc,
// which takes a large block as fresh pages from the system without writing them: an empty
// layer of a large picture (a new document's marks) costs no memory until it is painted.
// An unset block is for a caller that writes every pixel.
class TPixelBlock {
 public:
  TPixelBlock() = default;
  static TPixelBlock Zeroed(std::size_t count);
  static TPixelBlock Unset(std::size_t count);
  TPixelBlock(const TPixelBlock& other);
  TPixelBlock& operator=(const TPixelBlock& other);
  TPixelBlock(TPixelBlock&& other) noexcept { swap(other); }
  TPixelBlock& operator=(TPixelBlock&& other) noexcept {
    TPixelBlock(std::move(other)).swap(*this);
    return *this;
  }
  ~TPixelBlock() { std::free(data_); }
  void swap(TPixelBlock& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  TColor32* data() { return data_; }
  const TColor32* data() const { return data_; }
  std::size_t size() const { return size_; }
  TColor32* begin() { return data_; }
  TColor32* end() { return data_ + size_; }
  const TColor32* begin() const { return data_; }
  const TColor32* end() const { return data_ + size_; }
  TColor32& operator[](std::size_t i) { return data_[i]; }
  const TColor32& operator[](std::size_t i) const { return data_[i]; }
  bool operator==(const TPixelBlock& other) const;

 private:
  TColor32* data_ = nullptr;
  std::size_t size_ = 0;
};

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int width, int height, TColor32 fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t PixelCount() const { return pixels_.size(); }
  TRect BoundsRect() const { return {0, 0, width_, height_}; }

  // New size, every pixel 0x00000000. Throws EBitmapError beyond the limits.
  void SetSize(int width, int height);
  // New size with the pixels left unset, for a caller that writes every one of them.
  void SetSizeUnset(int width, int height);
  void Clear(TColor32 color = 0);

  TColor32* Bits() { return pixels_.data(); }
  const TColor32* Bits() const { return pixels_.data(); }
  TColor32* ScanLine(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const TColor32* ScanLine(int y) const {
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }

  // Unchecked access; the caller keeps 0 <= x < Width, 0 <= y < Height.
  TColor32 Pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
  void SetPixel(int x, int y, TColor32 c) { pixels_[std::size_t(y) * width_ + x] = c; }
  // Checked access: outside reads give 0x00000000, outside writes do nothing.
  TColor32 PixelS(int x, int y) const;
  void SetPixelS(int x, int y, TColor32 c);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Copies size, pixels, draw mode, combine rule and resampler; nullptr gives 0 × 0.
  void Assign(const TBitmap32* source);

  // Draws this picture onto dst with its top-left corner at (x, y), by DrawMode.
  void DrawTo(TBitmap32& dst, int x = 0, int y = 0) const;
  // Draws srcRect of this picture stretched onto dstRect of dst with this picture's
  // Resampler, by DrawMode. Both rectangles are clipped to their pictures.
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const;
  void DrawTo(TBitmap32& dst, const TRect& dstRect) const { DrawTo(dst, dstRect, BoundsRect()); }

  bool SamePixels(const TBitmap32& other) const {
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
  }

  TDrawMode DrawMode = TDrawMode::dmOpaque;
  TPixelCombine OnPixelCombine;
  TResampler Resampler = TResampler::Nearest;

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelBlock pixels_;
};

// Draws srcRect of from, stretched by resampler, onto dstRect of dst by mode.
void StretchDraw(const TBitmap32& from, const TRect& srcRect, TBitmap32& dst, const TRect& dstRect,
                 TResampler resampler, TDrawMode mode, const TPixelCombine& combine = {});

// A new picture of w × h holding the whole of src stretched with the given resampler.
TBitmap32 StretchBitmap(const TBitmap32& src, int w, int h, TResampler resampler);
