// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Application.h"

#include <QMessageBox>
#include <exception>
#include <new>

#include "platform/Cores.h"

namespace {

// Before Qt makes its first threads.
int& PrepareThreads(int& argc) {
  PrepareThreadsForAddressSpace();
  return argc;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(PrepareThreads(argc), argv) {}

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
