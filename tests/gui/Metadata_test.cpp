// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// A document opened from a photo keeps the photo's metadata: Save As writes it into a JPEG
// or PNG, the Process result carries it into its own saved file, and a project or a pasted
// picture has none.
#include <QRadioButton>
#include <memory>

#include "FileDialogAnswer.h"
#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "formats/FileFormats.h"
#include "tests/formats/FileTestUtil.h"
#include "tests/formats/MetadataFixtures.h"

class TMetadataTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  std::unique_ptr<TfrmOptions> options;
  std::unique_ptr<TfrmProgress> progress;
  TMetadata source;

  // The photo: 40 x 30 stored a quarter turned, with a camera's metadata.
  QString WritePhoto() {
    source = metafix::Photo(6, 70000);
    const std::string stored = f.Path("stored.jpg").toStdString();
    WritePictureFile(stored, TestPicture(30, 40), 95);
    const QString photo = f.Path("photo.jpg");
    filetest::WriteBytes(
        photo.toStdString(),
        metafix::WithSegments(filetest::ReadBytes(stored), metafix::PhotoSegments(source)));
    return photo;
  }

  bool SaveAs(TMDIChild* doc, const QString& name) {
    TDialogAnswers ans({name});
    TDialogWatcher watch([&](QWidget* w) { ans(w); });
    return f.main->SaveDocumentAs(doc);
  }

  // The saved file's metadata is the photo's, written upright.
  void ExpectPhotos(const QString& path, bool jpeg) {
    TMetadata got;
    const TBitmap32 bmp = ReadPictureFile(path.toStdString(), &got);
    QCOMPARE(bmp.Width(), 40);
    QCOMPARE(bmp.Height(), 30);
    QVERIFY(got.Exif == ExifForUprightPicture(source.Exif));
    QCOMPARE(metafix::OrientationOf(got.Exif), 1);
    QVERIFY(metafix::Contains(got.Exif, metafix::kDate));
    QVERIFY(got.Xmp == source.Xmp);
    QCOMPARE(got.ExtendedXmp.size(), jpeg ? std::size_t(1) : std::size_t(0));
    QVERIFY(got.Photoshop == metafix::Resource(0x0404, metafix::Iptc()));
    QVERIFY(got.Icc == source.Icc);
  }

  static bool HasNone(const QString& path) {
    TMetadata got;
    ReadPictureFile(path.toStdString(), &got);
    return got.Empty();
  }

 private slots:
  void init() {
    f.Start();
    options = std::make_unique<TfrmOptions>(nullptr, f.dir->filePath("Tintavo.ini"));
    options->rbFast->setChecked(true);
    progress = std::make_unique<TfrmProgress>();
  }
  void cleanup() {
    f.Stop();
    progress.reset();
    options.reset();
  }

  void saveAsAndProcessKeepThePhotosMetadata() {
    QVERIFY(f.main->OpenDocumentFile(WritePhoto()));
    TMDIChild* doc = f.main->ActiveChild();
    QCOMPARE(doc->Picture().Width(), 40);
    QVERIFY(!doc->Metadata.Empty());
    for (int x = 2; x < 20; ++x) doc->Marks().SetPixel(x, 5, 0xFFFF0000u);
    for (int x = 20; x < 38; ++x) doc->Marks().SetPixel(x, 25, 0xFF0000FFu);

    f.main->Process->trigger();
    TMDIChild* result = f.main->ActiveChild();
    QVERIFY(result != doc);
    QVERIFY(SaveAs(result, f.Path("result.jpg")));
    ExpectPhotos(f.Path("result.jpg"), true);
    QVERIFY(SaveAs(result, f.Path("result.png")));
    ExpectPhotos(f.Path("result.png"), false);

    // The photo's own document, saved as a PNG, then as a project (which holds none) and
    // again as a JPEG: the document still has it in memory.
    QVERIFY(SaveAs(doc, f.Path("copy.png")));
    ExpectPhotos(f.Path("copy.png"), false);
    QVERIFY(SaveAs(doc, f.Path("work.tnv")));
    QVERIFY(HasNone(f.Path("work.tnv")));
    QVERIFY(SaveAs(doc, f.Path("copy.jpg")));
    ExpectPhotos(f.Path("copy.jpg"), true);
    QVERIFY(SaveAs(doc, f.Path("copy.bmp")));
    QVERIFY(HasNone(f.Path("copy.bmp")));

    // Opened from the project, the document has none to give its results.
    QVERIFY(f.main->OpenDocumentFile(f.Path("work.tnv")));
    TMDIChild* project = f.main->ActiveChild();
    QVERIFY(project->Metadata.Empty());
    f.main->Process->trigger();
    QVERIFY(SaveAs(f.main->ActiveChild(), f.Path("from-project.jpg")));
    QVERIFY(HasNone(f.Path("from-project.jpg")));
  }
};

QTEST_MAIN(TMetadataTest)
#include "Metadata_test.moc"
