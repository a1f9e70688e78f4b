// The application object: shows any exception that escapes an event handler in a
// message box and abandons that event, so that the program keeps running.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
