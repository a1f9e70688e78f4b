// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "formats/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void TInStream::ReadExact(void* buffer, std::size_t n, const char* what) {
  if (ReadSome(buffer, n) != n)
    throw EFormatError(std::string("the file is truncated (") + what + " cut short)");
}

std::size_t TMemoryInStream::ReadSome(void* buffer, std::size_t n) noexcept {
  // Compared with what is left rather than as pos_ + n, which could overflow for a huge n.
  const std::size_t k = n < size_ - pos_ ? n : size_ - pos_;
  if (k) std::memcpy(buffer, data_ + pos_, k);
  pos_ += k;
  return k;
}

void TMemoryInStream::Skip(std::uint64_t n) {
  pos_ = n < size_ - pos_ ? pos_ + std::size_t(n) : size_;
}

TFileInStream::TFileInStream(const std::string& path) {
  // Opening a FIFO for reading blocks until a writer comes, so the file is opened without
  // blocking and its type checked before anything is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFileError("Cannot read " + path + ": " + std::strerror(errno));
  struct stat st {};
  // The constructor closes fd itself on failure, because the destructor doesn't run for an object
  // whose constructor throws.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw EFileError("Cannot read " + path + ": not a regular file");
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file_ = fdopen(fd, "rb");
  if (!file_) {
    // Saved first, since close may change errno.
    const int e = errno;
    close(fd);
    throw EFileError("Cannot read " + path + ": " + std::strerror(e));
  }
  // size_ may drop later when a read falls short; fullSize_ keeps the length found at opening for
  // Rewind.
  size_ = fullSize_ = std::uint64_t(st.st_size);
  // setvbuf has to come before the first operation on the stream.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

TFileInStream::~TFileInStream() {
  if (file_) std::fclose(file_);
}

std::size_t TFileInStream::ReadSome(void* buffer, std::size_t n) noexcept {
  if (n > size_ - pos_) n = std::size_t(size_ - pos_);
  const std::size_t k = n ? std::fread(buffer, 1, n, file_) : 0;
  pos_ += k;
  // A file that shrinks under us (or fails to read) ends here.
  if (k < n) size_ = pos_;
  return k;
}

void TFileInStream::Skip(std::uint64_t n) {
  if (n > size_ - pos_) n = size_ - pos_;
  if (n == 0) return;
  // Seeks to an absolute position, and pos_ moves only after success.
  if (fseeko(file_, off_t(pos_ + n), SEEK_SET) != 0)
    throw EFormatError(std::string("cannot seek in the file: ") + std::strerror(errno));
  pos_ += n;
}

void TFileInStream::Rewind() {
  if (fseeko(file_, 0, SEEK_SET) != 0)
    throw EFormatError(std::string("cannot seek in the file: ") + std::strerror(errno));
  pos_ = 0;
  // Undoes the shortening by a failed read, so a second pass tries the full length again.
  size_ = fullSize_;
}

void TMemoryOutStream::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // data must not point into Bytes itself, as the insertion may move its storage.
  Bytes.insert(Bytes.end(), p, p + n);
}

std::string ReadErrorMessage(const std::string& path, const std::string& reason) {
  std::string r = reason;
  // "Picture too large" reads better mid-sentence in lower case; keep acronyms ("PNG").
  if (r.size() > 1 && r[0] >= 'A' && r[0] <= 'Z' && r[1] >= 'a' && r[1] <= 'z')
    r[0] = char(r[0] - 'A' + 'a');
  return "Cannot read " + path + ": " + r;
}
