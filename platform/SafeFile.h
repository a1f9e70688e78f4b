// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Writing a file so that an existing one is replaced only by a complete new one: the
// bytes go to a temporary file in the same folder, which is renamed over the target
// once it is flushed, synced and closed without error. The temporary name is the target's,
// shortened when needed to stay within the folder's name limit, with ".tmp-" and a unique tail.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

// A file that cannot be read or written; the message names the file and the problem.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sequential output; Write throws EFileError when the bytes cannot be written.
class TOutStream {
 public:
  virtual ~TOutStream() = default;
  virtual void Write(const void* data, std::size_t n) = 0;
};

class TSafeFileWriter : public TOutStream {
 public:
  // Creates the temporary file; throws EFileError "Cannot write <path>: ...". A path that is
  // a symbolic link (also one whose target does not exist yet) writes the link's target.
  explicit TSafeFileWriter(const std::string& path);
  // Without a successful Commit the temporary file is removed and the target stays.
  ~TSafeFileWriter() override;
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  void Write(const void* data, std::size_t n) override;
  // The open temporary file, for codecs that write through stdio themselves; Commit
  // checks its error state.
  std::FILE* File() { return file_; }
  // Flushes, syncs and closes the temporary file: what can fail about the bytes has failed
  // once this returns, and only the rename is left.
  void Finish();
  // Finishes (when not done yet) and renames the temporary file over the target. From the
  // first Commit on, AbandonWrites leaves this process's writes alone; after AbandonWrites
  // Commit never renames (it waits for the process to be ended).
  void Commit();
  // Throws EFileError "Cannot write <path>: <reason>".
  [[noreturn]] void Fail(const std::string& reason);

  const std::string& Path() const { return path_; }

 private:
  void Discard() noexcept;

  std::string path_;    // as the caller named it (for messages)
  std::string target_;  // the file to replace (symbolic links followed)
  std::string temp_;
  std::FILE* file_ = nullptr;
  // The stream's buffer (stdio would take a 4 KB one, and a picture written row by row
  // would then cost a write call a row); it outlives file_.
  std::unique_ptr<char[]> buffer_;
  int slot_ = -1;  // in the registry of temporary files, or -1
};

// The file a writer of path replaces or creates: the end of its chain of symbolic links, a
// relative link read from the link's folder. Throws EFileError for a loop of links.
std::string WriteTarget(const std::string& path);

// Removes the temporary file of every writer still under way (unlink only). Async-signal-safe.
void RemoveTemporaryFiles() noexcept;

// For a signal handler that is to end the process; async-signal-safe. While no Commit has
// begun to replace a file, removes every temporary file and returns true: ending the process
// now leaves every target as it was, and no later Commit or new writer will make or rename
// anything. Once a Commit has begun, touches nothing and returns false: the process has
// replaced files (or is doing so) and should finish its writes.
bool AbandonWrites() noexcept;
// Ends the replace the last Commit began, for work made of several outputs in turn (a batch
// of files): once no replace is under way, AbandonWrites abandons the writes again. Work that
// never calls it stays past the point of no return from its first Commit on.
void EndReplace() noexcept;
