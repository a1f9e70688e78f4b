// The program's entry routine: the application object, the start-up windows, the message
// loop.
#include "platform/Application.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  if (const int code = RefuseBadLanguageOption(QCoreApplication::arguments()); code >= 0)
    return code;
  SetUpApplication(app);
  const auto windows = CreateProgramWindows();
  windows->Main->show();
  return app.exec();
}
