// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A photo's metadata made from scratch for the tests: EXIF with a date, a caption, GPS, an
// orientation and a thumbnail; XMP; IPTC inside Photoshop resources with a thumbnail; an
// RGB ICC profile; and the JPEG segments that carry them as a camera or an editor writes
// them (nothing edited).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/ExifOrientation.h"
#include "formats/Metadata.h"

namespace metafix {

using Bytes = std::vector<std::uint8_t>;

inline const char kDate[] = "1931:05:17 14:30:00";
inline const char kCaption[] = "Grandma at the lake";
inline const char kIptcCaption[] = "Бабушка у озера";
inline const char kXmp[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description>Grandma XMP</dc:description>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

// TIFF data laid out block after block: IFDs with their out-of-line values, or raw bytes.
class TTiffBuilder {
 public:
  explicit TTiffBuilder(bool big) : big_(big) {}
  struct TEntry {
    std::uint16_t Tag, Type;
    std::uint32_t Count;
    Bytes Value;   // the value's bytes in the data's byte order
    int Ref = -1;  // or a block whose offset is the value
  };
  struct TBlock {
    std::vector<TEntry> Entries;
    int Next = -1;  // the block of the next IFD
    Bytes Raw;      // a block of bytes instead of an IFD
  };
  std::vector<TBlock> Blocks;

  Bytes U16(std::uint16_t v) const {
    return big_ ? Bytes{std::uint8_t(v >> 8), std::uint8_t(v)}
                : Bytes{std::uint8_t(v), std::uint8_t(v >> 8)};
  }
  Bytes U32(std::uint32_t v) const {
    Bytes hi = U16(std::uint16_t(v >> 16)), lo = U16(std::uint16_t(v));
    Bytes out = big_ ? hi : lo;
    const Bytes& second = big_ ? lo : hi;
    out.insert(out.end(), second.begin(), second.end());
    return out;
  }
  static Bytes Ascii(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
  }

  Bytes Build() const {
    std::vector<std::size_t> at(Blocks.size());
    std::size_t pos = 8;
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      at[i] = pos;
      pos += Size(Blocks[i]);
    }
    Bytes out = big_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Append(out, U16(42));
    Append(out, U32(8));
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      const TBlock& b = Blocks[i];
      if (b.Entries.empty()) {
        Append(out, b.Raw);
        if (b.Raw.size() % 2) out.push_back(0);
        continue;
      }
      std::size_t extra = at[i] + 2 + 12 * b.Entries.size() + 4;
      Bytes tail;
      Append(out, U16(std::uint16_t(b.Entries.size())));
      for (const TEntry& e : b.Entries) {
        Append(out, U16(e.Tag));
        Append(out, U16(e.Type));
        Append(out, U32(e.Count));
        Bytes v = e.Ref >= 0 ? U32(std::uint32_t(at[std::size_t(e.Ref)])) : e.Value;
        if (v.size() <= 4) {
          v.resize(4, 0);
          Append(out, v);
        } else {
          Append(out, U32(std::uint32_t(extra + tail.size())));
          Append(tail, v);
          if (v.size() % 2) tail.push_back(0);
        }
      }
      Append(out, U32(b.Next >= 0 ? std::uint32_t(at[std::size_t(b.Next)]) : 0));
      Append(out, tail);
    }
    return out;
  }

 private:
  static void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
  static std::size_t Size(const TBlock& b) {
    if (b.Entries.empty()) return b.Raw.size() + b.Raw.size() % 2;
    std::size_t n = 2 + 12 * b.Entries.size() + 4;
    for (const TEntry& e : b.Entries)
      if (e.Ref < 0 && e.Value.size() > 4) n += e.Value.size() + e.Value.size() % 2;
    return n;
  }
  bool big_;
};

// IFD0 (caption, orientation, links to the EXIF and GPS IFDs), the EXIF IFD (the date), the
// GPS IFD (latitude N), IFD1 pointing at a thumbnail, the thumbnail.
inline Bytes CameraExif(int orientation, bool big = false) {
  TTiffBuilder t(big);
  using E = TTiffBuilder::TEntry;
  t.Blocks.resize(5);
  t.Blocks[0].Entries = {E{0x010E, 2, sizeof kCaption, TTiffBuilder::Ascii(kCaption)},
                         E{0x0112, 3, 1, t.U16(std::uint16_t(orientation))}, E{0x8769, 4, 1, {}, 1},
                         E{0x8825, 4, 1, {}, 2}};
  t.Blocks[0].Next = 3;
  t.Blocks[1].Entries = {E{0x9003, 2, sizeof kDate, TTiffBuilder::Ascii(kDate)}};
  t.Blocks[2].Entries = {E{0x0001, 2, 2, {'N', 0}}};
  const Bytes thumb = {0xFF, 0xD8, 0xFF, 0xD9};
  t.Blocks[3].Entries = {E{0x0201, 4, 1, {}, 4},
                         E{0x0202, 4, 1, t.U32(std::uint32_t(thumb.size()))}};
  t.Blocks[4].Raw = thumb;
  return t.Build();
}

// A Photoshop resource: signature, id, empty name, size, data padded to an even length.
inline Bytes Resource(std::uint16_t id, const Bytes& data) {
  Bytes r = {'8', 'B', 'I', 'M', std::uint8_t(id >> 8), std::uint8_t(id), 0, 0};
  for (int s = 24; s >= 0; s -= 8) r.push_back(std::uint8_t(data.size() >> s));
  r.insert(r.end(), data.begin(), data.end());
  if (data.size() % 2) r.push_back(0);
  return r;
}

// IPTC: the caption (2:120) and a keyword (2:25), UTF-8.
inline Bytes Iptc() {
  Bytes b;
  auto add = [&b](std::uint8_t tag, const std::string& s) {
    b.insert(b.end(), {0x1C, 2, tag, std::uint8_t(s.size() >> 8), std::uint8_t(s.size())});
    b.insert(b.end(), s.begin(), s.end());
  };
  add(120, kIptcCaption);
  add(25, "family");
  return b;
}

// The IPTC record, then a thumbnail resource of an odd size.
inline Bytes PhotoshopWithThumbnail() {
  Bytes ps = Resource(0x0404, Iptc());
  const Bytes thumb = Resource(0x040C, Bytes(333, 0xAB));
  ps.insert(ps.end(), thumb.begin(), thumb.end());
  return ps;
}

// An ICC profile header of the colour space, padded to size bytes.
inline Bytes Profile(const char* space, std::size_t size) {
  Bytes p(size, 0x5A);
  for (int i = 0; i < 4; ++i) p[std::size_t(i)] = std::uint8_t(size >> (24 - 8 * i));
  std::copy(space, space + 4, p.begin() + 16);
  std::copy("XYZ ", "XYZ " + 4, p.begin() + 20);
  std::copy("acsp", "acsp" + 4, p.begin() + 36);
  return p;
}

// Metadata as a photo has it: EXIF (orientation given), XMP with one extended part,
// Photoshop resources with a thumbnail, an RGB profile of iccBytes.
inline TMetadata Photo(int orientation, std::size_t iccBytes = 150000, bool big = false) {
  TMetadata m;
  m.Exif = CameraExif(orientation, big);
  m.Xmp.assign(kXmp, kXmp + sizeof kXmp - 1);
  Bytes ext(32, 'A');  // GUID
  for (std::uint32_t v : {6u, 0u})
    for (int s = 24; s >= 0; s -= 8) ext.push_back(std::uint8_t(v >> s));
  ext.insert(ext.end(), {'<', 'x', '/', '>', ' ', ' '});
  m.ExtendedXmp.push_back(ext);
  m.Photoshop = PhotoshopWithThumbnail();
  m.Icc = Profile("RGB ", iccBytes);
  return m;
}

// A segment: marker, then its length, then the payload.
inline Bytes Segment(int marker, const std::string& head, const Bytes& payload) {
  const std::size_t n = head.size() + payload.size() + 2;
  Bytes s;
  s.reserve(n + 2);
  for (std::uint8_t b :
       {std::uint8_t(0xFF), std::uint8_t(marker), std::uint8_t(n >> 8), std::uint8_t(n)})
    s.push_back(b);
  s.insert(s.end(), head.begin(), head.end());
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

// The segments of m as they were written, unedited.
inline Bytes PhotoSegments(const TMetadata& m) {
  Bytes out;
  auto add = [&out](const Bytes& s) { out.insert(out.end(), s.begin(), s.end()); };
  if (!m.Exif.empty()) add(Segment(0xE1, std::string("Exif\0\0", 6), m.Exif));
  if (!m.Xmp.empty()) add(Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), m.Xmp));
  for (const Bytes& e : m.ExtendedXmp)
    add(Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35), e));
  const std::size_t chunk = 60000, count = (m.Icc.size() + chunk - 1) / chunk;
  for (std::size_t i = 0; i < count; ++i) {
    Bytes part = {std::uint8_t(i + 1), std::uint8_t(count)};
    part.insert(part.end(), m.Icc.begin() + std::ptrdiff_t(i * chunk),
                m.Icc.begin() + std::ptrdiff_t(std::min(m.Icc.size(), (i + 1) * chunk)));
    add(Segment(0xE2, std::string("ICC_PROFILE\0", 12), part));
  }
  if (!m.Photoshop.empty()) add(Segment(0xED, std::string("Photoshop 3.0\0", 14), m.Photoshop));
  return out;
}

// A JPEG file (its bytes) with segments placed after its start-of-image marker.
inline Bytes WithSegments(Bytes jpeg, const Bytes& segments) {
  jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
  return jpeg;
}

// The orientation the EXIF data gives, read as the JPEG reader reads it.
inline int OrientationOf(const Bytes& tiff) {
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return ExifOrientation(payload.data(), payload.size());
}

// IFD0's link to the next IFD (the thumbnail's), little-endian data only.
inline std::uint32_t NextIfdLink(const Bytes& tiff) {
  const std::size_t ifd = tiff[4] | tiff[5] << 8, count = tiff[ifd] | tiff[ifd + 1] << 8;
  const std::size_t at = ifd + 2 + 12 * count;
  return std::uint32_t(tiff[at] | tiff[at + 1] << 8 | tiff[at + 2] << 16 | tiff[at + 3] << 24);
}

inline bool Contains(const Bytes& b, const std::string& s) {
  const Bytes needle(s.begin(), s.end());
  return std::search(b.begin(), b.end(), needle.begin(), needle.end()) != b.end();
}

}  // namespace metafix
