// The main window: the multiple-document frame with the program's commands.
#pragma once

#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);

 private:
  QMdiArea* mdiArea_ = nullptr;
};
