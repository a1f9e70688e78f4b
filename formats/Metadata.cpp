// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/Metadata.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "formats/FileIO.h"
#include "formats/TiffFields.h"

namespace {

using TBytes = TMetadata::TBytes;

// The lengths are given because a string_view made from a plain literal would end at the first
// zero byte, and these zeros belong to the headers.
constexpr std::string_view kExifHeader("Exif\0\0", 6);
constexpr std::string_view kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kExtendedXmpHeader("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr std::string_view kIccHeader("ICC_PROFILE\0", 12);
constexpr std::string_view kPhotoshopHeader("Photoshop 3.0\0", 14);
constexpr std::string_view kXmpKeyword("XML:com.adobe.xmp");
constexpr std::string_view kRawProfile("Raw profile type ");
// The most a segment holds after its length.
constexpr std::size_t kSegmentBytes = 65533;

bool StartsWith(const std::uint8_t* p, std::size_t n, std::string_view head) {
  return n >= head.size() && std::memcmp(p, head.data(), head.size()) == 0;
}

// With nullptr and 0 it simply turns the header into bytes, which the chunk writers below use as a
// start.
TBytes Concat(std::string_view head, const std::uint8_t* p, std::size_t n) {
  TBytes out(head.begin(), head.end());
  out.insert(out.end(), p, p + n);
  return out;
}

using TTiff = TTiffFields<std::uint8_t>;

// IFD0's offset and entry count when the data is well-formed, else false.
bool FindIfd0(const TTiff& t, std::size_t& ifd, std::size_t& count) {
  // The TIFF header takes 8 bytes: the byte order twice (II or MM), the number 42 and the offset
  // of IFD0.
  if (t.n < 8) return false;
  if (!(t.p[0] == t.p[1] && (t.p[0] == 'I' || t.p[0] == 'M'))) return false;
  if (t.U16(2) != 42) return false;
  // Kept in 64 bits so that the sums below can't wrap, whatever the file says. An IFD at 8 with
  // one entry needs 8 + 2 + 12 + 4 = 26 bytes.
  const std::uint64_t at = t.U32(4);
  if (at < 8 || at + 2 > t.n) return false;
  const std::uint64_t entries = t.U16(std::size_t(at));
  // The entries and the 4 bytes of the link to the next IFD.
  if (at + 2 + 12 * entries + 4 > t.n) return false;
  ifd = std::size_t(at);
  count = std::size_t(entries);
  return true;
}

TTiff TiffOf(std::uint8_t* p, std::size_t n) {
  // The byte order follows from the first letter alone; FindIfd0 checks that it is valid and
  // doubled.
  return TTiff{p, n, n >= 1 && p[0] == 'M'};
}

std::uint32_t BigU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void PutBig32(TBytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

bool IsRgbProfile(const TBytes& icc) {
  // An ICC header has 128 bytes, with the profile's size at 0 and its colour space at 16. The size
  // must match exactly, so padded data has to go through TakeRgbProfile first.
  return icc.size() >= 128 && BigU32(icc.data()) == icc.size() &&
         std::memcmp(icc.data() + 16, "RGB ", 4) == 0;
}

// A profile as read: whole when its header's size is no more than the bytes found (some
// writers pad the last chunk), which are cut to that size; true when it is then RGB.
bool TakeRgbProfile(TBytes& icc) {
  if (icc.size() < 128) return false;
  const std::uint32_t size = BigU32(icc.data());
  if (size < 128 || size > icc.size()) return false;
  // Done before the colour space is known, so icc may come back shortened even when the result is
  // false.
  icc.resize(size);
  return IsRgbProfile(icc);
}

// Inflates a zlib stream of n bytes into out, refusing more than max bytes or a damaged
// stream.
bool Inflate(const std::uint8_t* p, std::size_t n, std::size_t max, TBytes& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // Frees zlib's state on every way out of the loop.
  struct TEnd {
    z_stream& z;
    ~TEnd() { inflateEnd(&z); }
  } end{z};
  out.clear();
  z.next_in = const_cast<Bytef*>(p);
  // avail_in is narrower than size_t on 64-bit platforms, hence the cap.
  z.avail_in = uInt(std::min<std::size_t>(n, 1u << 30));
  std::uint8_t buf[1 << 14];
  for (;;) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    const std::size_t got = sizeof buf - z.avail_out;
    // Tested before the bytes are appended, so a tiny stream that expands hugely never makes out
    // larger than max.
    if (out.size() + got > max) return false;
    out.insert(out.end(), buf, buf + got);
    if (status == Z_STREAM_END) return true;
    if (got == 0 && z.avail_in == 0) return false;  // cut short
  }
}

TBytes Deflate(const std::uint8_t* p, std::size_t n) {
  // The bound covers the worst case, so compress2 has room even for data that doesn't shrink; out
  // is then cut to the size really used. A failure gives an empty result.
  uLongf size = compressBound(uLong(n));
  TBytes out(size);
  if (compress2(out.data(), &size, p, uLong(n), 6) != Z_OK) return {};
  out.resize(size);
  return out;
}

// The ImageMagick encoding of a profile in a PNG text chunk: "\n<type>\n<spaces><length>\n"
// and the bytes in hexadecimal, spread over lines.
bool DecodeRawProfile(const std::uint8_t* p, std::size_t n, std::size_t max, TBytes& out) {
  // For example, "\nexif\n       4\n45786966\n" gives the four bytes 45 78 69 66.
  std::size_t i = 0;
  if (i < n && p[i] == '\n') ++i;
  while (i < n && p[i] != '\n') ++i;  // the type, as the keyword has it already
  if (i == n) return false;
  ++i;
  while (i < n && p[i] == ' ') ++i;
  std::uint64_t length = 0;
  bool digits = false;
  while (i < n && p[i] >= '0' && p[i] <= '9') {
    length = length * 10 + std::uint64_t(p[i++] - '0');
    digits = true;
    // Checked at every digit, so a long row of digits is refused before length could overflow, and
    // the reserve below stays within max.
    if (length > max) return false;
  }
  if (!digits || length == 0) return false;
  out.clear();
  out.reserve(std::size_t(length));
  // The first digit of a pair waits here; -1 means none is waiting. White space may therefore fall
  // even between the two digits of a byte.
  int high = -1;
  // Ends as soon as length bytes are there, so whatever follows them is ignored. Too few digits
  // are caught by the comparison at the end.
  for (; i < n && out.size() < length; ++i) {
    const std::uint8_t c = p[i];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
      continue;
    else
      return false;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(std::uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return out.size() == length;
}

// The counterpart of DecodeRawProfile: builds the text form of data, deflates it and appends it to
// chunk, which must already hold the keyword and the compression method.
void AppendRawProfile(TBytes& chunk, std::string_view type, const TBytes& data) {
  static const char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(type.size() + 12 + data.size() * 2 + data.size() / 36 + 1);
  text.push_back('\n');
  text.append(type);
  text.push_back('\n');
  const std::string length = std::to_string(data.size());
  // The length is right-aligned to 8 places: 100 becomes five spaces and "100". DecodeRawProfile
  // skips the spaces.
  text.append(length.size() < 8 ? 8 - length.size() : 0, ' ');
  text.append(length);
  text.push_back('\n');
  for (std::size_t i = 0; i < data.size(); ++i) {
    text += hex[data[i] >> 4];
    text += hex[data[i] & 15];
    // A line holds 36 bytes, or 72 digits, and the last line is always ended: 80 bytes give lines
    // of 36, 36 and 8.
    if (i % 36 == 35 || i + 1 == data.size()) text += '\n';
  }
  const TBytes packed = Deflate(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  chunk.insert(chunk.end(), packed.begin(), packed.end());
}

// An IPTC record alone (as some PNG writers keep it) inside a Photoshop resource 0x0404.
TBytes IptcAsPhotoshop(const TBytes& iptc) {
  // Signature, identifier and an empty name padded to two bytes. The size that follows doesn't
  // count the pad byte: 5 bytes of IPTC are stored with size 5 and make 12 + 5 + 1 = 18 bytes.
  TBytes out{'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
  PutBig32(out, std::uint32_t(iptc.size()));
  out.insert(out.end(), iptc.begin(), iptc.end());
  if (iptc.size() % 2) out.push_back(0);
  return out;
}

// A PNG's pixels per unit (1: metre, 0: the aspect alone) in JFIF's terms.
TMetadata::TDensity DensityOfPhys(std::uint32_t x, std::uint32_t y, int unit) {
  TMetadata::TDensity d;
  if (x == 0 || y == 0 || unit > 1) return d;
  if (unit == 0) {
    // Equal values only say that the pixels are square, which is no information. Values beyond 16
    // bits don't fit JFIF and are dropped.
    if (x != y && x <= 65535 && y <= 65535) d = {0, std::uint16_t(x), std::uint16_t(y)};
    return d;
  }
  // Per inch when both come back to the same pixels per metre, else per centimetre.
  const std::uint64_t ix = (std::uint64_t(x) * 254 + 5000) / 10000,
                      iy = (std::uint64_t(y) * 254 + 5000) / 10000;
  // The same rounding as perMetre in PngChunksOf, so a density kept per inch is written to a PNG
  // with the number it was read with.
  const auto back = [](std::uint64_t v) { return (v * 10000 + 127) / 254; };
  if (ix > 0 && iy > 0 && ix <= 65535 && iy <= 65535 && back(ix) == x && back(iy) == y)
    return {1, std::uint16_t(ix), std::uint16_t(iy)};
  const std::uint64_t cx = (x + 50) / 100, cy = (y + 50) / 100;
  if (cx > 0 && cy > 0 && cx <= 65535 && cy <= 65535) d = {2, std::uint16_t(cx), std::uint16_t(cy)};
  return d;
}

}  // namespace

bool TMetadata::Empty() const {
  // A negative unit means that no density is known; 0 is a real value, the aspect alone.
  return Exif.empty() && Xmp.empty() && ExtendedXmp.empty() && Photoshop.empty() && Icc.empty() &&
         Comments.empty() && Density.Unit < 0;
}

std::size_t TMetadata::Bytes() const {
  std::size_t n = Exif.size() + Xmp.size() + Photoshop.size() + Icc.size();
  for (const TBytes& b : ExtendedXmp) n += b.size();
  for (const TBytes& b : Comments) n += b.size();
  return n;
}

bool IsWellFormedExif(const std::uint8_t* tiff, std::size_t n) {
  std::size_t ifd, count;
  // The cast is only for TTiff, which holds a writable pointer; FindIfd0 doesn't write.
  return FindIfd0(TiffOf(const_cast<std::uint8_t*>(tiff), n), ifd, count);
}

// Works on a copy whose size never changes, so the offsets inside the EXIF data stay valid. Empty,
// oversized or malformed data gives an empty result, which callers take as nothing to write.
TBytes ExifForUprightPicture(const TBytes& exif, bool keepOrientation) {
  TBytes out(exif);
  // t points into out, so its Put calls change the copy that is returned.
  TTiff t = TiffOf(out.data(), out.size());
  std::size_t ifd, count;
  if (out.size() > kMaxExifBytes || !FindIfd0(t, ifd, count)) return {};
  for (std::size_t i = 0; i < count && !keepOrientation; ++i) {
    // Entries of 12 bytes follow the 2-byte count: tag at 0, type at 2, number of values at 4,
    // value at 8.
    const std::size_t e = ifd + 2 + 12 * i;
    // One SHORT, held in the entry itself; another form was read as upright already.
    if (t.U16(e) == 0x0112 && t.U16(e + 2) == 3 && t.U32(e + 4) == 1) t.Put16(e + 8, 1);
  }
  // Cuts the link to the next IFD, where EXIF keeps the thumbnail, so readers no longer find the
  // old small picture. This happens with keepOrientation too. FindIfd0 has made sure that the 4
  // bytes exist.
  t.Put32(ifd + 2 + 12 * count, 0);
  return out;
}

// Replaces one digit by another and so keeps the length, which lets JpegSegmentsOf check the size
// beforehand. Each occurrence is handled, whether written as an attribute or as an element.
TBytes XmpForUprightPicture(const TBytes& xmp) {
  TBytes out(xmp);
  static constexpr std::string_view name("tiff:Orientation");
  auto at = out.begin();
  for (;;) {
    at = std::search(at, out.end(), name.begin(), name.end());
    if (at == out.end()) break;
    // Moving past the name first means that every continue below makes progress.
    at += std::ptrdiff_t(name.size());
    // ="6", ='6' or >6<, with spaces where XML allows them.
    auto i = at;
    while (i != out.end() && (*i == ' ' || *i == '\t' || *i == '\n' || *i == '\r')) ++i;
    if (i == out.end()) break;
    if (*i == '=') {
      ++i;
      while (i != out.end() && (*i == ' ' || *i == '\t' || *i == '\n' || *i == '\r')) ++i;
      if (i == out.end() || (*i != '"' && *i != '\'')) continue;
      const std::uint8_t quote = *i++;
      // Only a single digit from 2 to 8 directly before the closing quote is changed; 1 is upright
      // already and other text is left alone. tiff:Orientation="6" becomes tiff:Orientation="1".
      if (i != out.end() && *i >= '2' && *i <= '8' && i + 1 != out.end() && *(i + 1) == quote)
        *i = '1';
    } else if (*i == '>') {
      ++i;
      // A closing tag also has > after the name, but it is changed only if a lone digit and <
      // follow, as in an element's value.
      if (i != out.end() && *i >= '2' && *i <= '8' && i + 1 != out.end() && *(i + 1) == '<')
        *i = '1';
    }
  }
  return out;
}

// Copies the resources one by one, leaving out identifiers 0x0409 and 0x040C. It stops at the
// first one that is unknown or cut short and keeps those before it. The result has all its
// padding, so resources can be appended or filtered again.
TBytes PhotoshopWithoutThumbnails(const std::uint8_t* p, std::size_t n) {
  TBytes out;
  std::size_t at = 0;
  // The smallest resource has 12 bytes: signature 4, identifier 2, empty name 2, size 4.
  while (at + 12 <= n) {
    static const char* const kSignatures[] = {"8BIM", "PHUT", "DCSR", "AgHg", "MeSa"};
    bool known = false;
    for (const char* s : kSignatures) known = known || std::memcmp(p + at, s, 4) == 0;
    if (!known) break;
    const unsigned id = unsigned(p[at + 4]) << 8 | p[at + 5];
    // A Pascal name padded to an even length, then the size and the data, padded too.
    std::size_t nameBytes = 1 + std::size_t(p[at + 6]);
    nameBytes += nameBytes % 2;
    // The positions are 64-bit, as a size near 4 GiB would wrap a 32-bit sum and pass the checks.
    const std::uint64_t sizeAt = at + 6 + nameBytes;
    if (sizeAt + 4 > n) break;
    const std::uint64_t size = BigU32(p + sizeAt);
    const std::uint64_t end = sizeAt + 4 + size + size % 2;
    // The data must be complete, but its pad byte may be missing at the very end. Then end is n +
    // 1, stop holds the copy back to n, and the loop ends after this resource.
    if (sizeAt + 4 + size > n) break;
    const std::size_t stop = std::size_t(std::min<std::uint64_t>(end, n));
    if (id != 0x0409 && id != 0x040C) {
      out.insert(out.end(), p + at, p + stop);
      if (end > n) out.push_back(0);  // the last pad byte missing
    }
    at = std::size_t(end);
  }
  return out;
}

bool TJpegMetadataReader::Take(std::size_t n) {
  // bytes_ never exceeds the limit, so the subtraction can't wrap, while bytes_ + n might. A
  // refused block costs nothing, and a smaller one may still fit later.
  if (n > kMaxMetadataBytes - bytes_) return false;
  bytes_ += n;
  return true;
}

// p is the segment after its length. Blocks are copied, so the caller may reuse its buffer; ICC
// chunks and Photoshop parts are only collected here and put together in Finish.
void TJpegMetadataReader::Segment(int marker, const std::uint8_t* p, std::size_t n) {
  if (marker == 0xE0) {
    // JFIF: version, unit, X and Y density. Square pixels without a unit say nothing.
    if (sawJfif_ || !StartsWith(p, n, std::string_view("JFIF\0", 5)) || n < 12) return;
    sawJfif_ = true;
    const int unit = p[7];
    const std::uint16_t x = std::uint16_t(p[8] << 8 | p[9]), y = std::uint16_t(p[10] << 8 | p[11]);
    if (unit <= 2 && x > 0 && y > 0 && (unit != 0 || x != y)) m_.Density = {unit, x, y};
  } else if (marker == 0xFE) {
    if (n > 0 && Take(n)) m_.Comments.emplace_back(p, p + n);
  } else if (marker == 0xE1) {
    if (StartsWith(p, n, kExifHeader)) {
      // The first EXIF segment is the photo's, as for its orientation.
      if (sawExif_) return;
      // Set before the check, so a damaged first segment yields no EXIF instead of letting a later
      // one take its place.
      sawExif_ = true;
      const std::size_t k = n - kExifHeader.size();
      if (IsWellFormedExif(p + kExifHeader.size(), k) && Take(k))
        m_.Exif.assign(p + kExifHeader.size(), p + n);
    } else if (StartsWith(p, n, kXmpHeader)) {
      if (sawXmp_) return;
      sawXmp_ = true;
      if (Take(n - kXmpHeader.size())) m_.Xmp.assign(p + kXmpHeader.size(), p + n);
    } else if (StartsWith(p, n, kExtendedXmpHeader) && n >= kExtendedXmpHeader.size() + 40) {
      if (Take(n - kExtendedXmpHeader.size()))
        m_.ExtendedXmp.emplace_back(p + kExtendedXmpHeader.size(), p + n);
    }
  } else if (marker == 0xE2) {
    if (!StartsWith(p, n, kIccHeader) || n < kIccHeader.size() + 2 || iccBroken_) return;
    // A profile is split into numbered chunks, counted from 1, and each one repeats the total.
    const int seq = p[12], count = p[13];
    // The first chunk fixes the total and makes a slot for each, so the chunks may come in any
    // order.
    if (iccCount_ == 0 && count > 0) {
      iccCount_ = count;
      icc_.assign(std::size_t(count), {});
      iccSeen_.assign(std::size_t(count), false);
    }
    // A different total, a number out of range, a repeated chunk or a full budget spoils the
    // profile for good, as part of one is of no use. The range is tested before iccSeen_ is
    // indexed; a total of 0 fails there as well.
    if (count != iccCount_ || seq < 1 || seq > count || iccSeen_[std::size_t(seq - 1)] ||
        !Take(n - 14)) {
      iccBroken_ = true;
      return;
    }
    iccSeen_[std::size_t(seq - 1)] = true;
    icc_[std::size_t(seq - 1)].assign(p + 14, p + n);
  } else if (marker == 0xED) {
    if (StartsWith(p, n, kPhotoshopHeader) && Take(n - kPhotoshopHeader.size()))
      photoshop_.insert(photoshop_.end(), p + kPhotoshopHeader.size(), p + n);
  }
}

TMetadata TJpegMetadataReader::Finish() {
  // A profile is used only if every numbered chunk arrived; the slots then give the right order.
  if (!iccBroken_ && iccCount_ > 0 &&
      std::all_of(iccSeen_.begin(), iccSeen_.end(), [](bool b) { return b; })) {
    TBytes icc;
    for (const TBytes& part : icc_) icc.insert(icc.end(), part.begin(), part.end());
    if (TakeRgbProfile(icc)) m_.Icc = std::move(icc);
  }
  m_.Photoshop = PhotoshopWithoutThumbnails(photoshop_.data(), photoshop_.size());
  // Moves the result out, so a reader serves for one file and Finish is called once.
  return std::move(m_);
}

std::vector<TJpegSegment> JpegSegmentsOf(const TMetadata& m) {
  std::vector<TJpegSegment> out;
  const TBytes exif = ExifForUprightPicture(m.Exif, m.AsStored);
  if (!exif.empty()) out.push_back({0xE1, Concat(kExifHeader, exif.data(), exif.size())});
  // The extended parts go only with their main packet, since that names them by GUID and they mean
  // nothing alone.
  if (!m.Xmp.empty() && m.Xmp.size() + kXmpHeader.size() <= kSegmentBytes) {
    const TBytes xmp = m.AsStored ? m.Xmp : XmpForUprightPicture(m.Xmp);
    out.push_back({0xE1, Concat(kXmpHeader, xmp.data(), xmp.size())});
    for (const TBytes& part : m.ExtendedXmp)
      if (part.size() + kExtendedXmpHeader.size() <= kSegmentBytes)
        out.push_back({0xE1, Concat(kExtendedXmpHeader, part.data(), part.size())});
  }
  if (IsRgbProfile(m.Icc)) {
    // 14 bytes go to the 12-byte header, the number and the total, leaving 65519 for the profile.
    // One of 100000 bytes takes 2 segments, of 65519 and 34481 bytes.
    constexpr std::size_t chunk = kSegmentBytes - 14;
    const std::size_t count = (m.Icc.size() + chunk - 1) / chunk;
    // Number and total have one byte each; a larger profile is left out whole.
    if (count <= 255)
      for (std::size_t i = 0; i < count; ++i) {
        TBytes payload = Concat(kIccHeader, nullptr, 0);
        payload.push_back(std::uint8_t(i + 1));
        payload.push_back(std::uint8_t(count));
        const std::size_t from = i * chunk, to = std::min(m.Icc.size(), from + chunk);
        payload.insert(payload.end(), m.Icc.begin() + std::ptrdiff_t(from),
                       m.Icc.begin() + std::ptrdiff_t(to));
        out.push_back({0xE2, std::move(payload)});
      }
  }
  const TBytes ps = PhotoshopWithoutThumbnails(m.Photoshop.data(), m.Photoshop.size());
  constexpr std::size_t chunk = kSegmentBytes - kPhotoshopHeader.size();
  // Cuts anywhere, even inside a resource, because the segments are joined again on reading.
  // Nothing is written when ps is empty.
  for (std::size_t from = 0; from < ps.size(); from += chunk)
    out.push_back(
        {0xED, Concat(kPhotoshopHeader, ps.data() + from, std::min(chunk, ps.size() - from))});
  for (const TBytes& c : m.Comments)
    if (!c.empty() && c.size() <= kSegmentBytes) out.push_back({0xFE, c});
  return out;
}

// The stream must stand at the first chunk, behind the PNG signature. Damaged chunks are passed
// over, and data that ends early ends the loop; what was gathered until then is still returned.
TMetadata ReadPngMetadata(TInStream& in) {
  TMetadata m;
  // Shared by all blocks that are kept, and also the limit for each inflated text, so a file can't
  // make this hold much more than the limit at a time.
  std::size_t budget = kMaxMetadataBytes;
  // What the raw text profiles gave, used where no standard chunk did.
  TMetadata raw;
  TBytes data, text;
  // Takes a block of n bytes from the budget.
  auto take = [&budget](std::size_t n) {
    if (n > budget) return false;
    budget -= n;
    return true;
  };
  for (;;) {
    std::uint8_t head[8];
    // A chunk has at least 12 bytes: length, type and checksum, 4 each.
    if (in.Remaining() < 12 || in.ReadSome(head, 8) != 8) break;
    const std::uint32_t length = BigU32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    // PNG limits a length to 31 bits. The sum is made in 64 bits so that adding the checksum's 4
    // bytes can't wrap.
    if (length > 0x7FFFFFFFu || std::uint64_t(length) + 4 > in.Remaining()) break;
    if (type == "IEND") break;
    const bool wanted = type == "eXIf" || type == "iCCP" || type == "iTXt" || type == "zTXt" ||
                        type == "tEXt" || type == "pHYs";
    // A chunk larger than the remaining budget is skipped without being read, and smaller ones
    // after it still get their turn.
    if (!wanted || length > budget) {
      in.Skip(std::uint64_t(length) + 4);
      continue;
    }
    data.resize(length);
    std::uint8_t crc[4];
    if (in.ReadSome(data.data(), length) != length || in.ReadSome(crc, 4) != 4) break;
    // The checksum covers the type and the data but not the length. Chunks that fail it are
    // ignored, and the stream already stands at the next one.
    uLong sum = crc32(0, head + 4, 4);
    sum = crc32(sum, data.data(), uInt(length));
    if (std::uint32_t(sum) != BigU32(crc)) continue;
    if (length == 0) continue;  // nothing in it, and no bytes to point at
    const std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    if (type == "pHYs") {
      // Two 4-byte densities and the unit make 9 bytes. The first chunk that gives a density wins.
      if (n == 9 && m.Density.Unit < 0) m.Density = DensityOfPhys(BigU32(p), BigU32(p + 4), p[8]);
      continue;
    }
    if (type == "eXIf") {
      // Some writers keep the JPEG segment's header.
      const std::size_t skip = StartsWith(p, n, kExifHeader) ? kExifHeader.size() : 0;
      // take comes last because it spends budget, which must happen only for a block that is
      // really kept.
      if (m.Exif.empty() && n - skip <= kMaxExifBytes && IsWellFormedExif(p + skip, n - skip) &&
          take(n - skip))
        m.Exif.assign(p + skip, p + n);
      continue;
    }
    const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(p, 0, n));
    if (!nul) continue;
    const std::string_view keyword(reinterpret_cast<const char*>(p), std::size_t(nul - p));
    // at is the first byte after the keyword's zero and may equal n when nothing follows.
    std::size_t at = std::size_t(nul - p) + 1;
    // The text of the chunk, inflated where it is compressed.
    const std::uint8_t* body = nullptr;
    std::size_t bodyBytes = 0;
    if (type == "iCCP" || type == "zTXt") {
      // The byte after the keyword is the compression method, and 0 (deflate) is the only one PNG
      // defines.
      if (at + 1 > n || p[at] != 0) continue;
      if (!Inflate(p + at + 1, n - at - 1, budget, text)) continue;
      body = text.data();
      bodyBytes = text.size();
    } else if (type == "iTXt") {
      if (at + 2 > n) continue;
      // The compression flag; the method byte after it is stepped over unread.
      const bool compressed = p[at] != 0;
      at += 2;
      for (int field = 0; field < 2; ++field) {  // language, translated keyword
        const void* end = at < n ? std::memchr(p + at, 0, n - at) : nullptr;
        if (!end) {
          // n + 1 marks a missing end, while at == n is valid and means an empty text.
          at = n + 1;
          break;
        }
        at = std::size_t(static_cast<const std::uint8_t*>(end) - p) + 1;
      }
      if (at > n) continue;
      if (compressed) {
        if (!Inflate(p + at, n - at, budget, text)) continue;
        body = text.data();
        bodyBytes = text.size();
      } else {
        body = p + at;
        bodyBytes = n - at;
      }
    } else {  // tEXt
      body = p + at;
      bodyBytes = n - at;
    }
    if (type == "iCCP") {
      // A copy, since TakeRgbProfile cuts padding off, and only the cut size is charged to the
      // budget.
      TBytes icc(body, body + bodyBytes);
      if (m.Icc.empty() && TakeRgbProfile(icc) && take(icc.size())) m.Icc = std::move(icc);
      continue;
    }
    if (type == "iTXt" && keyword == kXmpKeyword) {
      if (m.Xmp.empty() && bodyBytes > 0 && take(bodyBytes)) m.Xmp.assign(body, body + bodyBytes);
      continue;
    }
    // Reached by all three text chunk types, so a comment counts whether it was compressed or not.
    if (keyword == "Comment") {
      if (bodyBytes > 0 && take(bodyBytes)) m.Comments.emplace_back(body, body + bodyBytes);
      continue;
    }
    if (keyword.substr(0, kRawProfile.size()) != kRawProfile) continue;
    const std::string_view kind = keyword.substr(kRawProfile.size());
    TBytes decoded;
    // Charged before the kind is looked at, so profiles that are then dropped use up budget too.
    if (!DecodeRawProfile(body, bodyBytes, budget, decoded) || !take(decoded.size())) continue;
    if ((kind == "exif" || kind == "APP1") && raw.Exif.empty()) {
      const std::size_t skip = StartsWith(decoded.data(), decoded.size(), kExifHeader) ? 6 : 0;
      if (decoded.size() - skip <= kMaxExifBytes &&
          IsWellFormedExif(decoded.data() + skip, decoded.size() - skip))
        raw.Exif.assign(decoded.begin() + std::ptrdiff_t(skip), decoded.end());
    } else if (kind == "xmp" && raw.Xmp.empty()) {
      raw.Xmp = std::move(decoded);
    } else if ((kind == "iptc" || kind == "8bim") && raw.Photoshop.empty()) {
      // An IPTC record starts with 0x1C and a Photoshop resource with its signature, so the
      // content decides, not the keyword. This matters because PngChunksOf writes resources under
      // the name iptc.
      if (!decoded.empty() && decoded[0] == 0x1C) decoded = IptcAsPhotoshop(decoded);
      raw.Photoshop = PhotoshopWithoutThumbnails(decoded.data(), decoded.size());
    } else if ((kind == "icc" || kind == "icm") && raw.Icc.empty() && TakeRgbProfile(decoded)) {
      raw.Icc = std::move(decoded);
    }
  }
  // Done after the loop so that a standard chunk wins even when it comes after the raw profile.
  // Photoshop data has no standard chunk and is always the raw one.
  if (m.Exif.empty()) m.Exif = std::move(raw.Exif);
  if (m.Xmp.empty()) m.Xmp = std::move(raw.Xmp);
  if (m.Icc.empty()) m.Icc = std::move(raw.Icc);
  m.Photoshop = std::move(raw.Photoshop);
  return m;
}

// Joins the parts of the extended XMP and puts its properties into the main packet. Whatever
// doesn't fit together makes it return the main packet unchanged, so a partial extension is never
// merged.
TBytes XmpWithExtension(const TMetadata& m) {
  if (m.ExtendedXmp.empty() || m.Xmp.empty()) return m.Xmp;
  // Each part: the GUID (32 hex digits), the full length, its offset, its bytes.
  const auto u32 = [](const TBytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  const TBytes& first = m.ExtendedXmp.front();
  if (first.size() < 40) return m.Xmp;
  // A view into m, which outlives it; every part must carry the same 32 bytes.
  const std::string_view guid(reinterpret_cast<const char*>(first.data()), 32);
  const std::uint32_t full = u32(first, 32);
  // Bounds the two buffers below, as the length comes from the file.
  if (full == 0 || full > kMaxMetadataBytes) return m.Xmp;
  // The main packet names the extension it belongs to (xmpNote:HasExtendedXMP).
  if (std::search(m.Xmp.begin(), m.Xmp.end(), guid.begin(), guid.end()) == m.Xmp.end())
    return m.Xmp;
  TBytes ext(full);
  // One flag for each byte, so overlapping parts count once and a gap shows. With full 100, parts
  // of 60 bytes at 0 and 40 at 60 cover it; the first part sent twice covers only 60.
  std::vector<bool> seen(full);
  std::size_t covered = 0;
  for (const TBytes& part : m.ExtendedXmp) {
    if (part.size() < 40 || std::memcmp(part.data(), guid.data(), 32) != 0 || u32(part, 32) != full)
      return m.Xmp;
    const std::uint64_t at = u32(part, 36), n = part.size() - 40;
    // at and n are 64-bit, so a huge offset can't wrap past this check, which keeps the copy
    // inside ext.
    if (at + n > full) return m.Xmp;
    std::copy(part.begin() + 40, part.end(), ext.begin() + std::ptrdiff_t(at));
    for (std::uint64_t i = at; i < at + n; ++i)
      if (!seen[i]) {
        seen[i] = true;
        ++covered;
      }
  }
  if (covered != full) return m.Xmp;
  static constexpr std::string_view open("<rdf:RDF"), close("</rdf:RDF>");
  const auto begin = std::search(ext.begin(), ext.end(), open.begin(), open.end());
  if (begin == ext.end()) return m.Xmp;
  // The end of the opening tag, whose attributes are left behind. Only what stands between it and
  // the last closing tag is taken.
  const auto body = std::find(begin, ext.end(), std::uint8_t('>'));
  if (body == ext.end()) return m.Xmp;
  const auto end = std::find_end(body, ext.end(), close.begin(), close.end());
  if (end == ext.end()) return m.Xmp;
  TBytes out(m.Xmp);
  const auto into = std::find_end(out.begin(), out.end(), close.begin(), close.end());
  if (into == out.end()) return m.Xmp;
  // Placed before the main packet's last closing tag: <rdf:RDF>A</rdf:RDF> and
  // <rdf:RDF>B</rdf:RDF> become <rdf:RDF>AB</rdf:RDF>.
  out.insert(into, body + 1, end);
  return out;
}

std::vector<TPngChunk> PngChunksOf(const TMetadata& m) {
  std::vector<TPngChunk> out;
  if (IsRgbProfile(m.Icc)) {
    // The profile's name, the zero that ends it and compression method 0.
    TBytes chunk = Concat(std::string_view("ICC Profile\0\0", 13), nullptr, 0);
    const TBytes packed = Deflate(m.Icc.data(), m.Icc.size());
    if (!packed.empty()) {
      chunk.insert(chunk.end(), packed.begin(), packed.end());
      out.push_back({"iCCP", std::move(chunk)});
    }
  }
  if (m.Density.Unit >= 0 && m.Density.X > 0 && m.Density.Y > 0) {
    // Per metre; JFIF's "aspect only" is PNG's unit 0.
    const auto perMetre = [&m](std::uint32_t v) {
      // Rounds to the nearest: 300 per inch gives 3000127 / 254 = 11811, which DensityOfPhys turns
      // back into 300. 16-bit densities keep the product within 32 bits.
      return m.Density.Unit == 1 ? (v * 10000 + 127) / 254 : m.Density.Unit == 2 ? v * 100 : v;
    };
    TBytes phys;
    PutBig32(phys, perMetre(m.Density.X));
    PutBig32(phys, perMetre(m.Density.Y));
    phys.push_back(m.Density.Unit == 0 ? 0 : 1);
    out.push_back({"pHYs", std::move(phys)});
  }
  TBytes exif = ExifForUprightPicture(m.Exif, m.AsStored);
  if (!exif.empty()) out.push_back({"eXIf", std::move(exif)});
  if (!m.Xmp.empty()) {
    // Keyword, uncompressed, no language, no translated keyword.
    TBytes chunk = Concat(kXmpKeyword, nullptr, 0);
    // In order: the keyword's end, the compression flag, the method, and the ends of the empty
    // language and translated keyword.
    chunk.insert(chunk.end(), {0, 0, 0, 0, 0});
    // PNG has no extended XMP: a JPEG's goes into the one packet.
    const TBytes merged = XmpWithExtension(m);
    // Orientation is reset after the merge, so one that stands in the extension is caught as well.
    const TBytes xmp = m.AsStored ? merged : XmpForUprightPicture(merged);
    chunk.insert(chunk.end(), xmp.begin(), xmp.end());
    out.push_back({"iTXt", std::move(chunk)});
  }
  const TBytes ps = PhotoshopWithoutThumbnails(m.Photoshop.data(), m.Photoshop.size());
  if (!ps.empty()) {
    // The two zeros end the keyword and give the compression method; the deflated text follows.
    TBytes chunk = Concat(std::string_view("Raw profile type iptc\0\0", 23), nullptr, 0);
    AppendRawProfile(chunk, "iptc", ps);
    out.push_back({"zTXt", std::move(chunk)});
  }
  for (const TBytes& c : m.Comments) {
    // The same five zeros as for XMP: an uncompressed iTXt chunk with no language or translated
    // keyword.
    TBytes chunk = Concat(std::string_view("Comment\0\0\0\0\0", 12), c.data(), c.size());
    out.push_back({"iTXt", std::move(chunk)});
  }
  return out;
}
