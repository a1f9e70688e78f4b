// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The help commands, F1 and the options dialog's help button, with and without a viewer, and
// the about box, which shows no empty line; the help pages in both languages alike.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "GuiTestUtil.h"
#include "dialogs/HelpPage.h"
#include "dialogs/about.h"
#include "dialogs/uOptions.h"

class THelpAndAboutTest : public QObject {
  Q_OBJECT
  TMainFixture f;
  THelpPageOpener desktop_;
  QList<QUrl> opened_;
  bool viewer_ = true;

  // What a help request shows in a message box ("" when none shows).
  QString Box(const std::function<void()>& request) {
    QString text;
    TModalAnswerer answer([&](QWidget* w) { AnswerBox(w, QMessageBox::Ok, &text); });
    request();
    return text;
  }

 private slots:
  void init() {
    f.Start();
    desktop_ = HelpPageOpener;
    opened_.clear();
    viewer_ = true;
    HelpPageOpener = [this](const QUrl& u, const std::function<void()>& failed) {
      opened_ << u;
      if (!viewer_) failed();
    };
  }
  void cleanup() {
    HelpPageOpener = desktop_;
    f.Stop();
  }

  void helpOpensThePageOrSaysWhereItIs() {
    for (auto [command, page] : {std::pair{f.main->TintavoHelp, "index.html"},
                                 std::pair{f.main->TintavoHelpFr, "index_fr.html"}}) {
      const QString path = HelpPageUrl(QString::fromLatin1(page)).toLocalFile();
      QVERIFY2(QFile::exists(path), qPrintable(path));
      viewer_ = true;
      QCOMPARE(Box([&] { command->trigger(); }), QString());
      QCOMPARE(opened_.takeLast(), QUrl::fromLocalFile(path));
      // No viewer: the page's path, to open by hand.
      viewer_ = false;
      const QString text = Box([&] { command->trigger(); });
      QVERIFY2(text.contains(path), qPrintable(text));
    }
    // A missing page is named without asking a viewer for it.
    opened_.clear();
    const QString text = Box([] { OpenHelpPage(nullptr, QStringLiteral("gone.html")); });
    QVERIFY2(text.contains(HelpPageUrl(QStringLiteral("gone.html")).toLocalFile()),
             qPrintable(text));
    QVERIFY(opened_.isEmpty());
  }

  void aLauncherThatGivesUpCountsAsNoViewer() {
    // The desktop's launcher starts whether or not a viewer exists; its exit status tells.
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    for (int status : {3, 0}) {
      QFile script(bin.filePath(QStringLiteral("xdg-open")));
      QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
      script.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\nexit " +
                   QByteArray::number(status) + "\n");
      script.close();
      script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
      QFile::remove(bin.filePath(QStringLiteral("asked")));
      qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
      bool failed = false;
      desktop_(HelpPageUrl(QStringLiteral("index.html"), QStringLiteral("options")),
               [&] { failed = true; });
      QTRY_VERIFY(QFile::exists(bin.filePath(QStringLiteral("asked"))));
      if (status != 0) {
        QTRY_VERIFY(failed);
      } else {
        QTest::qWait(200);
        QVERIFY(!failed);
      }
      qputenv("PATH", path);
      QFile asked(bin.filePath(QStringLiteral("asked")));
      QVERIFY(asked.open(QIODevice::ReadOnly));
      QVERIFY(asked.readAll().trimmed().endsWith("/Help/index.html#options"));
    }
  }

  void optionsHelpOpensTheOptionsSection() {
    TfrmOptions options(nullptr, f.dir->filePath(QStringLiteral("Tintavo.ini")));
    options.btnHelp->click();
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_[0].fragment(), QStringLiteral("options"));
    QFile page(opened_[0].toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("id=\"options\""));
  }

  void f1OpensTheHelpAsTheMenuDoes() {
    f.main->TintavoHelp->trigger();
    const QUrl page = opened_.takeLast();
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    // Wherever the focus is: the window itself, or a document's picture.
    QTest::keyClick(f.main.get(), Qt::Key_F1);
    QCOMPARE(opened_, QList<QUrl>{page});
    TMDIChild* c = f.Open(QStringLiteral("a.png"));
    c->ImgView->setFocus();
    QTest::keyClick(c->ImgView, Qt::Key_F1);
    QCOMPARE(opened_, QList<QUrl>({page, page}));
    // In the options dialog, its own section.
    TfrmOptions options(f.main.get(), f.dir->filePath(QStringLiteral("Tintavo.ini")));
    options.show();
    options.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&options));
    QTRY_COMPARE(QApplication::activeWindow(), &options);
    QTest::keyClick(&options, Qt::Key_F1);
    QCOMPARE(opened_.size(), 3);
    QCOMPARE(opened_.last().fragment(), QStringLiteral("options"));
  }

  void bothLanguagesDescribeTheSameFeatures() {
    // The sections (their anchors) of one page are the other's, and each names the keys and
    // the ways of working that the program has.
    QStringList anchors[2];
    int page = 0;
    for (const char* file : {"index.html", "index_en.html"}) {
      QFile f(HelpPageUrl(QString::fromLatin1(file)).toLocalFile());
      QVERIFY2(f.open(QIODevice::ReadOnly), file);
      const QString text = QString::fromUtf8(f.readAll());
      static const QRegularExpression id(QStringLiteral("id=\"([a-z]+)\""));
      for (auto m = id.globalMatch(text); m.hasNext();) anchors[page] << m.next().captured(1);
      for (const char* must :
           {"F1", "Ctrl+0", "Ctrl+1", "Ctrl+=", "Ctrl+-", "Ctrl+Y", "<b>[</b>", "<b>]</b>", "Shift",
            "id=\"preview\"", "id=\"presets\"", "colors.ini", "Ctrl+Tab", "--lang"})
        QVERIFY2(text.contains(QString::fromLatin1(must)),
                 qPrintable(QStringLiteral("%1 lacks %2").arg(file, must)));
      ++page;
    }
    QCOMPARE(anchors[1], anchors[0]);
    QVERIFY(anchors[0].contains(QStringLiteral("options")));
  }

  void aboutBoxShowsNoEmptyLine() {
    TAboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    for (QLabel* l : about.findChildren<QLabel*>()) {
      if (!l->isVisible() || l == about.ProgramIcon) continue;
      QVERIFY2(!l->text().trimmed().isEmpty(), qPrintable(l->objectName()));
    }
    // A line that only says "Поддержка:" is no line at all.
    QVERIFY(about.Comments->isVisible() == !TAboutBox::SupportAddress().isEmpty());
  }
};

QTEST_MAIN(THelpAndAboutTest)
#include "HelpAndAbout_test.moc"
