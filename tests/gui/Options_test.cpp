// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dialogs/uOptions.h"

// Builds the options dialog over a Tintavo.ini in a temporary folder and compares what it shows,
// returns and writes with expected text. init points TINTAVO_CONFIG_DIR at a new folder before
// each test, so a test first stores a file with Put, or leaves it missing, and only then
// constructs the dialog, which has loaded its values once the constructor returns. State flattens
// the controls into one string, and the expected strings are edited copies of kDefaults, so the
// format and the defaults must change together. Tests that close the dialog through exec queue the
// click beforehand, because exec blocks until the dialog ends.
class OptionsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  QString Ini() const { return dir_->filePath("Tintavo.ini"); }
  // WriteOnly truncates, so the text replaces the whole file. Without the Text flag the bytes are
  // stored exactly as given, which the byte comparisons with Get rely on. The file is closed when
  // f goes out of scope, before the caller builds a dialog.
  void Put(const QByteArray& text) {
    QFile f(Ini());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray Get() const {
    QFile f(Ini());
    // A file that cannot be opened gives the same empty array as an empty file, so tests for a
    // missing file ask QFile::exists instead.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Every value the dialog holds, and the enabled states of the method's controls.
  static QString State(const TfrmOptions& d) {
    // Each arg call fills the lowest numbered marker left, so the calls must stay in marker order.
    // The enabled digits stand for blend factor, relevance factor, filter and block size; the
    // weights digits are paper, published and, after the slash, the enabled state of their panel.
    return QString(
               "hs=%1 rgb=%2 compr=%3 undo=%4 confirm=%5 mru=%6 jpeg=%7/%8 fast=%9 slow=%10 "
               "filter=%11 bf=%12 rf=%13 bs=%14 enabled=%15%16%17%18 weights=%19%20/%21")
        .arg(d.rbHS->isChecked())
        .arg(d.rbRGB->isChecked())
        .arg(d.chkUndoCompr->isChecked())
        .arg(d.edtUndoMem->text())
        .arg(d.chkConfirmClose->isChecked())
        .arg(d.edtMRU->text())
        .arg(d.tbJPEGQ->value())
        .arg(d.lblJPEGQ->text())
        .arg(d.rbFast->isChecked())
        .arg(d.rbSlow->isChecked())
        .arg(d.chkDenoise->isChecked())
        .arg(d.edtBlendFactor->text())
        .arg(d.edtRelevenceFactor->text())
        .arg(d.edtBlockSize->text())
        .arg(d.edtBlendFactor->isEnabled())
        .arg(d.edtRelevenceFactor->isEnabled())
        .arg(d.chkDenoise->isEnabled())
        .arg(d.edtBlockSize->isEnabled())
        .arg(d.rbWeightsPaper->isChecked())
        .arg(d.rbWeightsPublished->isChecked())
        .arg(d.pnlWeights->isEnabled());
  }
  // The slow method is the default, so of the four enabled digits only the one for the block size
  // is 1. The rows below derive their states with replace, which changes nothing when its search
  // text is absent, so those search texts must match this string exactly.
  static constexpr const char* kDefaults =
      "hs=1 rgb=0 compr=1 undo=64 confirm=1 mru=4 jpeg=90/90 fast=0 slow=1 filter=0 bf=4 rf=3 "
      "bs=85000 enabled=0001 weights=01/1";

 private slots:
  void init() {
    // Assigning the new folder destroys the previous QTemporaryDir, which removes its files, so no
    // settings leak from one test into the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    qputenv("TINTAVO_CONFIG_DIR", dir_->path().toUtf8());
  }

  void firstStartWithoutFileGivesEveryDefault() {
    TfrmOptions d;
    QCOMPARE(d.IniPath(), Ini());
    QCOMPARE(State(d), QString(kDefaults));
    // Loading the defaults does not create the file.
    QVERIFY(!QFile::exists(Ini()));
    QCOMPARE(d.windowTitle(), QString("Параметры"));
    QCOMPARE(frmOptions, &d);
  }

  void storedValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("state");
    const QString def = kDefaults;
    QTest::newRow("palette RGB") << QByteArray("[General]\nPaletteType=RGB\n")
                                 << QString(def).replace("hs=1 rgb=0", "hs=0 rgb=1");
    // The name is matched without regard to case. The next row shows that an unknown name clears
    // both buttons, so getting the HS state here means the name was recognised.
    QTest::newRow("palette Hs") << QByteArray("[General]\nPaletteType=Hs\n") << def;
    // An unknown name is not treated like a missing key: neither button is checked, where a
    // missing key selects HS.
    QTest::newRow("palette other") << QByteArray("[General]\nPaletteType=grey\n")
                                   << QString(def).replace("hs=1 rgb=0", "hs=0 rgb=0");
    // A 0x prefix is read as hexadecimal and the edit shows the value in decimal, 0x10 as 16.
    QTest::newRow("hex block size") << QByteArray("[Colorization]\nBlockSize=0x10\n")
                                    << QString(def).replace("bs=85000", "bs=16");
    // Text that is no integer, including 0x without digits, counts as a missing value, so each of
    // these keys falls back to its own default.
    QTest::newRow("garbage") << QByteArray(
                                    "[Colorization]\nBlockSize=abc\nBF=x\nMethod=yes\n"
                                    "[General]\nMaxUndoMem=0x\nUseUndoCompression=?\n")
                             << def;
    QTest::newRow("long value shown whole") << QByteArray("[Colorization]\nBlockSize=12345678\n")
                                            << QString(def).replace("bs=85000", "bs=12345678");
    // The quality is held within 1 to 100: 150 becomes 100 here and -3 becomes 1 in the next row,
    // on the slider and its label alike.
    QTest::newRow("quality clamped high") << QByteArray("[File]\nJPEGQuality=150\n")
                                          << QString(def).replace("jpeg=90/90", "jpeg=100/100");
    QTest::newRow("quality clamped low")
        << QByteArray("[File]\nJPEGQuality=-3\n") << QString(def).replace("jpeg=90/90", "jpeg=1/1");
    // Method=0 selects the fast method, which turns the enabled digits from 0001 to 1110. The
    // weights panel is disabled too, but its choice stays on published.
    QTest::newRow("fast method") << QByteArray(
                                        "[Colorization]\nMethod=0\nUseFilter=1\nBF=7\nRF=0x2\n"
                                        "[File]\nConfirmClose=0\nMRUNo=9\n")
                                 << QString(def)
                                        .replace("confirm=1 mru=4", "confirm=0 mru=9")
                                        .replace("fast=0 slow=1 filter=0 bf=4 rf=3",
                                                 "fast=1 slow=0 filter=1 bf=7 rf=2")
                                        .replace("enabled=0001", "enabled=1110")
                                        .replace("weights=01/1", "weights=01/0");
    // The slow method's weights, in a section of our own; a name the dialog does not know
    // checks neither button.
    QTest::newRow("paper weights") << QByteArray("[Tintavo]\nSlowWeights=Paper\n")
                                   << QString(def).replace("weights=01", "weights=10");
    QTest::newRow("published weights") << QByteArray("[Tintavo]\nSlowWeights=published\n") << def;
    QTest::newRow("other weights") << QByteArray("[Tintavo]\nSlowWeights=exact\n")
                                   << QString(def).replace("weights=01", "weights=00");
  }
  void storedValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, state);
    Put(file);
    TfrmOptions d;
    QCOMPARE(State(d), state);
  }

  void exitCheck_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // A sign without digits is no integer, so the edit gets its default back; -3 in a later row is
    // one and stays.
    QTest::newRow("minus alone") << "edtBlendFactor"
                                 << "-"
                                 << "4";
    QTest::newRow("seven kept") << "edtBlendFactor"
                                << "7"
                                << "7";
    QTest::newRow("signed kept") << "edtRelevenceFactor"
                                 << "-3"
                                 << "-3";
    QTest::newRow("relevance") << "edtRelevenceFactor"
                               << "x"
                               << "3";
    QTest::newRow("recent files") << "edtMRU"
                                  << ""
                                  << "4";
    // Only integer notation passes: 8e4 is refused, not read as 80000.
    QTest::newRow("block size") << "edtBlockSize"
                                << "8e4"
                                << "85000";
    // Hexadecimal text does not stay in the edit. It ends as 64, which is both the value of 0x40
    // and the default.
    QTest::newRow("undo memory") << "edtUndoMem"
                                 << "0x40"
                                 << "64";
  }
  void exitCheck() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    TfrmOptions d;
    // The rows name the edits by object name, so renaming a control's object makes its row fail at
    // the check below.
    auto* e = d.findChild<QLineEdit*>(edit);
    QVERIFY(e);
    e->setText(typed);
    // One handler serves all five edits and takes the edit left as its argument. Calling it
    // directly needs neither a visible window nor a focus change.
    d.edtBlendFactorExit(e);
    QCOMPARE(e->text(), after);
  }

  void leavingAnEditByFocusRunsTheCheckAndTypingIsBounded() {
    // The fast method is stored because the default slow method leaves both factor edits disabled,
    // and a disabled widget cannot take the focus.
    Put("[Colorization]\nMethod=0\n");
    TfrmOptions d;
    d.show();
    // Keyboard focus exists only in the active window, so the focus changes below would have no
    // effect before this.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Row 2 is the Colorization page; its edits must be visible to receive the focus.
    d.trlOptions->setCurrentRow(2);
    d.edtBlendFactor->setFocus();
    d.edtBlendFactor->clear();
    QTest::keyClicks(d.edtBlendFactor, "-5");  // one character at most
    QCOMPARE(d.edtBlendFactor->text(), QString("-"));
    // Moving the focus away triggers the exit check, which replaces the lone minus with 4.
    d.edtRelevenceFactor->setFocus(Qt::TabFocusReason);
    QCOMPARE(d.edtBlendFactor->text(), QString("4"));
    // With the old text selected, the typed 7 replaces it instead of being added to it.
    d.edtRelevenceFactor->selectAll();
    QTest::keyClicks(d.edtRelevenceFactor, "7");
    QCOMPARE(d.edtRelevenceFactor->text(), QString("7"));
    d.hide();
  }

  void cancelRestoresExactlyTheFile() {
    // Each stored value differs from its default, so a Cancel that reset the dialog to the
    // defaults instead of rereading the file would be noticed.
    const QByteArray file =
        "[General]\nPaletteType=rgb\nMaxUndoMem=12\nUseUndoCompression=0\n"
        "[File]\nConfirmClose=0\nMRUNo=6\nJPEGQuality=55\n"
        "[Colorization]\nMethod=0\nUseFilter=1\nBF=2\nRF=5\nBlockSize=1000\n";
    Put(file);
    TfrmOptions d;
    const QString stored = State(d);
    d.rbHS->setChecked(true);
    d.edtUndoMem->setText("99");
    d.chkUndoCompr->setChecked(true);
    d.tbJPEGQ->setValue(12);
    d.rbSlow->setChecked(true);
    d.edtBlendFactor->setText("9");
    d.edtBlockSize->setText("5");
    // Without this check, edits that had no effect would let the comparison after Cancel pass for
    // nothing.
    QVERIFY(State(d) != stored);
    // The timer fires inside the event loop that exec starts, so the click reaches a running
    // dialog.
    QTimer::singleShot(0, &d, [&] { d.btnCancel->click(); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QCOMPARE(State(d), stored);
    QCOMPARE(Get(), file);
  }

  void frameCloseKeepsEditsWithoutWriting() {
    TfrmOptions d;
    d.edtBlendFactor->setText("7");
    // Closing the window also gives Rejected, but unlike Cancel it leaves the edited 7 in place,
    // and BlendFactor returns it for the rest of the session.
    QTimer::singleShot(0, &d, [&] { d.close(); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QCOMPARE(d.edtBlendFactor->text(), QString("7"));
    QCOMPARE(d.BlendFactor(), 7.0);
    QVERIFY(!QFile::exists(Ini()));
  }

  void okWritesTwelveKeysAndKeepsForeignSections() {
    // The file mixes sections and a key the dialog does not know with one it does, so the write
    // has to merge rather than start afresh.
    Put("[RecentFiles]\nMRU1=/home/u/old photo.tnv\n\n[General]\nPaletteType=hs\n"
        "Extra=keep\n\n[ToolbarttbColors]\nRev=2000\nVisible=1\n");
    TfrmOptions d;
    d.rbRGB->setChecked(true);
    d.chkConfirmClose->setChecked(false);
    d.tbJPEGQ->setValue(77);
    d.rbFast->setChecked(true);
    d.chkDenoise->setChecked(true);
    d.edtBlendFactor->setText("-");  // OK without leaving the edit: the file gets the default
    // Zero is a valid value and must reach the file as it is, not be taken for a missing one.
    d.edtRelevenceFactor->setText("0");
    QTimer::singleShot(0, &d, [&] { d.btnOK->click(); });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    // PaletteType is replaced where it stood, new keys go to the end of their section, and missing
    // sections follow at the end of the file. The order and the blank lines are part of the check.
    QCOMPARE(Get(), QByteArray("[RecentFiles]\nMRU1=/home/u/old photo.tnv\n\n[General]\n"
                               "PaletteType=rgb\nExtra=keep\nMaxUndoMem=64\n"
                               "UseUndoCompression=1\n\n[ToolbarttbColors]\nRev=2000\n"
                               "Visible=1\n\n[File]\nConfirmClose=0\nMRUNo=4\nJPEGQuality=77\n\n"
                               "[Colorization]\nMethod=0\nUseFilter=1\nBF=4\nRF=0\n"
                               "BlockSize=85000\n\n[Tintavo]\nSlowWeights=published\n"));
    // The default went only into the file; the edit still holds what was typed.
    QCOMPARE(d.edtBlendFactor->text(), QString("-"));
    // What OK wrote reads back as what the dialog held.
    const QString held = State(d).replace("bf=-", "bf=4");
    TfrmOptions again;
    QCOMPARE(State(again), held);
  }

  void refusedWriteIsReportedAndTheDialogStillClosesWithOK() {
    // A plain file stands where the settings folder should be, so nothing can be created beneath
    // it, whatever rights the user running the test has.
    QFile blocker(dir_->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir_->filePath("blocker/Tintavo.ini");
    qputenv("TINTAVO_CONFIG_DIR", dir_->filePath("blocker").toUtf8());
    TfrmOptions d;
    QCOMPARE(d.IniPath(), target);
    try {
      // Called directly, the handler lets the exception out to the caller. The second half goes
      // through the button, where the same message appears in a box and the dialog still ends as
      // accepted.
      d.btnOKClick();
      QFAIL("the write should fail");
    } catch (const std::exception& e) {
      QCOMPARE(QString(e.what()), "Unable to write to " + target);
    }
    QString shown;
    QTimer::singleShot(0, &d, [&] {
      // This inner timer must be queued before the click: the click does not return while the
      // message box is open, and the timer then fires in the box's own event loop to read and
      // close it.
      QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          shown = box->text();
          box->accept();
        }
      });
      d.btnOK->click();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(shown, "Unable to write to " + target);
  }

  void pagesAndClearRecentFiles() {
    TfrmOptions d;
    QCOMPARE(d.trlOptions->count(), 3);
    const char* names[] = {"General", "File", "Colorization"};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(d.trlOptions->item(i)->text(), QString(names[i]));
      // Each list item carries the index of its page as user data, in step with its row.
      QCOMPARE(d.trlOptions->item(i)->data(Qt::UserRole).toInt(), i);
    }
    d.show();
    QCOMPARE(d.pnlPages->currentWidget(), d.pnlGeneral);
    d.trlOptions->setCurrentRow(2);
    QVERIFY(d.pnlColorization->isVisible());
    // isVisible is true only while the dialog itself is shown, which is why the dialog is shown
    // before the pages are checked.
    QVERIFY(!d.pnlGeneral->isVisible() && !d.pnlFile->isVisible());
    d.hide();
    d.show();  // each showing starts on the General page
    QVERIFY(d.pnlGeneral->isVisible() && !d.pnlColorization->isVisible());
    QCOMPARE(d.trlOptions->currentRow(), 0);
    d.hide();

    int cleared = 0;
    // The dialog passes the request on through this callback, once for each press.
    d.OnClearRecentFiles = [&] { ++cleared; };
    d.btnClearMRU->click();
    QCOMPARE(cleared, 1);
  }

  void typedReadersApplyTheirRules() {
    TfrmOptions d;
    // The edit holds mebibytes and the reader returns bytes: 64 << 20 is 67108864. The 4096 below
    // gives 4294967296, one more than an unsigned 32-bit number can hold, so the result has to
    // stay 64 bits wide.
    QCOMPARE(d.MaxUndoMemBytes(), std::int64_t(64) << 20);
    d.edtUndoMem->setText("4096");
    QCOMPARE(d.MaxUndoMemBytes(), std::int64_t(4096) << 20);  // beyond 32 bits of bytes
    d.edtUndoMem->setText("lots");
    QCOMPARE(d.MaxUndoMemBytes(), std::int64_t(64) << 20);
    d.edtMRU->setText("");
    QCOMPARE(d.MRUCount(), 4);
    QCOMPARE(d.JPEGQuality(), 90);
    QVERIFY(!d.FastMethod() && d.PaletteIsHS() && d.ConfirmClose() && d.UseUndoCompression());
    QCOMPARE(d.BlockSize(), 85000);
    QCOMPARE(d.SlowWeights(), std::string("published"));
    d.rbWeightsPaper->setChecked(true);
    QCOMPARE(d.SlowWeights(), std::string("paper"));
    QVERIFY(d.rbWeightsPaper->isChecked() && d.rbSlow->isChecked());  // two separate choices
    // This reader throws on bad text, quoting it, where MaxUndoMemBytes and MRUCount fall back to
    // their defaults. BlockSize below does the same for an empty edit, so callers of these two
    // must be ready for EOptionConvertError.
    d.edtBlendFactor->setText("q");
    try {
      d.BlendFactor();
      QFAIL("a bad blend factor must fail");
    } catch (const EOptionConvertError& e) {
      QCOMPARE(QString(e.what()), QString("'q' is not a valid integer value"));
    }
    d.edtBlockSize->setText("");
    QVERIFY_THROWS_EXCEPTION(EOptionConvertError, d.BlockSize());
  }
};

QTEST_MAIN(OptionsTest)
#include "Options_test.moc"
