// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Recovery copies of the modified documents (the files: shell/Recovery): a copy of a
// document's marks is taken on this thread a few seconds after its last change, or after a
// couple of minutes of changes without a pause, and written by the recovery writer's thread;
// a document saved, or closed, loses its copy; a normal end removes them all. At start-up
// the copies a run that is over left are offered back.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "document/CHILDWIN.h"
#include "formats/FileFormats.h"
#include "platform/ConfigPaths.h"
#include "shell/MAIN.h"
#include "shell/Recovery.h"

namespace {

// The most documents one start restores, and names its offer lists: more were never open at
// once, and a hostile folder of many entries must not open thousands of windows. The entries
// past it stay for the next start.
constexpr std::size_t kMaxRestored = 100;
constexpr int kMaxListed = 20;

// A document's file, when it has one the picture can be read from again: its untitled name
// ("Result3") has no type; a file gone meanwhile is no source either.
QString PictureSource(const TMDIChild& c) {
  const QFileInfo info(c.FileName);
  if (!FileTypeOf(c.FileName.toStdString()) || !info.isAbsolute() || !info.isFile()) return {};
  return info.absoluteFilePath();
}

}  // namespace

class TRecoveryKeeper : public QObject {
 public:
  explicit TRecoveryKeeper(TMainForm& main) : main_(main), writer_(RecoveryFolder().toStdString()) {
    quiet_.setSingleShot(true);
    period_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] { WriteNow(); });
    connect(&period_, &QTimer::timeout, this, [this] { WriteNow(); });
  }

  void Watch(TMDIChild* c) {
    docs_[c].Id = nextId_++;
    // The caption follows the modified flag and the names: a save shows there.
    connect(c, &QWidget::windowTitleChanged, this, [this, c] { Changed(c, false, false); });
    connect(c, &QObject::destroyed, this, [this](QObject* o) { Forget(o); });
  }

  void Changed(TMDIChild* c, bool marks, bool picture) {
    const auto it = docs_.find(c);
    if (it == docs_.end()) return;
    TState& s = it->second;
    if (marks) ++s.Marks;
    if (picture) ++s.Picture;
    if (!c->Modified) {
      // Saved: the file holds it all now.
      if (s.HasEntry) writer_.Remove(s.Id);
      s.HasEntry = false;
      return;
    }
    if (!s.HasEntry || s.Marks != s.MarksWritten || c->FileName != s.FileNameWritten) Schedule();
  }

  void Schedule() {
    quiet_.start(main_.RecoveryQuietMs);
    if (!period_.isActive()) period_.start(main_.RecoveryPeriodMs);
  }

  void WriteNow() {
    quiet_.stop();
    period_.stop();
    for (TMDIChild* c : main_.Children()) {
      const auto it = docs_.find(c);
      if (it == docs_.end() || !c->Modified || !c->MarksLayer) continue;
      TState& s = it->second;
      if (s.HasEntry && s.Marks == s.MarksWritten && c->FileName == s.FileNameWritten) continue;
      // Not in the middle of a stroke: its copy comes at the next pause.
      if (c->LeftDown || c->RightDown) {
        Schedule();
        continue;
      }
      auto doc = std::make_shared<TRecoveryDoc>();
      const QString source = PictureSource(*c);
      doc->DocName = c->DocName.toStdString();
      doc->FileName = source.isEmpty() ? c->FileName.toStdString() : source.toStdString();
      doc->PictureEmbedded = source.isEmpty();
      doc->MarksUnsaved = c->MarksUnsaved;
      // The one copy made here; deflating and writing are the writer thread's.
      doc->Marks = c->Marks();
      doc->PictureVersion = s.Picture;
      if (doc->PictureEmbedded && !writer_.HoldsPicture(s.Id, s.Picture))
        doc->Picture = c->Picture();
      writer_.Submit(s.Id, std::move(doc));
      s.HasEntry = true;
      s.MarksWritten = s.Marks;
      s.FileNameWritten = c->FileName;
    }
  }

  void Forget(QObject* o) {
    const auto it = docs_.find(o);
    if (it == docs_.end()) return;
    if (it->second.HasEntry) writer_.Remove(it->second.Id);
    docs_.erase(it);
  }

  TRecoveryWriter& Writer() { return writer_; }

 private:
  struct TState {
    int Id = 0;
    // Counters of changes, and the state the last copy was taken of.
    std::uint64_t Marks = 1, MarksWritten = 0, Picture = 1;
    QString FileNameWritten;
    bool HasEntry = false;
  };
  TMainForm& main_;
  TRecoveryWriter writer_;
  QTimer quiet_, period_;
  std::map<const QObject*, TState> docs_;
  int nextId_ = 1;
};

void TMainForm::TRecoveryKeeperEnd::operator()(TRecoveryKeeper* keeper) const {
  delete keeper;
}

void TMainForm::WatchForRecovery(TMDIChild* child) {
  if (!recovery_) recovery_.reset(new TRecoveryKeeper(*this));
  recovery_->Watch(child);
}

void TMainForm::RecoveryDocumentChanged(TMDIChild& doc, bool picture) {
  if (recovery_) recovery_->Changed(&doc, !picture, picture);
}

void TMainForm::EndRecovery() {
  recovery_.reset();
}

QString TMainForm::WriteRecoveryCopiesNow() {
  if (!recovery_) return {};
  recovery_->WriteNow();
  recovery_->Writer().WaitIdle();
  return QString::fromStdString(recovery_->Writer().Folder());
}

void TMainForm::OfferRecovery() {
  auto sets = ClaimLeftoverSets(RecoveryFolder().toStdString());
  std::vector<std::string> entries;
  QStringList names;
  for (auto& set : sets) {
    const auto found = set->Entries();
    // A run that ended with nothing modified, or died before its first copy.
    if (found.empty()) set->Discard();
    for (const std::string& e : found) {
      if (entries.size() == kMaxRestored) break;
      entries.push_back(e);
      if (names.size() == kMaxListed) names << QStringLiteral("…");
      if (names.size() > kMaxListed) continue;
      try {
        names << QString::fromStdString(ReadRecoveryManifest(e).DocName);
      } catch (const std::exception&) {
        names << QString::fromStdString(e);
      }
    }
  }
  if (entries.empty()) return;

  QMessageBox box(
      QMessageBox::Question, QApplication::applicationName(),
      tr("Прошлый сеанс работы программы прервался, и изменения этих документов не были "
         "сохранены:") +
          QStringLiteral("\n\n") + names.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
          tr("Восстановить их?"),
      QMessageBox::NoButton, this);
  QPushButton* restore = box.addButton(tr("Восстановить все"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(tr("Удалить их"), QMessageBox::DestructiveRole);
  box.setDefaultButton(restore);
  // No Escape button: one of the two is chosen; a box closed otherwise (the program ending
  // meanwhile) keeps the copies for the next start.
  box.exec();
  if (box.clickedButton() == discard) {
    for (auto& set : sets) set->Discard();
    return;
  }
  if (box.clickedButton() != restore) return;

  QStringList failures;
  // Entries whose document's file cannot give the picture now stay for a later start.
  std::vector<std::string> kept;
  for (const std::string& e : entries) {
    TRecoveryDoc doc;
    try {
      doc = ReadRecoveryEntry(e);
    } catch (const ERecoverySourceError& ex) {
      failures << QString::fromStdString(ex.what());
      kept.push_back(e);
      continue;
    } catch (const std::exception& ex) {
      failures << QString::fromStdString(ex.what());
      continue;
    }
    TMDIChild* child = NewDocumentWindow(QString::fromStdString(doc.FileName));
    child->LoadPicture(&doc.Picture, &doc.Marks);
    child->Metadata = std::move(doc.Metadata);
    child->SetDocName(QString::fromStdString(doc.DocName));
    child->MarksUnsaved = doc.MarksUnsaved;
    child->SetModified(true);
  }
  // The restored documents' own copies are written before the old ones go; entries left
  // over for the next start stay.
  WriteRecoveryCopiesNow();
  for (const std::string& e : entries)
    if (std::find(kept.begin(), kept.end(), e) == kept.end()) RemoveRecoveryEntry(e);
  for (auto& set : sets)
    if (set->Entries().empty()) set->Discard();
  if (!failures.isEmpty())
    QMessageBox::warning(
        this, QApplication::applicationName(),
        tr("Не удалось восстановить:") + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')) +
            (kept.empty()
                 ? QString()
                 : QStringLiteral("\n\n") + tr("Копии документов, чьи файлы сейчас не дают снимка, "
                                               "остаются до следующего запуска.")));
}
