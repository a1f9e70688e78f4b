// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Shared helpers of the main-window tests: a fresh settings folder per test, a main window,
// synthetic pictures, and answering modal dialogs from a timer.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

// A picture with a gradient, so that colours differ across it.
inline TBitmap32 TestPicture(int w, int h) {
  TBitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.SetPixel(x, y,
                   Color32(std::uint8_t(x * 255 / std::max(1, w - 1)),
                           std::uint8_t(y * 255 / std::max(1, h - 1)), 128));
  return bmp;
}

// The view position of the centre of picture pixel (bx, by) in a document window.
inline QPoint ViewPoint(TMDIChild* c, int bx, int by) {
  const QPointF o = c->ImgView->PictureOrigin();
  const double s = c->ImgView->Scale();
  return QPoint(int(o.x() + (bx + 0.5) * s), int(o.y() + (by + 0.5) * s));
}

// One drag of the left button over a document, from one picture pixel to another.
inline void Drag(TMDIChild* c, QPoint from, QPoint to) {
  QWidget* vp = c->ImgView->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, ViewPoint(c, from.x(), from.y()));
  const QPoint end = ViewPoint(c, to.x(), to.y());
  QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(vp->mapToGlobal(end)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, end);
}

// Writes bytes as the whole of the file at path.
inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Calls handler on every modal dialog that shows up until the returned guard dies.
class TModalAnswerer {
 public:
  explicit TModalAnswerer(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (w && w != last_) {
        last_ = w;
        handler_(w);
      }
    });
    timer_.start();
  }
  int Count = 0;

 private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
  QWidget* last_ = nullptr;
};

// Presses the message box button with the given role, or rejects any other dialog.
inline void AnswerBox(QWidget* w, QMessageBox::StandardButton button, QString* text = nullptr) {
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    if (text) *text = box->text();
    box->button(button)->click();
  } else if (auto* dlg = qobject_cast<QDialog*>(w)) {
    dlg->reject();
  }
}

struct TMainFixture {
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TMainForm> main;
  // A fresh settings folder unless keepSettings (a restart over the same file).
  void Start(bool keepSettings = false) {
    if (!keepSettings || !dir) dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    qputenv("TINTAVO_CONFIG_DIR", dir->path().toLocal8Bit());
    main = std::make_unique<TMainForm>();
    main->CommandLineFiles.clear();
    main->resize(1000, 800);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
  }
  // A file in the test's own folder.
  QString Path(const QString& name) const { return dir->filePath(name); }
  int Windows() const { return int(main->Children().size()); }
  TMDIChild* Open(const QString& name, int w = 64, int h = 48) {
    TMDIChild* c = main->NewDocumentWindow(name);
    const TBitmap32 pic = TestPicture(w, h);
    c->LoadPicture(&pic, nullptr);
    return c;
  }
  void Stop() {
    if (!main) return;
    for (TMDIChild* c : main->Children()) c->SetModified(false);
    main.reset();
  }
};
