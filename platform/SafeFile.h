// Writing a file so that an existing one is replaced only by a complete new one: the
// bytes go to a temporary file in the same folder, which is renamed over the target
// once it is flushed, synced and closed without error.
#pragma once

#include <cstddef>
#include <cstdio>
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
  // Creates the temporary file; throws EFileError "Cannot write <path>: ...".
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
  // Finishes (when not done yet) and renames the temporary file over the target.
  void Commit();
  // Throws EFileError "Cannot write <path>: <reason>".
  [[noreturn]] void Fail(const std::string& reason);

  const std::string& Path() const { return path_; }

 private:
  void Discard() noexcept;

  std::string path_;    // as the caller named it (for messages)
  std::string target_;  // the file to replace (a symbolic link is followed)
  std::string temp_;
  std::FILE* file_ = nullptr;
  int slot_ = -1;  // in the registry of temporary files, or -1
};

// Removes the temporary file of every writer still under way (unlink only): for a signal
// handler that ends the process, which would otherwise leave them behind. Async-signal-safe.
void RemoveTemporaryFiles() noexcept;
