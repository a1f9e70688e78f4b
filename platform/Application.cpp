/*
 * Wraps Qt's event delivery in a try block, because Qt does not support exceptions passing through
 * its event loop.
 */
#include "platform/Application.h"

#include <QMessageBox>
#include <exception>
#include <new>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // A failed allocation anywhere is told as what it is, not as "std::bad_alloc".
    QMessageBox::critical(activeWindow(), applicationName(),
                          QStringLiteral("Not enough memory for this action"));
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(e.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Unknown error"));
  }
  // Reached only after an exception: the event is reported as not handled, though its receiver may
  // have done part of the work.
  return false;
}
