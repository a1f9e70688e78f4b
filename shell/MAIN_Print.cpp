// The print command of the main window.
#include <QString>

#include "dialogs/uPrintForm.h"
#include "document/CHILDWIN.h"
#include "shell/MAIN.h"

void TMainForm::FilePrintExecute() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  // Made for one use: the picture alone, never its marks, under the document's name.
  TPrintForm form(this);
  form.PrintPicture(child->Picture(), child->DocName);
}
