#include "shell/ClipboardIO.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>

#include "platform/gr32/QtBitmap32.h"
#include "shell/ClipboardAlpha.h"

namespace {

const QString kPng = QStringLiteral("image/png");

// The content's picture types that Qt reads, PNG first (lossless, and what most programs
// offer), the rest in the content's own order.
QStringList DecodableTypes(const QMimeData* content) {
  static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  QStringList out;
  const QStringList offered = content->formats();
  if (offered.contains(kPng)) out << kPng;
  for (const QString& f : offered)
    if (f != kPng && readable.contains(f.toLatin1())) out << f;
  return out;
}

// Decodes one picture; its size is checked from the header before any pixel is allocated.
QImage Decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid()) {
    CheckBitmapSize(size.width(), size.height());
    // Qt's own cap is below the program's: up to the limit, as from a file.
    reader.setAllocationLimit(int(MaxBitmapPixels * 4 / (1024 * 1024)) + 1);
  }
  QImage image;
  if (!reader.read(&image)) return QImage();
  return image;
}

}  // namespace

const QMimeData* ClipboardContent() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

bool HoldsImage(const QMimeData* content) {
  return content && (content->hasImage() || !DecodableTypes(content).isEmpty());
}

QImage ReadClipboardImage(const QMimeData* content) {
  if (!content) return QImage();
  for (const QString& type : DecodableTypes(content)) {
    const QByteArray bytes = content->data(type);
    if (bytes.isEmpty()) continue;
    QImage image = Decode(bytes);
    if (!image.isNull()) return image;
  }
  if (content->hasImage()) {
    QImage image = qvariant_cast<QImage>(content->imageData());
    if (!image.isNull()) CheckBitmapSize(image.width(), image.height());
    return image;
  }
  return QImage();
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
  clipboard->setMimeData(content, QClipboard::Clipboard);
  // The clipboard answers with the content it holds: ours once it took it, another
  // program's when the window system kept that one.
  if (clipboard->mimeData(QClipboard::Clipboard) != content)
    throw EClipboardError("The clipboard is not available: another program keeps it");
}
