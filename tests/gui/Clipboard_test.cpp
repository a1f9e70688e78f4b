// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The clipboard commands over Qt's in-process clipboard: the picture and the marks out, the
// picture in as a new numbered document, strokes onto documents of the same and twice the
// size, damaged or foreign clipboard content, the command states, and undo of pasted strokes.
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QRadioButton>

#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "document/UndoRedo.h"
#include "engine/Progress.h"
#include "platform/gr32/QtBitmap32.h"
#include "shell/ClipboardAlpha.h"
#include "shell/ClipboardIO.h"
#include "tests/formats/HostileFixtures.h"

namespace {

// Colours are 0xAARRGGBB with full alpha, so an exact comparison of pixels also proves that a mark
// came back opaque.
constexpr TColor32 kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

QClipboard* Clipboard() {
  return QGuiApplication::clipboard();
}

// The QByteArray constructor copies the bytes, so the result doesn't depend on the vector's
// lifetime.
QByteArray Record(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// PNG is lossless, so the colours and alpha set in a test's QImage are the ones the paste commands
// have to decode.
QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Another program's content: a picture as PNG bytes, with an alpha record when given.
void PlaceForeign(const QImage& image, const QByteArray* record = nullptr) {
  // The clipboard takes ownership in setMimeData, so the object has no parent and must not be
  // deleted here. Only encoded PNG bytes are offered, with no ready QImage as the program's own
  // copies have.
  auto* content = new QMimeData;
  content->setData(QStringLiteral("image/png"), PngBytes(image));
  if (record) content->setData(QLatin1String(AlphaRecordFormat), *record);
  Clipboard()->setMimeData(content);
}

// Another program's content: bytes offered under one type only.
void PlaceBytes(const QString& type, const QByteArray& bytes) {
  auto* content = new QMimeData;
  content->setData(type, bytes);
  Clipboard()->setMimeData(content);
}

QByteArray HostileFile(const char* name) {
  QFile file(QStringLiteral(TINTAVO_TEST_DATA "/hostile/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An icon file of one 1 x 1 entry holding png: the PNG inside a Windows icon.
QByteArray IconOf(const QByteArray& png) {
  QByteArray ico = QByteArray::fromHex("000001000100") + QByteArray::fromHex("0101000001002000");
  const quint32 size = quint32(png.size()), offset = 22;
  for (quint32 v : {size, offset})
    for (int i = 0; i < 4; ++i) ico.append(char(v >> (8 * i)));
  return ico + png;
}

// A GIF of one w x h picture whose colour table has 128 entries, with lzw (codes of the
// minimum size minSize) cut into sub-blocks.
QByteArray GifOf(int w, int h, int minSize, const QByteArray& lzw) {
  QByteArray gif("GIF89a");
  const auto u16 = [&](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
  u16(w);
  u16(h);
  gif.append(char(0x86)).append('\0').append('\0');
  for (int i = 0; i < 128; ++i) gif.append(char(i * 2)).append(char(i)).append(char(255 - i));
  gif.append(',');
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  gif.append('\0').append(char(minSize));
  for (qsizetype at = 0; at < lzw.size(); at += 255) {
    const QByteArray block = lzw.mid(at, 255);
    gif.append(char(block.size())).append(block);
  }
  return gif.append('\0').append(';');
}

// The LZW data of a GIF whose pixels are all colour 5, one 8-bit code each: a clear code
// before every 126 pixels keeps the codes from growing.
QByteArray UncompressedLzw(qsizetype pixels) {
  QByteArray lzw;
  for (qsizetype i = 0; i < pixels; ++i) {
    if (i % 126 == 0) lzw.append(char(128));
    lzw.append(char(5));
  }
  return lzw.append(char(129));
}

// The most memory the process has held so far, in MB: of its address space (VmPeak, which
// counts pictures allocated but never touched too) or of real memory (VmHWM).
long PeakMegabytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toLong() / 1024;
  return 0;
}

}  // namespace

class TClipboardTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  // A document whose marks hold a red dot, a blue dot and no marks elsewhere.
  TMDIChild* Marked(const QString& name, int w, int h) {
    // Writing through Marks() goes past the commands and leaves Modified unset, which the test of
    // damaged records relies on. The picture needs at least two columns, and more than one row if
    // it is just two wide, or the blue dot and the pixel at (1, 0) would coincide.
    TMDIChild* c = f.Open(name, w, h);
    c->Marks().SetPixel(0, 0, kRed);
    c->Marks().SetPixel(w - 1, h - 1, kBlue);
    // An opaque black mark is not the same as NoMarkColor, though both look black in the copied
    // picture; only the alpha record tells them apart.
    c->Marks().SetPixel(1, 0, clBlack32);
    return c;
  }

  // Runs a command and returns the text of the message box it showed ("" when none).
  QString MessageOf(QAction* command) {
    // The answerer must exist before the trigger, because a modal box keeps trigger() from
    // returning until someone closes it. An empty result thus means that no box came up.
    QString text;
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    command->trigger();
    return text;
  }

 private slots:
  // The clipboard belongs to the whole process and outlives each window, so it is emptied before
  // the start; otherwise the command states at start-up would depend on the previous test.
  void init() {
    Clipboard()->clear();
    f.Start();
  }
  // The window goes first, so that none is left to react when the clipboard is cleared.
  void cleanup() {
    f.Stop();
    Clipboard()->clear();
  }

  void copyPlacesTheOpaquePicture() {
    TMDIChild* c = f.Open(QStringLiteral("a.bmp"), 5, 4);
    // A 32-bit picture may carry alpha; the copy is colour only.
    c->Picture().SetPixel(2, 1, 0x40112233u);
    f.main->EditCopy1->trigger();
    const QImage image = qvariant_cast<QImage>(Clipboard()->mimeData()->imageData());
    QVERIFY(!image.hasAlphaChannel());
    QCOMPARE(image.size(), QSize(5, 4));
    // Alpha is replaced, not blended: 0x40112233 has to arrive as 0xFF112233, where flattening
    // over black would have darkened it.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        QCOMPARE(TColor32(image.pixel(x, y)), c->Picture().Pixel(x, y) | 0xFF000000u);
    // The marks are not copied.
    QVERIFY(ReadAlphaRecord(Clipboard()->mimeData()) == std::nullopt);
  }

  void copyStrokesPlacesColoursAndTheAlphaRecord() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 3, 2);
    c->Marks().SetPixel(0, 0, kRed);
    c->Marks().SetPixel(1, 1, kBlue);
    f.main->CopyStrokes->trigger();
    const QMimeData* content = Clipboard()->mimeData();
    // The record is a little-endian 32-bit pixel count, then one alpha byte per pixel, row by row.
    // Here 3 x 2 gives 6; the red mark is byte 0 and the blue one at (1, 1) is byte 1 * 3 + 1 = 4.
    // The length 10 is given because the zeros would otherwise end the string.
    const QByteArray expected("\x06\x00\x00\x00\xFF\x00\x00\x00\xFF\x00", 10);
    QCOMPARE(content->data(QLatin1String(AlphaRecordFormat)), expected);
    QCOMPARE(content->data(QLatin1String(AlphaRecordMimeType)), expected);
    const QImage image = qvariant_cast<QImage>(content->imageData());
    QCOMPARE(TColor32(image.pixel(0, 0)), kRed);
    // A pixel without a mark travels as opaque black, so the picture alone can't say whether it
    // was marked.
    QCOMPARE(TColor32(image.pixel(1, 0)), clBlack32);
    QCOMPARE(TColor32(image.pixel(1, 1)), kBlue);
  }

  void strokesGoBackUnchangedAndDoubleIntoTwiceTheSize() {
    TMDIChild* a = Marked(QStringLiteral("a.png"), 6, 4);
    const TBitmap32 before(a->Marks());
    f.main->CopyStrokes->trigger();
    f.main->PasteStrokes->trigger();
    QVERIFY(a->Marks().SamePixels(before));

    TMDIChild* b = f.Open(QStringLiteral("b.png"), 12, 8);
    // Pixel (5, 5) takes its value from (2, 2) of the smaller layer, which has no mark, so the
    // green must survive the paste.
    b->Marks().SetPixel(5, 5, kGreen);  // under a pixel the copy leaves without a mark
    QVERIFY(f.main->PasteStrokes->isEnabled());
    f.main->PasteStrokes->trigger();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        // Each source pixel covers a 2 x 2 block: the blue dot at (5, 3) fills columns 10 and 11
        // of rows 6 and 7.
        const TColor32 src = before.Pixel(x / 2, y / 2);
        const TColor32 old = x == 5 && y == 5 ? kGreen : NoMarkColor;
        QCOMPARE(b->Marks().Pixel(x, y), src == NoMarkColor ? old : src);
      }
    QVERIFY(b->Modified);
  }

  // Without an alpha record every pixel counts as a mark, black ones too. The 2 x 1 picture is
  // exactly half the document's size, so it also doubles: columns 0 and 1 take the first pixel, 2
  // and 3 the second.
  void foreignPictureWithoutRecordMarksEverything() {
    TMDIChild* c = f.Open(QStringLiteral("a.png"), 4, 2);
    QImage foreign(2, 1, QImage::Format_ARGB32);
    foreign.setPixel(0, 0, 0xFF102030u);
    foreign.setPixel(1, 0, 0x00FFFFFFu);  // transparent: black once made opaque
    PlaceForeign(foreign);
    f.main->PasteStrokes->trigger();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) QCOMPARE(c->Marks().Pixel(x, y), x < 2 ? 0xFF102030u : clBlack32);
  }

  void damagedRecordsAreRefusedAndLeaveTheMarks() {
    TMDIChild* c = Marked(QStringLiteral("a.png"), 4, 3);
    const TBitmap32 before(c->Marks());
    const QImage picture(2, 2, QImage::Format_RGB32);
    std::vector<std::uint8_t> good = MakeAlphaRecord(TBitmap32(2, 2, kRed));
    std::vector<std::uint8_t> mismatch = MakeAlphaRecord(TBitmap32(3, 2, kRed));
    // The first record is whole but counts 3 x 2 = 6 pixels against a 2 x 2 picture. The second
    // has the right count of 4 but lost its last alpha byte, leaving 3.
    const QByteArray records[] = {Record(mismatch), Record(good).chopped(1)};
    const char* messages[] = {"for 6 pixels, its picture has 4", "cut short: 3 of 4 bytes"};
    for (int i = 0; i < 2; ++i) {
      PlaceForeign(picture, &records[i]);
      QVERIFY(MessageOf(f.main->PasteStrokes).contains(QLatin1String(messages[i])));
      QVERIFY(c->Marks().SamePixels(before));
      // A refusal must come before any change: no modified flag and no undo step may remain.
      QVERIFY(!c->Modified);
      QVERIFY(!f.main->EditUndo->isEnabled());
    }
  }

  void pasteAfterCopyStrokesOpensAnImageDocument() {
    Marked(QStringLiteral("a.png"), 6, 4);
    f.main->CopyStrokes->trigger();
    f.main->EditPaste1->trigger();
    TMDIChild* image = f.main->ActiveChild();
    QCOMPARE(image->FileName, QStringLiteral("Image1"));
    QCOMPARE(image->windowTitle(), QStringLiteral("Image1* (100%)"));
    QVERIFY(image->Modified);
    // An ordinary paste ignores the alpha record. The colours become the picture, unmarked pixels
    // and the black mark alike turn opaque black, and the new document's own marks start empty.
    QCOMPARE(image->Picture().Pixel(0, 0), kRed);
    QCOMPARE(image->Picture().Pixel(5, 3), kBlue);
    QCOMPARE(image->Picture().Pixel(3, 2), clBlack32);
    QCOMPARE(image->Picture().Pixel(1, 0), clBlack32);
    QVERIFY(image->Marks().SamePixels(TBitmap32(6, 4, NoMarkColor)));
  }

  void pasteWorksWithoutADocumentAndFlattensAlpha() {
    QImage foreign(2, 1, QImage::Format_ARGB32);
    foreign.setPixel(0, 0, 0x80FF0000u);
    foreign.setPixel(1, 0, 0xFF00FF00u);
    PlaceForeign(foreign);
    QVERIFY(f.main->EditPaste1->isEnabled());
    QVERIFY(!f.main->PasteStrokes->isEnabled());
    f.main->EditPaste1->trigger();
    QCOMPARE(f.Windows(), 1);
    // Half-transparent red over black keeps 255 * 128 / 255 = 128 of its red, hence 0x80 with full
    // alpha.
    QCOMPARE(f.main->ActiveChild()->Picture().Pixel(0, 0), 0xFF800000u);
    QCOMPARE(f.main->ActiveChild()->Picture().Pixel(1, 0), 0xFF00FF00u);
  }

  void failedPastesOpenNothingAndTakeNoNumber() {
    // Not a picture at all: the reason, as for a file.
    auto* junk = new QMimeData;
    junk->setData(QStringLiteral("image/png"), QByteArray("not a png"));
    Clipboard()->setMimeData(junk);
    QCOMPARE(MessageOf(f.main->EditPaste1),
             QStringLiteral("Cannot read the clipboard's picture (image/png): not a PNG file "
                            "(wrong signature)"));
    // Over the size limit: the files' message, told before decoding.
    PlaceForeign(QImage(40000, 1, QImage::Format_RGB32));
    QCOMPARE(MessageOf(f.main->EditPaste1),
             QStringLiteral("Cannot read the clipboard's picture (image/png): picture too large: "
                            "40000 x 1 pixels (at most 32767 pixels wide and high)"));
    QCOMPARE(f.Windows(), 0);
    QCOMPARE(DocumentCounter, 1);
    // Paste strokes refuses the same picture and keeps the marks.
    TMDIChild* c = Marked(QStringLiteral("a.png"), 4, 3);
    const TBitmap32 before(c->Marks());
    QVERIFY(MessageOf(f.main->PasteStrokes).contains(QLatin1String("picture too large")));
    QVERIFY(c->Marks().SamePixels(before));
  }

  // Small content that claims gigabytes, or that no reader decodes, placed by another
  // program: Paste and Paste strokes each show the reason a file would give, open nothing
  // and leave the marks, and the process never holds much more memory or address space
  // than before (Qt's own decoders took 2 GB for the PNG chunk bombs, and reserved the whole
  // picture of a PPM header for its 3 bytes of data).
  void hostileContentIsRefusedWithAMessageAndLittleMemory() {
    const QByteArray pngBomb = HostileFile("png-chunk-bomb.png");
    QVERIFY(pngBomb.size() == 44);
    QByteArray itxtBomb = pngBomb;
    itxtBomb.replace("tEXt", "iTXt");
    const std::vector<std::uint8_t> rle = hostile::RleEndOfLineBomb();
    const QByteArray goodPng = PngBytes(QImage(8, 8, QImage::Format_RGB32));
    // A type only Qt reads (built into it): a PPM header claiming 30000 x 30000 pixels.
    const QString ppm = QStringLiteral("image/x-portable-pixmap");
    const QByteArray ppmBomb("P6 30000 30000 255\n\0\0\0", 22);
    // Within the size limit, but Qt would allocate the whole 1 GB picture for a few bytes.
    const QByteArray ppmShort("P6 16000 16000 255\n\0\0\0", 22);
    // Qt fills a GIF's whole picture before decoding it, and keeps it when the data are junk
    // or run out: 70 KB made a picture of 16000 x 16000. An XPM has a character a pixel.
    QByteArray junk(70000, '\0');
    quint32 seed = 12345;
    for (char& c : junk) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QByteArray gifJunk = GifOf(16000, 16000, 2, junk);
    const QByteArray gifCut = GifOf(2000, 1000, 7, UncompressedLzw(2000 * 1000).left(1500000));
    const QByteArray xpm = QByteArray("/* XPM */\nstatic char *x[] = {\n\"16000 16000 1 1\",\n") +
                           "\"a c #ff0000\",\n" + QByteArray(80000, 'a') + "};\n";
    const struct {
      QString type;
      QByteArray bytes;
      const char* reason;
    } cases[] = {
        {QStringLiteral("image/png"), pngBomb,
         "truncated (its \"tEXt\" chunk claims 2147483632 bytes"},
        {QStringLiteral("image/png"), itxtBomb,
         "truncated (its \"iTXt\" chunk claims 2147483632 bytes"},
        {QStringLiteral("image/png"), goodPng.left(40), "truncated"},
        {QStringLiteral("image/png"), QByteArray(300, '\x5a'), "not a PNG file"},
        {QStringLiteral("image/png"), QByteArray(), "empty"},
        {QStringLiteral("image/jpeg"), HostileFile("arith-bomb.jpg"),
         "too short for a 16384 x 16384 picture"},
        {QStringLiteral("image/bmp"),
         QByteArray(reinterpret_cast<const char*>(rle.data()), qsizetype(rle.size())),
         "the RLE data is damaged (an end of line reaches outside"},
        {ppm, ppmBomb, "picture too large: 30000 x 30000 pixels"},
        {ppm, QByteArray(300, '\x5a'), "size cannot be read from its header"},
        {ppm, ppmShort, "far too short for a 16000 x 16000 picture"},
        // Under another type's name a picture is read as that type, never by what its bytes
        // look like.
        {ppm, pngBomb, "truncated (its \"tEXt\" chunk claims 2147483632 bytes"},
        {ppm, HostileFile("arith-bomb.jpg"), "size cannot be read from its header"},
        {ppm, QByteArray(reinterpret_cast<const char*>(rle.data()), qsizetype(rle.size())),
         "size cannot be read from its header"},
        {QStringLiteral("image/vnd.microsoft.icon"), IconOf(pngBomb),
         "truncated (its \"tEXt\" chunk claims 2147483632 bytes"},
        {QStringLiteral("image/gif"), gifJunk, "of the 256000000 pixels of a 16000 x 16000"},
        {QStringLiteral("image/gif"), gifCut, "of the 2000000 pixels of a 2000 x 1000"},
        {QStringLiteral("image/x-xpixmap"), xpm, "far too short for a 16000 x 16000 picture"},
    };
    TMDIChild* doc = Marked(QStringLiteral("a.png"), 4, 3);
    const TBitmap32 before(doc->Marks());
    const long peak = PeakMegabytes("VmPeak:"), peakReal = PeakMegabytes("VmHWM:");
    for (const auto& c : cases) {
      const QString& type = c.type;
      // The icon and GIF readers are plugins of Qt's, which a machine may lack.
      if ((type.endsWith(QLatin1String("icon")) || type.endsWith(QLatin1String("gif"))) &&
          !QImageReader::supportedMimeTypes().contains(type.toLatin1()))
        continue;
      PlaceBytes(type, c.bytes);
      QVERIFY(f.main->EditPaste1->isEnabled());
      const QString prefix = QStringLiteral("Cannot read the clipboard's picture (") + type + "): ";
      for (QAction* command : {f.main->EditPaste1, f.main->PasteStrokes}) {
        const QString text = MessageOf(command);
        QVERIFY2(text.startsWith(prefix) && text.contains(QLatin1String(c.reason)),
                 qPrintable(text));
      }
      QCOMPARE(f.Windows(), 1);
      QVERIFY(doc->Marks().SamePixels(before));
      QVERIFY(!doc->Modified);
    }
    QCOMPARE(DocumentCounter, 1);
    const long after = PeakMegabytes("VmPeak:"), afterReal = PeakMegabytes("VmHWM:");
    qInfo("peak address space %ld -> %ld MB, real memory %ld -> %ld MB", peak, after, peakReal,
          afterReal);
    QVERIFY(after - peak < 256);  // room for a thread's stack and malloc arena
    QVERIFY(afterReal - peakReal < 100);
  }

  // A type only Qt reads still pastes; a broken first type gives way to a good second one.
  void otherPictureTypesAndLaterTypesStillPaste() {
    QByteArray ppm;
    QBuffer buffer(&ppm);
    buffer.open(QIODevice::WriteOnly);
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(&buffer, "PPM"));
    PlaceBytes(QStringLiteral("image/x-portable-pixmap"), ppm);
    f.main->EditPaste1->trigger();
    QCOMPARE(f.Windows(), 1);
    QCOMPARE(f.main->ActiveChild()->Picture().Width(), 3);
    QCOMPARE(f.main->ActiveChild()->Picture().Pixel(2, 1), 0xFFFF0000u);

    auto* content = new QMimeData;
    content->setData(QStringLiteral("image/png"), HostileFile("png-chunk-bomb.png"));
    content->setData(QStringLiteral("image/bmp"), [&] {
      QByteArray bmp;
      QBuffer out(&bmp);
      out.open(QIODevice::WriteOnly);
      QImage blue(2, 2, QImage::Format_RGB32);
      blue.fill(QColor(0, 0, 255));
      blue.save(&out, "BMP");
      return bmp;
    }());
    Clipboard()->setMimeData(content);
    QCOMPARE(MessageOf(f.main->EditPaste1), QString());
    QCOMPARE(f.Windows(), 2);
    QCOMPARE(f.main->ActiveChild()->Picture().Pixel(1, 1), 0xFF0000FFu);

    // A large GIF whose data code every pixel pastes (colour 5 of its table is 10, 5, 250).
    if (QImageReader::supportedMimeTypes().contains("image/gif")) {
      PlaceBytes(QStringLiteral("image/gif"), GifOf(1500, 1000, 7, UncompressedLzw(1500 * 1000)));
      QCOMPARE(MessageOf(f.main->EditPaste1), QString());
      QCOMPARE(f.main->ActiveChild()->Picture().Width(), 1500);
      QCOMPARE(f.main->ActiveChild()->Picture().Pixel(1499, 999), 0xFF0A05FAu);
    }
  }

  void resultsAndPastesShareTheCounter() {
    TfrmOptions options(nullptr, f.dir->filePath("Tintavo.ini"));
    TfrmProgress progress;
    options.rbFast->setChecked(true);
    Marked(QStringLiteral("photo.png"), 20, 10);
    f.main->Process->trigger();
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Result1"));
    f.main->Process->trigger();
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Result2"));
    // The copy is taken from Result2, the active document; pasting it draws the next number from
    // the same sequence, so Image3 follows although no Image1 or Image2 exists.
    f.main->EditCopy1->trigger();
    f.main->EditPaste1->trigger();
    QCOMPARE(f.main->ActiveChild()->FileName, QStringLiteral("Image3"));
  }

  void statesFollowTheClipboardAndTheDocument() {
    QVERIFY(!f.main->EditPaste1->isEnabled());
    QVERIFY(!f.main->PasteStrokes->isEnabled());
    QVERIFY(!f.main->EditCopy1->isEnabled());
    QVERIFY(!f.main->CopyStrokes->isEnabled());
    PlaceForeign(QImage(2, 2, QImage::Format_RGB32));
    QVERIFY(f.main->EditPaste1->isEnabled());
    // Pasting strokes needs a picture on the clipboard and a document to receive them; a plain
    // paste needs only the picture.
    QVERIFY(!f.main->PasteStrokes->isEnabled());
    // A document opened while the clipboard holds a picture may take its strokes at once.
    TMDIChild* a = f.Open(QStringLiteral("a.png"), 4, 4);
    QVERIFY(f.main->PasteStrokes->isEnabled());
    QVERIFY(f.main->EditCopy1->isEnabled());
    QVERIFY(f.main->CopyStrokes->isEnabled());
    // Setting text replaces the whole clipboard content, picture included, so both paste commands
    // go off.
    Clipboard()->setText(QStringLiteral("text"));
    QVERIFY(!f.main->EditPaste1->isEnabled());
    QVERIFY(!f.main->PasteStrokes->isEnabled());
    f.main->CopyStrokes->trigger();
    QVERIFY(f.main->EditPaste1->isEnabled());
    QVERIFY(f.main->PasteStrokes->isEnabled());
    a->close();
    // The closed window may disappear only once the event loop runs, so these checks retry instead
    // of looking once.
    QTRY_VERIFY(f.main->Children().isEmpty());
    QTRY_VERIFY(!f.main->PasteStrokes->isEnabled());
    QVERIFY(f.main->EditPaste1->isEnabled());
  }

  void pasteIsEnabledAtStartUpWhenTheClipboardHoldsAPicture() {
    // The picture is placed while no window exists, so the new one gets no change signal for it
    // and must read the clipboard at its start. The fixture is running again afterwards, as
    // cleanup expects.
    f.Stop();
    PlaceForeign(QImage(2, 2, QImage::Format_RGB32));
    f.Start();
    QVERIFY(f.main->EditPaste1->isEnabled());
    QVERIFY(!f.main->PasteStrokes->isEnabled());
  }

  void undoAfterPasteStrokesRestoresTheMarks() {
    Marked(QStringLiteral("a.png"), 6, 4);
    f.main->CopyStrokes->trigger();
    TMDIChild* b = f.Open(QStringLiteral("b.png"), 6, 4);
    b->Marks().SetPixel(3, 3, kGreen);
    // Cleared so that the later check of Modified can only be satisfied by the paste.
    b->SetModified(false);
    const TBitmap32 before(b->Marks());
    f.main->PasteStrokes->trigger();
    QCOMPARE(b->Marks().Pixel(0, 0), kRed);
    QVERIFY(b->Modified);
    // Undo becomes available only after the capture has finished, so the test waits for that
    // before it triggers the command. The green mark in the saved copy shows that undo brings back
    // the earlier marks, not an empty layer.
    QTRY_VERIFY(!CaptureBusy());
    QTRY_VERIFY(f.main->EditUndo->isEnabled());
    f.main->EditUndo->trigger();
    QVERIFY(b->Marks().SamePixels(before));
  }
};

QTEST_MAIN(TClipboardTest)
#include "Clipboard_test.moc"
