#include "shell/Startup.h"

#include <QIcon>
#include <cstdio>

#include "Version.h"
#include "dialogs/about.h"
#include "dialogs/hint.h"
#include "dialogs/uColorForm.h"
#include "dialogs/uNameDialog.h"
#include "dialogs/uOptions.h"
#include "engine/Progress.h"
#include "platform/ConfigPaths.h"
#include "platform/Translations.h"
#include "shell/MAIN.h"

TProgramWindows::~TProgramWindows() {
  About.reset();
  Main.reset();
}

void SetUpApplication(QApplication& app) {
  // The program's title. It is the application name rather than the display name, which X11
  // would append to every window's caption; the settings folder does not depend on it.
  app.setApplicationName(QStringLiteral("Tintavo BETA"));
  app.setApplicationVersion(QStringLiteral(TINTAVO_VERSION));
  app.setWindowIcon(QIcon(QStringLiteral(":/dialogs/tintavo.png")));
  InstallTranslations(StartupLanguage(app.arguments(), SettingsFilePath()));
}

int RefuseBadLanguageOption(const QStringList& arguments) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  const TLanguageArgument found = FindLanguageArgument(args);
  if (!found.MissingValue && (!found.Value || LanguageFromCode(*found.Value))) return -1;
  std::fprintf(stderr, "tintavo: --lang takes ru or en\n");
  return 2;
}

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
