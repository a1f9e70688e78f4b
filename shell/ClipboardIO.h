// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The system clipboard's side of Copy, Paste, Copy strokes and Paste strokes: which content
// holds a picture, decoding it within the picture limits, and the content the copies place.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "platform/gr32/GR32.h"

class QMimeData;

// The system clipboard's content; nullptr when there is none to read.
const QMimeData* ClipboardContent();

// Whether the content offers a picture of a type Qt can decode.
bool HoldsImage(const QMimeData* content);

// The content's picture with its own alpha (not flattened). Content this process placed
// gives the picture it holds; another program's is decoded from its bytes, PNG first, then
// the other picture types in the order offered: PNG, JPEG and BMP by the files' readers,
// within their limits; the types only Qt reads once their header gave a size within the
// same limits and not far beyond what their bytes can code. Nothing when the content
// offers no picture. When it offers some but none
// decodes, throws EFileError "Cannot read the clipboard's picture (<type>): <reason>" with
// the reason a file would give, of the first type tried.
std::optional<TBitmap32> ReadClipboardPicture(const QMimeData* content);

// Decodes one picture of the given MIME type from another program, as ReadClipboardPicture
// does; throws EFileError as it does.
TBitmap32 DecodeClipboardPicture(const QString& type, const QByteArray& bytes);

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
