// The system clipboard's side of Copy, Paste, Copy strokes and Paste strokes: which content
// holds a picture, decoding it within the picture limits, and the content the copies place.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "platform/gr32/GR32.h"

class QMimeData;

// The system clipboard's content; nullptr when there is none to read.
const QMimeData* ClipboardContent();

// Whether the content offers a picture of a type Qt can decode.
bool HoldsImage(const QMimeData* content);

// The content's picture: PNG first, then the other picture types it offers, then a picture
// of this process. A null image when there is none or none decodes. A picture over the
// limits throws EBitmapError with the files' message, told from its header alone.
QImage ReadClipboardImage(const QMimeData* content);

// The alpha record under its registered name, else under our own type; nothing when the
// content has neither.
std::optional<QByteArray> ReadAlphaRecord(const QMimeData* content);

// New content for Copy: the picture, opaque, which Qt offers as PNG and the other types.
QMimeData* PictureMimeData(const TBitmap32& picture);
// New content for Copy strokes: the marks' colours, opaque, and their alpha record.
QMimeData* StrokesMimeData(const TBitmap32& marks);

// Hands the content to the clipboard, which owns it from then on. Throws EClipboardError
// when the clipboard did not take it; whatever it held before then stays.
void PlaceOnClipboard(QMimeData* content);
