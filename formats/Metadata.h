// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What a photo says about itself beside its pixels: its EXIF (dates, captions, camera, GPS),
// XMP, IPTC (inside Photoshop's image resources) and ICC colour profile. Read from JPEG and
// PNG files and written into JPEG and PNG files, so that a result carries its source's.
// The blocks are kept as the file held them, byte for byte; writing edits the EXIF only
// where the written picture differs from the photo (see ExifForUprightPicture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TInStream;

struct TMetadata {
  using TBytes = std::vector<std::uint8_t>;
  // The TIFF data of the EXIF (byte-order mark first), as a PNG's eXIf chunk holds it; a
  // JPEG's APP1 segment adds "Exif\0\0" before it. At most kMaxExifBytes.
  TBytes Exif;
  // The main XMP packet.
  TBytes Xmp;
  // A JPEG's extended XMP segments, each with what follows its namespace (the GUID, the full
  // length, the offset and the bytes), in file order: JPEG files alone can hold them.
  std::vector<TBytes> ExtendedXmp;
  // Photoshop's image resources, the IPTC record (resource 0x0404) among them, as a JPEG's
  // APP13 segments hold them after "Photoshop 3.0\0"; thumbnails left out.
  TBytes Photoshop;
  // A whole ICC profile of RGB data (the pictures written are RGB: a grey or CMYK photo's
  // profile would be wrong for them).
  TBytes Icc;
  // The text comments: a JPEG's COM segments, a PNG's "Comment" text chunks.
  std::vector<TBytes> Comments;
  // The pixel density, in JFIF's terms: Unit 1 per inch, 2 per centimetre, 0 only the
  // aspect ratio X:Y; -1 when the file says nothing beyond square pixels. A PNG's pHYs is
  // turned into the same terms (per inch when it is a whole number of them).
  struct TDensity {
    int Unit = -1;
    std::uint16_t X = 0, Y = 0;
  } Density;
  // The picture was read as the file stores it, not turned by its orientation (a PNG's, a
  // JPEG's XMP one): written pictures keep the orientation then, so that they show as the
  // photo did.
  bool AsStored = false;

  bool Empty() const;
  std::size_t Bytes() const;
  void Clear() { *this = TMetadata(); }
};

// All the blocks of one file together; what a file holds beyond that is passed over.
inline constexpr std::size_t kMaxMetadataBytes = std::size_t(16) << 20;
// The most one JPEG APP1 segment holds after "Exif\0\0".
inline constexpr std::size_t kMaxExifBytes = 65533 - 6;

// Whether TIFF data has a byte-order mark, the number 42 and an IFD0 whose entries and
// next-IFD link lie within its n bytes.
bool IsWellFormedExif(const std::uint8_t* tiff, std::size_t n);

// The EXIF a written picture carries: an orientation tag set to 1 (the pixels are written
// upright), and no thumbnail (IFD0's link to IFD1 cleared: the thumbnail of the photo would
// not show the result). Everything else is kept byte for byte, so every offset stays right.
// Empty when exif is not well-formed. With keepOrientation (pixels as the photo stored them)
// only the thumbnail goes.
TMetadata::TBytes ExifForUprightPicture(const TMetadata::TBytes& exif,
                                        bool keepOrientation = false);

// The XMP a written picture carries: a tiff:Orientation property (attribute or element) of 2
// to 8 set to 1 in place, one byte each, so that the packet keeps its length and padding.
TMetadata::TBytes XmpForUprightPicture(const TMetadata::TBytes& xmp);

// The main XMP packet with a JPEG's extended XMP merged into it, for files that hold one
// packet of any size (PNG): the extension's rdf:Description elements go in before the main
// packet's </rdf:RDF>. The main packet alone when there is no extension, or when its parts
// are damaged, incomplete, of another GUID than the main packet names, or hold no RDF.
TMetadata::TBytes XmpWithExtension(const TMetadata& m);

// The well-formed resources of Photoshop image-resource data, in order, without the
// thumbnails (0x0409, 0x040C); the first damaged resource ends them.
TMetadata::TBytes PhotoshopWithoutThumbnails(const std::uint8_t* p, std::size_t n);

// Gathers a JPEG's metadata from its APPn segments (the payload after the length), in file
// order, before the first scan. Damaged or oversized blocks are left out; never throws for
// bad data.
class TJpegMetadataReader {
 public:
  // Whether a segment of this marker may hold metadata (APP0, APP1, APP2, APP13, COM).
  static bool Wants(int marker) {
    return marker == 0xE0 || marker == 0xE1 || marker == 0xE2 || marker == 0xED || marker == 0xFE;
  }
  void Segment(int marker, const std::uint8_t* payload, std::size_t n);
  TMetadata Finish();

 private:
  bool Take(std::size_t n);
  TMetadata m_;
  std::size_t bytes_ = 0;
  bool sawExif_ = false, sawXmp_ = false, sawJfif_ = false, iccBroken_ = false;
  int iccCount_ = 0;
  std::vector<TMetadata::TBytes> icc_;
  std::vector<bool> iccSeen_;
  TMetadata::TBytes photoshop_;
};

// The APPn segments that carry metadata into a JPEG file, in the order they are written
// (EXIF, XMP, extended XMP, ICC profile in chunks, Photoshop resources in chunks, comments),
// each a marker and its payload; blocks too large for the segments are left out. The
// density goes into the JFIF header that libjpeg writes before them.
struct TJpegSegment {
  int Marker;
  TMetadata::TBytes Payload;
};
std::vector<TJpegSegment> JpegSegmentsOf(const TMetadata& metadata);

// A PNG's metadata from its chunks, the stream at the byte after the signature: eXIf, iCCP,
// iTXt "XML:com.adobe.xmp" and the text chunks "Raw profile type exif|APP1|xmp|iptc|8bim|
// icc|icm" that some converters write (a standard chunk is preferred over those). Chunks
// with a wrong checksum, damaged or oversized ones are left out; reads to the end of the
// data at worst and never throws for bad data.
TMetadata ReadPngMetadata(TInStream& in);

// The chunks that carry metadata into a PNG file, written after IHDR: iCCP, pHYs, eXIf,
// iTXt XMP, the IPTC as a zTXt "Raw profile type iptc" (PNG has no chunk of its own for
// it) and iTXt comments.
struct TPngChunk {
  std::string Type;
  TMetadata::TBytes Data;
};
std::vector<TPngChunk> PngChunksOf(const TMetadata& metadata);
