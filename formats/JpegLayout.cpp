// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/JpegLayout.h"

#include "formats/ExifOrientation.h"

#include <algorithm>
#include <cstring>

namespace {

// Buffered bytes of the stream, with fast skipping over entropy-coded data.
class TByteReader {
 public:
  // The buffer holds 64 KiB; pos_ to len_ is the part not yet handed out, and the two are equal
  // when it is used up.
  explicit TByteReader(TInStream& in) : in_(in), buf_(1 << 16) {}

  // The next byte, or -1 at the end of the data.
  int Get() {
    if (pos_ == len_ && !Fill()) return -1;
    return buf_[pos_++];
  }

  // Copies across refills. On false the data ended early and out may be partly written, so the
  // caller must not use it.
  bool Read(std::uint8_t* out, std::size_t n) {
    while (n) {
      if (pos_ == len_ && !Fill()) return false;
      const std::size_t k = std::min(n, len_ - pos_);
      std::memcpy(out, buf_.data() + pos_, k);
      out += k;
      pos_ += k;
      n -= k;
    }
    return true;
  }

  bool Skip(std::uint64_t n) {
    // What is buffered goes first, as the stream itself already stands behind it. With the buffer
    // used up, the rest can be skipped in the stream and the next Fill reads from the right place.
    const std::size_t k = std::size_t(std::min<std::uint64_t>(n, len_ - pos_));
    pos_ += k;
    n -= k;
    if (n == 0) return true;
    if (n > in_.Remaining()) return false;
    in_.Skip(n);
    return true;
  }

  // Moves to the byte after the next 0xFF; false at the end of the data.
  bool SkipPastFF() {
    for (;;) {
      if (pos_ == len_ && !Fill()) return false;
      const void* ff = std::memchr(buf_.data() + pos_, 0xFF, len_ - pos_);
      if (ff) {
        pos_ = std::size_t(static_cast<const std::uint8_t*>(ff) - buf_.data()) + 1;
        return true;
      }
      pos_ = len_;
    }
  }

 private:
  // Overwrites the buffer, so it may be called only once pos_ has reached len_.
  bool Fill() {
    len_ = in_.ReadSome(buf_.data(), buf_.size());
    pos_ = 0;
    return len_ > 0;
  }
  TInStream& in_;
  std::vector<std::uint8_t> buf_;
  std::size_t pos_ = 0, len_ = 0;
};

// The code of the next marker, skipping stray bytes and fill bytes as libjpeg does; -1 at
// the end of the data.
int NextMarker(TByteReader& r) {
  for (;;) {
    if (!r.SkipPastFF()) return -1;
    int c;
    do c = r.Get();
    while (c == 0xFF);
    // FF 00 is a data byte 0xFF with its stuffed zero, so the search goes on. The end of the data
    // comes out of Get as -1 and is returned like a marker.
    if (c != 0) return c;
  }
}

// After a scan header: the marker that ends its entropy-coded data (stuffed zeros and
// restart markers belong to the data).
int SkipEntropyData(TByteReader& r) {
  int c;
  do c = NextMarker(r);
  while (c >= 0xD0 && c <= 0xD7);
  return c;
}

bool IsFrameMarker(int m) {
  // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie in the same range but
  // start no frame.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

void ReadFrame(const std::uint8_t* p, std::size_t n, TJpegLayout& layout) {
  // Only the first frame counts. The 6 bytes are precision, height, width and component count; 3
  // more follow for each component: identifier, sampling factors (horizontal in the high four
  // bits), table.
  if (layout.HasFrame || n < 6) return;
  const std::uint64_t height = std::uint64_t(p[1]) << 8 | p[2],
                      width = std::uint64_t(p[3]) << 8 | p[4];
  const int count = p[5];
  if (n < 6 + 3 * std::size_t(count)) return;
  int hMax = 1, vMax = 1;
  for (int i = 0; i < count; ++i) {
    hMax = std::max(hMax, p[7 + 3 * i] >> 4);
    vMax = std::max(vMax, p[7 + 3 * i] & 15);
  }
  for (int i = 0; i < count; ++i) {
    // A factor of 0 is taken as 1, so no component ends up with zero size because of it.
    const int h = std::max(1, p[7 + 3 * i] >> 4), v = std::max(1, p[7 + 3 * i] & 15);
    // Both divisions round up. In a 100 x 50 picture with hMax and vMax 2, a component with
    // factors 1 x 1 is 50 x 25 samples, which makes 7 x 4 = 28 blocks.
    const std::uint64_t w = (width * h + hMax - 1) / hMax, ht = (height * v + vMax - 1) / vMax;
    layout.Components.push_back({p[6 + 3 * i], ((w + 7) / 8) * ((ht + 7) / 8)});
  }
  layout.HasFrame = true;
}

void ReadScan(const std::uint8_t* p, std::size_t n, TJpegLayout& layout) {
  // Counted even when the header is damaged, since Scans also tells the caller's loop that the
  // metadata part of the file is over.
  ++layout.Scans;
  if (n < 1) return;
  const int count = p[0];
  // After the count come two bytes for each component, the identifier first. The second condition
  // keeps a count too large for the segment from reading past it; an identifier the frame lacks
  // adds nothing.
  for (int i = 0; i < count && 1 + 2 * std::size_t(i) < n; ++i)
    for (const auto& c : layout.Components)
      if (c.Id == p[1 + 2 * i]) {
        layout.ScanBlocks += c.Blocks;
        break;
      }
}

}  // namespace

TJpegLayout ReadJpegLayout(TInStream& in, TMetadata* metadata) {
  TJpegLayout layout;
  TJpegMetadataReader gathered;
  TByteReader r(in);
  // Without the start-of-image marker the layout stays at its defaults and metadata is not
  // touched.
  if (r.Get() != 0xFF || r.Get() != 0xD8) return layout;
  // Large enough for any segment, as a 16-bit length can't exceed 65535.
  std::vector<std::uint8_t> segment(65535);
  bool sawExif = false;
  int marker = NextMarker(r);
  while (marker >= 0 && marker != 0xD9) {
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      marker = NextMarker(r);
      continue;
    }
    std::uint8_t len[2];
    if (!r.Read(len, 2)) break;
    const std::size_t length = std::size_t(len[0]) << 8 | len[1];
    // The length includes its own two bytes, so less than 2 is malformed, and length - 2 below
    // can't wrap.
    if (length < 2) break;
    // Other APP1 segments (XMP) may come first; the first EXIF one is the picture's.
    const bool exifCandidate = marker == 0xE1 && !sawExif && layout.Scans == 0;
    const bool metadataCandidate =
        metadata && layout.Scans == 0 && TJpegMetadataReader::Wants(marker);
    if (IsFrameMarker(marker) || marker == 0xDA || exifCandidate || metadataCandidate) {
      const std::size_t n = length - 2;
      if (!r.Read(segment.data(), n)) break;
      if (marker == 0xDA) {
        ReadScan(segment.data(), n, layout);
        // This has already found the marker after the scan, so the loop must not look for another
        // one.
        marker = SkipEntropyData(r);
        continue;
      }
      if (metadataCandidate) gathered.Segment(marker, segment.data(), n);
      if (exifCandidate) {
        // Stays false for an APP1 segment of another kind, which leaves the next one a candidate.
        sawExif = IsExifPayload(segment.data(), n);
        if (sawExif) layout.Orientation = ExifOrientation(segment.data(), n);
      } else if (!metadataCandidate) {
        ReadFrame(segment.data(), n, layout);
      }
    } else if (!r.Skip(length - 2)) {
      break;
    }
    marker = NextMarker(r);
  }
  if (metadata) *metadata = gathered.Finish();
  return layout;
}

namespace {
constexpr int MaxPasses = 64;
}

std::uint64_t MaxScanBlocks(std::uint64_t frameBlocks) {
  // The floor of 1048576 blocks decides for frames under 16384 blocks; from there on 64 times the
  // frame is the larger value.
  return std::max<std::uint64_t>(std::uint64_t(1) << 20, MaxPasses * frameBlocks);
}

std::string ScanWorkMessage(int scans, std::uint64_t scanBlocks, std::uint64_t frameBlocks) {
  // The quotient rounds down, and a frame of no blocks is divided by 1 instead of 0.
  return "the JPEG file asks for too much work: its " + std::to_string(scans) +
         " scans decode the picture " +
         std::to_string(scanBlocks / std::max<std::uint64_t>(frameBlocks, 1)) +
         " times over (ordinary files need fewer than " + std::to_string(MaxPasses) + ")";
}
