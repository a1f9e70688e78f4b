// The Process command: colorizes the active document by the method chosen in the options
// and opens the result in a new document window "Result" + number. Both methods run on the
// worker thread behind the progress dialog, which the fast one shows only after half a
// second.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <chrono>
#include <memory>
#include <new>

#include "dialogs/uOptions.h"
#include "document/CHILDWIN.h"
#include "engine/Colorize.h"
#include "engine/FastColorize.h"
#include "engine/Progress.h"
#include "engine/cThread.h"
#include "engine/uColorization.h"
#include "formats/ImportMarks.h"
#include "platform/SettingsTable.h"
#include "shell/MAIN.h"

namespace {

qint64 Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Marks of the picture's size: a layer of another size (an imported project may bring one)
// is cut or padded with no-mark pixels, anchored at the top-left corner as it is shown.
const TBitmap32& MarksOfPictureSize(const TBitmap32& marks, const TBitmap32& picture,
                                    TBitmap32& padded) {
  if (marks.Width() == picture.Width() && marks.Height() == picture.Height()) return marks;
  padded = MarksOfSize(marks, picture.Width(), picture.Height());
  return padded;
}

void SetStatusText(TMainForm& main, const QString& text) {
  if (main.StatusPanels[0]) main.StatusPanels[0]->setText(text);
}

QString RenderedText(qint64 ms) {
  return QStringLiteral("Rendered in ") + QString::number(ms) + QStringLiteral(" ms");
}

}  // namespace

std::size_t TMainForm::KeptFastMemory() const {
  return fastMemory_ ? fastMemory_->Bytes() : 0;
}

void TMainForm::ProcessExecute() {
  TMDIChild* doc = ActiveChild();
  if (!doc) return;
  const bool fast = frmOptions ? frmOptions->FastMethod() : settings::Method.Default == 0;
  TBitmap32 padded;
  const TBitmap32& source = doc->Picture();
  const TBitmap32& marks = MarksOfPictureSize(doc->Marks(), source, padded);
  // The result is the same photo in colour: it keeps what the photo says about itself.
  const TMetadata metadata = doc->Metadata;

  if (fast) {
    // The options are read (and a bad text refused) before anything starts.
    const TFastParams params = OptFastParams();
    // The fast run uses the job record for its cancel flag alone (no bar position: the bar
    // shows that something runs). The worker reads the document's own pictures: input to
    // every window is held back until the run ends, first by the wait and then by the
    // modal dialog.
    TColorize job;
    TBitmap32 result;
    if (!fastMemory_) fastMemory_ = std::make_unique<TFastMemory>();
    qint64 elapsed = 0;
    bool finished = false;
    try {
      finished = RunColorizeJob(
          job, frmProgress,
          [&](TColorize& j) {
            const qint64 start = Ticks();
            result = ColorizeFast(source, marks, params, &j.Cancelled, fastMemory_.get());
            elapsed = Ticks() - start;
          },
          FastProgressDelayMs);
    } catch (const EColorizationCancelled&) {
      return;
    }
    if (!finished) return;
    SetStatusText(*this, RenderedText(elapsed));
    TMDIChild* child =
        NewDocumentWindow(QStringLiteral("Result") + QString::number(NextDocumentNumber()));
    child->LoadPicture(&result, nullptr);
    child->Metadata = metadata;
    child->SetModified(true);
    return;
  }

  TColorize job;
  if (frmOptions) job.BlockSize = frmOptions->BlockSize();
  // The job works on copies: nothing the user does meanwhile can reach them.
  const TBitmap32 sourceCopy(source);
  const TBitmap32 marksCopy(marks);
  job.Source = &sourceCopy;
  job.Marks = &marksCopy;
  const qint64 start = Ticks();
  bool finished = false;
  try {
    finished = RunColorizeJob(job, frmProgress);
  } catch (const std::bad_alloc&) {
    QMessageBox::critical(this, QApplication::applicationName(),
                          QStringLiteral("Not enough memory to colorize this picture with the "
                                         "slow method"));
    return;
  } catch (const std::exception& ex) {
    // A failed run has no result to show, not even an empty one.
    QMessageBox::critical(this, QApplication::applicationName(), QString::fromUtf8(ex.what()));
    return;
  }
  if (!finished) return;
  if (!job.Result || job.Result->Empty()) {
    QMessageBox::critical(this, QApplication::applicationName(),
                          QStringLiteral("The colorization produced no picture"));
    return;
  }
  TMDIChild* child =
      NewDocumentWindow(QStringLiteral("Result") + QString::number(NextDocumentNumber()));
  child->LoadPicture(job.Result.get(), nullptr);
  child->Metadata = metadata;
  child->SetModified(true);
  SetStatusText(*this, RenderedText(Ticks() - start));
}
