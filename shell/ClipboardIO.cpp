// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/ClipboardIO.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>
#include <cstdint>
#include <string>

#include "formats/BmpFormat.h"
#include "formats/FileIO.h"
#include "formats/JpegFormat.h"
#include "formats/PngFormat.h"
#include "platform/gr32/QtBitmap32.h"
#include "shell/ClipboardAlpha.h"

namespace {

const QString kPng = QStringLiteral("image/png");

// The content this process placed last, while the clipboard keeps it: its picture is ours
// and is taken as it is. Any other content is decoded from its bytes, never by Qt's
// conversions (which would decode another program's PNG without our limits).
const QMimeData* placed = nullptr;

// The names programs give the types the files' readers decode.
enum class TGuarded { None, Png, Jpeg, Bmp };
TGuarded GuardedType(const QString& type) {
  const QString t = type.toLower();
  if (t == kPng || t == QLatin1String("image/x-png") || t == QLatin1String("image/apng"))
    return TGuarded::Png;
  if (t == QLatin1String("image/jpeg") || t == QLatin1String("image/jpg") ||
      t == QLatin1String("image/pjpeg"))
    return TGuarded::Jpeg;
  if (t == QLatin1String("image/bmp") || t == QLatin1String("image/x-bmp") ||
      t == QLatin1String("image/x-ms-bmp") || t == QLatin1String("image/x-win-bitmap"))
    return TGuarded::Bmp;
  return TGuarded::None;
}

// The types only Qt reads: those its plugins name, less ours.
bool QtReadable(const QString& type) {
  static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  return GuardedType(type) == TGuarded::None && readable.contains(type.toLower().toLatin1());
}

// The content's picture types, PNG first (lossless, and what most programs offer), the
// rest in the content's own order.
QStringList PictureTypes(const QMimeData* content) {
  QStringList out;
  const QStringList offered = content->formats();
  for (const QString& f : offered)
    if (GuardedType(f) == TGuarded::Png) out << f;
  for (const QString& f : offered)
    if (!out.contains(f) && (GuardedType(f) != TGuarded::None || QtReadable(f))) out << f;
  return out;
}

// The most pixels a byte of a type only Qt reads can code: the text formats spend at least
// a character on each pixel (XPM) or on four (XBM's hex digits); no other packs more than a
// few thousand into a byte (the LZW of GIF at its best some 2700).
double MostPixelsPerByte(const QString& type) {
  const QString t = type.toLower();
  if (t == QLatin1String("image/x-xpixmap")) return 1;
  if (t == QLatin1String("image/x-xbitmap")) return 2;
  return 4096;
}

// The pixels the LZW data of a GIF's first picture code, counted (up to `enough`) without
// decoding them, and that picture's size in its descriptor; 0 pixels when there is none.
// Qt fills the whole picture before it decodes, and keeps what junk or a cut-off stream
// left in it: a few random bytes would make a picture of a gigabyte.
struct TGifCoverage {
  std::uint64_t Coded = 0;
  std::uint64_t Area = 0;
};
TGifCoverage GifCoverage(const QByteArray& bytes, std::uint64_t enough) {
  TGifCoverage out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::size_t n = std::size_t(bytes.size());
  std::size_t at = 13;
  if (n < at) return out;
  const auto u16 = [&](std::size_t i) { return unsigned(p[i]) | unsigned(p[i + 1]) << 8; };
  const auto skipTable = [&](std::uint8_t flags) {
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  };
  // The sub-blocks from `at` on, past their terminator.
  const auto skipBlocks = [&] {
    while (at < n && p[at]) at += 1 + p[at];
    ++at;
  };
  skipTable(p[10]);
  while (at < n && p[at] != 0x2C) {
    if (p[at] != 0x21 || at + 2 > n) return out;
    at += 2;
    skipBlocks();
  }
  if (at + 11 > n) return out;
  out.Area = std::uint64_t(u16(at + 5)) * u16(at + 7);
  const std::uint8_t flags = p[at + 9];
  at += 10;
  skipTable(flags);
  if (at >= n) return out;
  const unsigned minSize = p[at++];
  if (minSize < 1 || minSize > 11) return out;
  const unsigned clear = 1u << minSize, end = clear + 1;
  std::uint16_t length[4096];
  for (unsigned i = 0; i < clear; ++i) length[i] = 1;
  unsigned size = minSize + 1, next = clear + 2;
  int prev = -1;
  std::uint32_t bits = 0;
  unsigned held = 0;
  std::size_t blockLeft = 0;
  while (out.Coded < enough) {
    while (held < size) {
      if (!blockLeft) {
        if (at >= n || !p[at]) return out;
        blockLeft = p[at++];
      }
      if (at >= n) return out;
      bits |= std::uint32_t(p[at++]) << held;
      held += 8;
      --blockLeft;
    }
    const unsigned code = bits & ((1u << size) - 1);
    bits >>= size;
    held -= size;
    if (code == clear) {
      size = minSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) return out;
    unsigned coded;
    if (prev < 0) {
      if (code >= clear) return out;
      coded = 1;
    } else {
      if (code < next)
        coded = length[code];
      else if (code == next)
        coded = length[prev] + 1u;
      else
        return out;
      if (next < 4096) length[next++] = std::uint16_t(length[prev] + 1u);
      if (next == (1u << size) && size < 12) ++size;
    }
    out.Coded += coded;
    prev = int(code);
  }
  return out;
}

// A type only Qt reads, by the reader of that type alone (Qt would otherwise tell the type
// from the bytes, and decode a PNG, JPEG or BMP offered under another name with its own
// limits). Its size from the header is checked before any pixel is decoded, and a picture
// whose header tells none is refused.
TBitmap32 DecodeByQt(const QString& type, const QByteArray& bytes) {
  // Icons and other containers may hold PNG pictures, which Qt would decode with its own
  // limits: each is read by the files' reader first (the 44-byte chunk bomb inside an icon
  // took 2 GB), before Qt reads as much as a header.
  static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
  for (qsizetype at = bytes.indexOf(pngSignature); at >= 0;
       at = bytes.indexOf(pngSignature, at + 1)) {
    TMemoryInStream in(bytes.constData() + at, std::size_t(bytes.size() - at));
    TPngInfo info;
    ReadPng(in, info);
  }
  const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(type.toLatin1());
  if (formats.isEmpty()) throw EFormatError("Qt has no reader for this type");
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, formats.first());
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (!size.isValid()) throw EFormatError("the picture's size cannot be read from its header");
  CheckBitmapSize(size.width(), size.height());
  // Qt allocates the whole picture from the header, and some of its decoders fill it before
  // the data run out: a few bytes may not claim a large picture. No format Qt reads packs
  // more than a few thousand pixels into a byte (the LZW of GIF at its best some 2500).
  const std::uint64_t pixels = std::uint64_t(size.width()) * std::uint64_t(size.height());
  constexpr std::uint64_t kSmall = std::uint64_t(1) << 20;
  const std::string sizeText = std::to_string(size.width()) + " x " + std::to_string(size.height());
  if (pixels > kSmall && double(pixels) > MostPixelsPerByte(type) * double(bytes.size()))
    throw EFormatError("the picture data (" + std::to_string(bytes.size()) +
                       " bytes) are far too short for a " + sizeText + " picture");
  // A large GIF's first picture must be coded whole, and cover the picture Qt makes.
  if (pixels > kSmall && formats.first() == "gif") {
    const TGifCoverage gif = GifCoverage(bytes, pixels);
    if (gif.Area < pixels || gif.Coded < pixels)
      throw EFormatError("the picture data code " + std::to_string(gif.Coded) + " of the " +
                         std::to_string(pixels) + " pixels of a " + sizeText +
                         " picture (damaged or cut off)");
  }
  // Qt's own cap is below the program's: up to the limit, as from a file.
  reader.setAllocationLimit(int(MaxBitmapPixels * 4 / (1024 * 1024)) + 1);
  QImage image;
  if (!reader.read(&image))
    throw EFormatError("the picture is damaged (" + reader.errorString().toStdString() + ")");
  if (image.size() != size)
    throw EFormatError("the picture is damaged (its size differs from its header's)");
  return ImageToBitmap32(image);
}

}  // namespace

const QMimeData* ClipboardContent() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

bool HoldsImage(const QMimeData* content) {
  if (!content) return false;
  if (content == placed) return content->hasImage();
  return !PictureTypes(content).isEmpty();
}

TBitmap32 DecodeClipboardPicture(const QString& type, const QByteArray& bytes) {
  const std::string name = "the clipboard's picture (" + type.toStdString() + ")";
  return WithReadErrors(name, [&] {
    if (bytes.isEmpty()) throw EFormatError("the picture is empty (no bytes)");
    TMemoryInStream in(bytes.constData(), std::size_t(bytes.size()));
    switch (GuardedType(type)) {
      case TGuarded::Png: {
        TPngInfo info;
        return ReadPng(in, info);
      }
      case TGuarded::Jpeg:
        return ReadJpeg(in);
      case TGuarded::Bmp:
        return ReadBmpFile(in);
      case TGuarded::None:
        break;
    }
    return DecodeByQt(type, bytes);
  });
}

std::optional<TBitmap32> ReadClipboardPicture(const QMimeData* content) {
  if (!content) return std::nullopt;
  if (content == placed) {
    if (!content->hasImage()) return std::nullopt;
    const QImage image = qvariant_cast<QImage>(content->imageData());
    if (image.isNull()) return std::nullopt;
    CheckBitmapSize(image.width(), image.height());
    return ImageToBitmap32(image);
  }
  const QStringList types = PictureTypes(content);
  if (types.isEmpty()) return std::nullopt;
  // Another type may still hold a good copy of the picture; the first type's reason is
  // the one shown when none does.
  std::optional<EFileError> first;
  for (const QString& type : types) {
    try {
      return DecodeClipboardPicture(type, content->data(type));
    } catch (const EFileError& e) {
      if (!first) first = e;
    }
  }
  throw *first;
}

std::optional<QByteArray> ReadAlphaRecord(const QMimeData* content) {
  if (!content) return std::nullopt;
  const QStringList offered = content->formats();
  for (const char* type : {AlphaRecordFormat, AlphaRecordMimeType})
    if (offered.contains(QLatin1String(type))) return content->data(QLatin1String(type));
  return std::nullopt;
}

QMimeData* PictureMimeData(const TBitmap32& picture) {
  auto* content = new QMimeData;
  content->setImageData(OpaqueImageCopy(picture));
  return content;
}

QMimeData* StrokesMimeData(const TBitmap32& marks) {
  auto* content = new QMimeData;
  content->setImageData(OpaqueImageCopy(marks));
  const std::vector<std::uint8_t> record = MakeAlphaRecord(marks);
  const QByteArray bytes(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
  content->setData(QLatin1String(AlphaRecordFormat), bytes);
  content->setData(QLatin1String(AlphaRecordMimeType), bytes);
  return content;
}

void PlaceOnClipboard(QMimeData* content) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    delete content;
    throw EClipboardError("The clipboard is not available");
  }
  placed = content;
  QObject::connect(content, &QObject::destroyed, [content] {
    if (placed == content) placed = nullptr;
  });
  clipboard->setMimeData(content, QClipboard::Clipboard);
  // The clipboard answers with the content it holds: ours once it took it, another
  // program's when the window system kept that one.
  if (clipboard->mimeData(QClipboard::Clipboard) != content)
    throw EClipboardError("The clipboard is not available: another program keeps it");
}
