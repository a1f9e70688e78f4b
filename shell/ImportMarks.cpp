/*
 * Importing throws EImportError; drawing imported marks leaves both bitmaps unchanged.
 */
#include "shell/ImportMarks.h"

void ImportMarksFile(const std::string&, TBitmap32&) {
  throw EImportError("Import is not implemented yet");
}
void DrawImportedMarks(const TBitmap32&, TBitmap32&) {}
