// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Recovery copies of modified documents, so that a crash, a killed session or a power cut
// loses no strokes. Each running editor keeps its copies in a folder of its own under the
// recovery root, "session-XXXXXX", locked (flock) for as long as the process lives: the
// kernel drops the lock when the process dies, however it dies, so a folder whose lock can
// be taken was left by a run that is over, and one whose lock is held belongs to another
// editor still running and is left alone.
//
// One entry per document: "<id>.entry" (the manifest: the document's names, whether the
// picture is in the entry), "<id>.marks" and, for a document without a file of its own,
// "<id>.picture". The two payloads are the project file's picture records (as in a .tnv),
// deflated, behind a small header with their length and CRC. A whole project per copy
// would write the picture again with every stroke; the records let the marks go alone.
// Every file goes through the safe writer, the manifest last, so a copy cut short by a
// crash leaves the previous one whole.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/Metadata.h"
#include "platform/SafeFile.h"
#include "platform/gr32/GR32.h"

// What a recovery entry holds of one document.
struct TRecoveryDoc {
  // The document's name as its window shows it, and its file name: the original file when
  // it has one (Save then goes there), else its untitled name ("Result3").
  std::string DocName;
  std::string FileName;
  // The picture is kept in the entry (the document has no file to read it from again).
  bool PictureEmbedded = false;
  // The marks are in no project yet (a picture file's document stays modified when saved).
  bool MarksUnsaved = true;
  TBitmap32 Marks;
  // Embedded: the copy to write, or empty when the entry's picture of PictureVersion is on
  // disk already. The reader fills it, from the entry or from FileName.
  TBitmap32 Picture;
  // Which state of the document's picture that is (it changes rarely; marks often).
  std::uint64_t PictureVersion = 0;
  // Read with the picture from FileName when that is a photo (never kept in the entry).
  TMetadata Metadata;
};

// The disk a process's copies may take. A 24 MP photo's marks are 96 MB as pixels and a
// few MB deflated, its picture some tens of MB: 1 GB keeps a long evening of documents while
// never taking a noticeable share of a home folder. A copy that would pass it is skipped
// (the entry keeps its previous copy); so is one that would leave the disk with less than
// kRecoveryDiskReserve free, so that the copies never fill a disk the user needs.
inline constexpr std::uint64_t kRecoveryBudget = std::uint64_t(1) << 30;
inline constexpr std::uint64_t kRecoveryDiskReserve = std::uint64_t(256) << 20;

// The copy was not written because of the bounds above.
class ERecoveryBudget : public EFileError {
 public:
  using EFileError::EFileError;
};

// This process's folder. Nothing is created before the first Write.
class TRecoverySession {
 public:
  // root: the folder holding every run's session folders (made when missing).
  explicit TRecoverySession(std::string root, std::uint64_t budget = kRecoveryBudget);
  // Removes the folder and its lock: the run ended normally.
  ~TRecoverySession();
  TRecoverySession(const TRecoverySession&) = delete;
  TRecoverySession& operator=(const TRecoverySession&) = delete;

  // Writes entry id: the marks, the embedded picture when given (else the entry must hold
  // that PictureVersion already), then the manifest. Throws EFileError, ERecoveryBudget.
  void Write(int id, const TRecoveryDoc& doc);
  // Whether entry id holds that version of its embedded picture.
  bool HoldsPicture(int id, std::uint64_t version) const;
  // Removes entry id (manifest first); nothing when there is none.
  void Remove(int id) noexcept;
  // The session folder ("" before the first Write).
  const std::string& Folder() const { return folder_; }
  // The bytes the entries take.
  std::uint64_t BytesUsed() const;

 private:
  void Open();
  std::string root_;
  std::uint64_t budget_;
  std::string folder_;
  int lockFd_ = -1;
  // The payload sizes of each entry, for the budget, and the versions of the pictures held.
  std::map<int, std::map<std::string, std::uint64_t>> sizes_;
  std::map<int, std::uint64_t> pictures_;
};

// Writes a session's copies on a thread of its own: deflating and writing a large picture
// never holds up the user-interface thread. A document's copy submitted while an older one
// still waits replaces it, so at most one waits per document.
class TRecoveryWriter {
 public:
  explicit TRecoveryWriter(std::string root, std::uint64_t budget = kRecoveryBudget);
  // Ends the thread after the job under way, then removes the session folder.
  ~TRecoveryWriter();
  TRecoveryWriter(const TRecoveryWriter&) = delete;
  TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

  void Submit(int id, std::shared_ptr<const TRecoveryDoc> doc);
  // Whether entry id holds that version of its embedded picture: a copy need not carry it.
  bool HoldsPicture(int id, std::uint64_t version) const;
  void Remove(int id);
  // Waits until every submitted job is done (tests, and the end of a restore).
  void WaitIdle();
  // The message of the last write that failed ("" when none did), and the count of writes
  // done; both for the status line and tests.
  std::string LastError() const;
  int WritesDone() const { return writes_.load(); }
  // The session folder once the first copy is written.
  std::string Folder() const;

 private:
  struct TJob {
    int Id;
    std::shared_ptr<const TRecoveryDoc> Doc;  // null: remove
  };
  void Run();
  TRecoverySession session_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<TJob> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::string lastError_;
  // What the other threads may ask of the session, updated after each job.
  std::map<int, std::uint64_t> held_;
  std::string folder_;
  std::atomic<int> writes_{0};
  std::thread thread_;
};

// A session folder left by a run that is over, claimed (its lock held) until released.
class TLeftoverSet {
 public:
  TLeftoverSet(std::string folder, int lockFd);
  // Releases the lock; the folder stays unless Discard was called.
  ~TLeftoverSet();
  TLeftoverSet(const TLeftoverSet&) = delete;
  TLeftoverSet& operator=(const TLeftoverSet&) = delete;

  const std::string& Folder() const { return folder_; }
  // The manifests' paths, in the order of their ids.
  std::vector<std::string> Entries() const;
  // Removes the folder with everything in it.
  void Discard() noexcept;

 private:
  std::string folder_;
  int lockFd_;
};

// The sets under root whose process is over, each claimed; folders of running processes
// are passed over. An empty or unreadable root gives none.
std::vector<std::unique_ptr<TLeftoverSet>> ClaimLeftoverSets(const std::string& root);

// The entry is whole, but the document's file cannot give its picture now (moved, on a
// drive not mounted, replaced by another picture): the entry is worth keeping.
class ERecoverySourceError : public EFileError {
 public:
  using EFileError::EFileError;
};

// Reads one entry by its manifest's path: the marks and, embedded or from the document's
// file, the picture. Throws EFileError naming the file and what is wrong with it, an
// ERecoverySourceError when that is the document's file, or a picture of a size other
// than the marks'.
TRecoveryDoc ReadRecoveryEntry(const std::string& manifestPath);
// Only the manifest (names and flags), for the offer's list; throws EFileError.
TRecoveryDoc ReadRecoveryManifest(const std::string& manifestPath);
// Removes one entry of a claimed set by its manifest's path (manifest first).
void RemoveRecoveryEntry(const std::string& manifestPath) noexcept;

// The payload format, exposed for tests: a picture record deflated behind its header.
void WriteRecoveryRecord(TOutStream& out, const TBitmap32& picture);
TBitmap32 ReadRecoveryRecord(const std::string& path);
