// The program's entry routine: the application object, the program-wide windows in their
// fixed order, the message loop.
#include <QIcon>
#include <memory>
#include <vector>

#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "platform/Application.h"
#include "shell/MAIN.h"

// The windows that live from start-up to the end of the program. The dialogs are children of
// the main window and go with it; the about box centres on the screen and has no parent.
struct TProgramWindows {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TAboutBox> About;
  // In the order of their creation, the main window first.
  std::vector<QWidget*> Order;

  ~TProgramWindows() {
    About.reset();
    Main.reset();
  }
};

void SetUpApplication(QApplication& app) {
  // The program's title. It is the application name rather than the display name, which X11
  // would append to every window's caption; the settings folder does not depend on it.
  app.setApplicationName(QStringLiteral("Tintavo BETA"));
  app.setApplicationVersion(QStringLiteral("0.7.1"));
  app.setWindowIcon(QIcon(QStringLiteral(":/dialogs/tintavo.png")));
}

// The main window reads its own parts of the settings file; the options dialog, which reads
// all the others, comes after it.
std::unique_ptr<TProgramWindows> CreateProgramWindows() {
  auto w = std::make_unique<TProgramWindows>();
  w->Main = std::make_unique<TMainForm>();
  QWidget* main = w->Main.get();
  w->About = std::make_unique<TAboutBox>();
  w->Order = {main, w->About.get()};
  w->Order.push_back(new TfrmProgress(main));
  w->Order.push_back(new TColorHint(main));
  w->Order.push_back(new TColorDialog(main));
  w->Order.push_back(new TfrmOptions(main));
  w->Order.push_back(new TNameDialog(main));
  return w;
}

#ifndef TINTAVO_NO_MAIN
int main(int argc, char** argv) {
  TApplication app(argc, argv);
  SetUpApplication(app);
  const auto windows = CreateProgramWindows();
  windows->Main->show();
  return app.exec();
}
#endif
