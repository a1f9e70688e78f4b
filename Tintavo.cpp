// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// The program's entry routine: the command line, the application object, the start-up
// windows, the message loop.
#include <QTimer>

#include "platform/Application.h"
#include "shell/CommandLine.h"
#include "shell/MAIN.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInformationOptions(argc, argv); code >= 0) return code;
  TApplication app(argc, argv);
  if (const int code = RefuseUnknownOptions(QCoreApplication::arguments()); code >= 0) return code;
  // A later start hands its files to the editor running on this display and ends there.
  TSingleInstance instance;
  if (!NewInstanceRequested(app.arguments()) &&
      instance.Start(FilesOnCommandLine(app.arguments())) == TSingleInstance::TRole::Handed)
    return 0;
  SetUpApplication(app);
  const auto windows = CreateProgramWindows();
  QObject::connect(&instance, &TSingleInstance::filesHanded, windows->Main.get(),
                   &TMainForm::OpenHandedFiles);
  windows->Main->show();
  // Once the window shows: what a run that is over left unsaved.
  QTimer::singleShot(0, windows->Main.get(), &TMainForm::OfferRecovery);
  return app.exec();
}
