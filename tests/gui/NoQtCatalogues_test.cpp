// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Without Qt's own catalogues (qt6-translations-l10n is only recommended): the program starts
// in either language with its own texts translated, and Qt's buttons stay English. This test
// carries a qt.conf in its resources (tests/CMakeLists.txt) that points Qt's catalogues at a
// folder that does not exist.
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "GuiTestUtil.h"
#include "platform/Translations.h"

class TNoQtCataloguesTest : public QObject {
  Q_OBJECT
  TMainFixture f;

  QStringList MenuTitles() {
    QStringList titles;
    for (QAction* a : f.main->menuBar()->actions()) titles << a->text();
    return titles;
  }

 private slots:
  void cleanup() {
    f.Stop();
    InstallTranslations(TLanguage::Russian);
  }

  void theTestSeesNoCatalogues() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QCOMPARE(folder, QString("/nonexistent/tintavo-test/qt-translations"));
  }

  void bothLanguagesWork_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("fileMenu");
    QTest::newRow("Russian") << int(TLanguage::Russian) << QString::fromUtf8("&Файл");
    QTest::newRow("English") << int(TLanguage::English) << QString("&File");
  }
  void bothLanguagesWork() {
    QFETCH(int, language);
    QFETCH(QString, fileMenu);
    InstallTranslations(TLanguage(language));
    f.Start();
    QVERIFY2(MenuTitles().contains(fileMenu), qPrintable(MenuTitles().join(" | ")));
    // Qt's own buttons keep Qt's source texts.
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("&Yes"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QString("&No"));
  }
};

QTEST_MAIN(TNoQtCataloguesTest)
#include "NoQtCatalogues_test.moc"
