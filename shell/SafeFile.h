// Writing a file so that an existing one is replaced only by a complete new one: the
// bytes go to a temporary file in the same folder, which is renamed over the target
// once it is flushed, synced and closed without error.
#pragma once

#include <cstdio>
#include <string>

#include "shell/FileIO.h"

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
  // Flushes, syncs and closes the temporary file and renames it over the target.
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
};
