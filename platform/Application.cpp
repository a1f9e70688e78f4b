#include "platform/Application.h"

#include <QMessageBox>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(e.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Unknown error"));
  }
  return false;
}
