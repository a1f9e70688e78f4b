// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "InstallDirs.h"
#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "dialogs/uProjDlg.h"
#include "engine/Progress.h"
#include "platform/Application.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"

class StartupTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  // Runs once before the tests, so windows made later find their settings in the temporary
  // directory and not in the user's own.
  void initTestCase() { qputenv("TINTAVO_CONFIG_DIR", dir_.path().toUtf8()); }

  void windowsComeInTheirOrderAndStayHidden() {
    SetUpApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), QString("Tintavo BETA"));
    QVERIFY(!QApplication::windowIcon().isNull());
    // The desktop entry's id, by which Wayland docks find the entry and its icon; the icon
    // itself at the sizes X11 docks and title bars take.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(TINTAVO_APP_ID));
    for (int size : {16, 32, 48, 256})
      QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(size, size)));
    {
      const auto w = CreateProgramWindows();
      QStringList classes;
      for (QWidget* x : w->Order) classes << x->metaObject()->className();
      QCOMPARE(classes, QStringList({"TMainForm", "TAboutBox", "TfrmProgress", "TColorHint",
                                     "TColorDialog", "TfrmOptions", "TNameDialog"}));
      // Order and the globals must name the same objects: place 2 is the progress dialog and place
      // 5 the options.
      QCOMPARE(frmOptions, w->Order[5]);
      QCOMPARE(frmProgress, w->Order[2]);
      QCOMPARE(AboutBox, w->About.get());
      for (QWidget* x : w->Order) QVERIFY(!x->isVisible());
      // The main window shows the application's icon.
      QCOMPARE(w->Main->windowIcon().pixmap(32).toImage(),
               QApplication::windowIcon().pixmap(32).toImage());
    }
    // Leaving the block destroyed the windows. Each global must be null again, or later code could
    // reach a deleted window.
    QVERIFY(!frmOptions && !frmProgress && !ColorHint && !ColorDialog && !NameDialog && !AboutBox);
  }

  void aboutBoxOpensOnlyProjectAddresses() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QString("О программе"));
    QCOMPARE(box.Version->text(), QString("Версия 0.7.1 Beta - от 24.01. 2006"));
    QList<QUrl> opened;
    box.OpenUrl = [&](const QUrl& u) { opened << u; };
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    QTest::mouseClick(box.Label1, Qt::LeftButton);  // no support address: nothing opens
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].isLocalFile());
    QVERIFY(opened[0].toLocalFile().endsWith("/Help/index.html"));
    // The notice of rights is the licence's, in both languages: no rights are reserved.
    QStringList texts;
    for (const QLabel* l : box.findChildren<QLabel*>()) texts << l->text();
    QVERIFY2(texts.filter("GNU GPL").size() == 1, qPrintable(texts.join('|')));
    QVERIFY(texts.filter(QString("защищены")).isEmpty());
  }

  void nameDialogFocusesTheName() {
    TNameDialog d;
    QCOMPARE(d.windowTitle(), QString("Имя"));
    d.edtName->clear();
    QWidget* focused = nullptr;
    QTimer::singleShot(0, &d, [&] {
      QVERIFY(QTest::qWaitForWindowActive(&d));
      // Noted before any typing: the key events go straight to edtName whatever has the focus, so
      // only this value shows where the focus began.
      focused = QApplication::focusWidget();
      QTest::keyClicks(d.edtName, "Skin");
      QTest::keyClick(d.edtName, Qt::Key_Return);
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(focused, d.edtName);
    QCOMPARE(d.edtName->text(), QString("Skin"));
    QTimer::singleShot(0, &d, [&] { QTest::keyClick(&d, Qt::Key_Escape); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
  }

  void newProjectBrowseRules() {
    // canonicalFilePath() gives an empty string for a file that does not exist, which the check
    // below catches. It also resolves "..", so the paths can be compared as plain text.
    const QString src = QFileInfo(QFINDTESTDATA("../data/coffee.png")).canonicalFilePath();
    const QString marks = QFileInfo(QFINDTESTDATA("../data/chelsea.png")).canonicalFilePath();
    QVERIFY(!src.isEmpty() && !marks.isEmpty());
    TNewProjectDlg d;
    QCOMPARE(d.windowTitle(), QString("Новый проект"));
    // Answers the picture dialog: notes the file name it starts with, then picks or cancels.
    QString startName;
    auto answer = [&](const QString& pick) {
      // The pick is captured by value because this runs after answer() has returned. Call answer()
      // before the click, which blocks until the picture dialog closes.
      QTimer::singleShot(0, &d, [&, pick] {
        auto* fd = d.OpenPictureDialog;
        QVERIFY(QTest::qWaitForWindowExposed(fd));
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        startName = name->text();
        if (pick.isEmpty()) {
          fd->reject();
        } else {
          name->setText(pick);  // as typed: selectFile leaves a focused name field alone
          // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
          // the file dialog's own version still runs.
          static_cast<QDialog*>(fd)->accept();  // QFileDialog::accept, by its base
        }
      });
    };
    answer(src);
    d.btnLoadSrc->click();
    QCOMPARE(d.edtSrc->text(), src);
    answer(marks);
    d.btnLoadMark->click();
    // The marks button starts with an empty name, although the source was picked just before.
    QCOMPARE(startName, QString());
    QCOMPARE(d.edtMark->text(), marks);
    answer(QString());
    d.btnLoadSrc->click();  // cancelled: the path stays
    // The source button starts with the name of the marks picture, chelsea.png, not with
    // coffee.png from its own field.
    QCOMPARE(startName, QFileInfo(marks).fileName());
    QCOMPARE(d.edtSrc->text(), src);
  }
};

QTEST_MAIN(StartupTest)
#include "Startup_test.moc"
