// The program's entry routine.
#include "platform/Application.h"
#include "shell/MAIN.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Tintavo BETA"));
  TMainForm mainForm;
  mainForm.show();
  return app.exec();
}
