// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Recent files: duplicates, names that differ in letter case only, the limit from the options, "&"
// in captions, the MRU keys written and deleted, two instances' lists merged; files from the
// command line one second after showing.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSignalSpy>

#include "GuiTestUtil.h"
#include "dialogs/uOptions.h"
#include "formats/FileFormats.h"
#include "platform/IniFile.h"
#include "shell/MRUList.h"

class TRecentFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void addKeepsOneEntryPerFile() {
    TMRUList l;
    l.Add("/p/a.png");
    l.Add("/p/b.png");
    l.Add("/p/a.png");
    QCOMPARE(l.Items(), QStringList({"/p/a.png", "/p/b.png"}));
    // The same file by another spelling of its path is one entry.
    l.Add("/p/./x/../a.png");
    QCOMPARE(l.Items(), QStringList({"/p/a.png", "/p/b.png"}));
    // Relative paths are expanded to full ones.
    l.Add("rel.png");
    QCOMPARE(l.Items()[0], QFileInfo("rel.png").absoluteFilePath());
    l.Remove("rel.png");
    QCOMPARE(l.Items(), QStringList({"/p/a.png", "/p/b.png"}));
  }

  void namesDifferingInLetterCaseAreTwoFiles() {
    // Linux file names are case-sensitive: neither merges nor removes the other.
    TMRUList l;
    l.SetLimit(6);
    for (const char* p : {"/x/photo.png", "/x/Photo.png", "/X/photo.png", "/x/photo.PNG"}) l.Add(p);
    QCOMPARE(l.Items(),
             QStringList({"/x/photo.PNG", "/X/photo.png", "/x/Photo.png", "/x/photo.png"}));
    l.Add("/x/Photo.png");
    QCOMPARE(l.Items()[0], QStringLiteral("/x/Photo.png"));
    QCOMPARE(l.Items().size(), 4);
    l.Remove("/x/PHOTO.png");
    QCOMPARE(l.Items().size(), 4);
    l.Remove("/x/Photo.png");
    QCOMPARE(l.Items(), QStringList({"/x/photo.PNG", "/X/photo.png", "/x/photo.png"}));
  }

  void limitCutsFromTheEnd() {
    TMRUList l;
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"}) l.Add(p);
    QCOMPARE(l.Items(), QStringList({"/e", "/d", "/c", "/b"}));  // limit 4 at start
    l.SetLimit(2);
    QCOMPARE(l.Items(), QStringList({"/e", "/d"}));
    // Text that is no number sets the limit back to 4; it does not keep the 2 set above.
    l.SetLimitFromText("x");
    QCOMPARE(l.Limit(), 4);
    l.SetLimitFromText("6");
    QCOMPARE(l.Limit(), 6);
  }

  void captions() {
    // The index counts from 0 and the shown key from 1. An "&" in the name is doubled, or the menu
    // would take it as a shortcut mark.
    QCOMPARE(TMRUList::Caption(0, "/x/Tom & Jerry.png"), QStringLiteral("&1 Tom && Jerry.png"));
    QCOMPARE(TMRUList::Caption(8, "/x/i.png"), QStringLiteral("&9 i.png"));
    // After the nine digits come letters: index 9 gives A, index 34 gives Z, and index 35 has no
    // key left.
    QCOMPARE(TMRUList::Caption(9, "/x/j.png"), QStringLiteral("&A j.png"));
    QCOMPARE(TMRUList::Caption(35, "/x/k.png"), QStringLiteral("k.png"));
    QCOMPARE(TMRUList::Caption(34, "/x/%1.png"), QStringLiteral("&Z %1.png"));
  }

  void keysWrittenAndDeleted() {
    // Written before the start, so that the list read is this instance's own (keys written
    // while it ran would be another instance's entries, which the merge keeps).
    TMainFixture f;
    f.dir = std::make_unique<QTemporaryDir>();
    TIniFile ini(f.Path("Tintavo.ini").toStdString());
    ini.WriteString("RecentFiles", "MRU6", "/old/six.png");
    ini.WriteString("Other", "Keep", "1");
    f.Start(true);
    QCOMPARE(f.main->SettingsPath(), f.Path("Tintavo.ini"));
    f.main->MRUList.SetLimit(6);
    for (const char* p : {"/1.png", "/2.png", "/3.png", "/4.png", "/5.png"}) f.main->MRUList.Add(p);
    f.Stop();
    QCOMPARE(ini.ReadString("RecentFiles", "MRU1", ""), std::string("/5.png"));
    QCOMPARE(ini.ReadString("RecentFiles", "MRU5", ""), std::string("/1.png"));
    QCOMPARE(ini.ReadString("RecentFiles", "MRU6", "none"), std::string("none"));
    QCOMPARE(ini.ReadString("Other", "Keep", ""), std::string("1"));
    // Read back with the start limit of 4.
    f.Start(true);
    QCOMPARE(f.main->MRUList.Items(), QStringList({"/5.png", "/4.png", "/3.png", "/2.png"}));
    f.Stop();
  }

  void submenuAppliesTheOptionsLimit() {
    TMainFixture f;
    f.Start();
    TfrmOptions options(nullptr, f.dir->path() + "/Tintavo.ini");
    options.edtMRU->setText("2");
    for (const char* p : {"/a & b.png", "/c.png", "/d.png"}) f.main->MRUList.Add(p);
    // Typing a limit cuts nothing yet; the popup below reads the field, without OK, and drops the
    // oldest file.
    QCOMPARE(f.main->MRUList.Items().size(), 3);
    f.main->TBSubmenuItem1Popup();
    QStringList captions;
    for (QAction* a : f.main->TBSubmenuItem1->actions()) captions << a->text();
    QCOMPARE(captions, QStringList({"&1 d.png", "&2 c.png"}));
    // Clearing from the options dialog empties the list at once.
    f.main->MRUList.Add("/e.png");
    options.OnClearRecentFiles = [&] { f.main->MRUList.Clear(); };
    options.btnClearMRUClick();
    QVERIFY(f.main->MRUList.Items().isEmpty());
    f.Stop();
  }

  void commandLineFilesOpenAfterOneSecond() {
    QTemporaryDir dir;
    const QString a = dir.filePath("one.bmp"), b = dir.filePath("two.bmp");
    try {
      WritePictureFile(a.toStdString(), TestPicture(30, 20), 90);
      WritePictureFile(b.toStdString(), TestPicture(40, 10), 90);
    } catch (const std::exception&) {
      QSKIP("picture files cannot be written in this build");
    }
    qputenv("TINTAVO_CONFIG_DIR", dir.path().toLocal8Bit());
    TMainForm main;
    main.CommandLineFiles = QStringList({a, b});
    QElapsedTimer clock;
    clock.start();
    main.show();
    // Nothing opens until the open timer's first tick, a second after the window is shown.
    QVERIFY(main.tmrOpen->isActive());
    QCOMPARE(main.tmrOpen->interval(), 1000);
    // Qt calls slots in the order they were connected, so the window's own handler has opened the
    // files before the spy records the tick.
    QSignalSpy fired(main.tmrOpen, &QTimer::timeout);
    while (fired.isEmpty()) {
      QVERIFY(main.Children().isEmpty());
      QVERIFY(clock.elapsed() < 5000);
      fired.wait(50);
    }
    QVERIFY(clock.elapsed() >= 1000);
    QCOMPARE(fired.count(), 1);
    QCOMPARE(main.Children().size(), 2);
    // Files open in command-line order, so the last one is active and heads the recent list.
    QCOMPARE(main.ActiveChild()->DocName, QStringLiteral("two.bmp"));
    QCOMPARE(main.MRUList.Items(), QStringList({b, a}));
    QVERIFY(!main.tmrOpen->isActive());
  }

  void missingFileIsReportedAndForgotten() {
    TMainFixture f;
    f.Start();
    const QString gone = f.dir->filePath("gone.png");
    f.main->MRUList.Add(gone);
    QString text;
    {
      // The answerer must exist before the click, which does not return until the message box is
      // closed.
      TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
      f.main->MRUListClick(0);
    }
    QCOMPARE(text, QStringLiteral("File not found: \"") + gone + "\"");
    QVERIFY(f.main->MRUList.Items().isEmpty());
    QVERIFY(f.main->Children().isEmpty());
    f.Stop();
  }

  void aMissingFileLeavesItsNamesakeOfOtherCase() {
    TMainFixture f;
    f.Start();
    const QString kept = f.Path("Photo.bmp"), gone = f.Path("photo.bmp");
    WritePictureFile(kept.toStdString(), TestPicture(8, 6), 90);
    f.main->MRUList.Add(kept);
    f.main->MRUList.Add(gone);
    QCOMPARE(f.main->MRUList.Items().size(), 2);
    {
      TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok); });
      f.main->MRUListClick(0);
    }
    QCOMPARE(f.main->MRUList.Items(), QStringList({kept}));
    QVERIFY(f.main->Children().isEmpty());
    f.Stop();
  }

  void twoInstancesKeepEachOthersEntries() {
    // One settings section that two instances read at their start and write at their end.
    QMap<QString, QString> section;
    TMRUList::TStore store;
    store.Read = [&](const QString& k) { return section.value(k); };
    store.Write = [&](const QString& k, const QString& v) { section[k] = v; };
    store.Delete = [&](const QString& k) { section.remove(k); };
    const auto saved = [&] {
      QStringList l;
      for (int i = 1; section.contains(QStringLiteral("MRU%1").arg(i)); ++i)
        l << section[QStringLiteral("MRU%1").arg(i)];
      return l;
    };
    section["MRU1"] = "/old/1.png";
    section["MRU2"] = "/old/2.png";
    TMRUList a, b;
    a.SetLimit(6);
    b.SetLimit(6);
    a.Load(store);
    b.Load(store);
    a.Add("/a.png");
    a.Remove("/old/2.png");
    b.Add("/b.png");
    b.MoveToTop(2);  // /old/2.png, which a removed
    b.Save(store);
    QCOMPARE(saved(), QStringList({"/old/2.png", "/b.png", "/old/1.png"}));
    // a's changes are made to b's list: its addition on top, its removal kept.
    a.Save(store);
    QCOMPARE(saved(), QStringList({"/a.png", "/b.png", "/old/1.png"}));
    QCOMPARE(a.Items(), saved());
    // Unchanged on disk since a's own write: a's list is written as it stands.
    a.Remove("/b.png");
    a.Save(store);
    QCOMPARE(saved(), QStringList({"/a.png", "/old/1.png"}));
    // A clear in one instance clears what the other listed too.
    TMRUList c;
    c.Load(store);
    b.Load(store);
    b.Add("/b2.png");
    b.Save(store);
    c.Clear();
    c.Add("/c.png");
    c.Save(store);
    QCOMPARE(saved(), QStringList({"/c.png"}));
  }

  void twoMainWindowsOverOneSettingsFile() {
    TMainFixture f;
    f.Start();
    f.main->MRUList.Add("/first.png");
    f.Stop();
    f.Start(true);
    auto second = std::make_unique<TMainForm>();
    second->CommandLineFiles.clear();
    f.main->MRUList.Add("/one.png");
    second->MRUList.Add("/two.png");
    f.main.reset();
    second.reset();
    f.Start(true);
    QCOMPARE(f.main->MRUList.Items(), QStringList({"/two.png", "/one.png", "/first.png"}));
    f.Stop();
  }
};

QTEST_MAIN(TRecentFilesTest)
#include "RecentFiles_test.moc"
