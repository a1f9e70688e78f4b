#include "shell/MAIN.h"

#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle(QStringLiteral("Tintavo BETA 0.7.1"));
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MDIArea");
  setCentralWidget(mdiArea_);
  resize(1024, 720);
}
