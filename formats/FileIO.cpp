#include "formats/FileIO.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

void TInStream::ReadExact(void* buffer, std::size_t n, const char* what) {
  if (ReadSome(buffer, n) != n)
    throw EFormatError(std::string("the file is truncated (") + what + " cut short)");
}

std::size_t TMemoryInStream::ReadSome(void* buffer, std::size_t n) noexcept {
  const std::size_t k = n < size_ - pos_ ? n : size_ - pos_;
  if (k) std::memcpy(buffer, data_ + pos_, k);
  pos_ += k;
  return k;
}

void TMemoryInStream::Skip(std::uint64_t n) {
  pos_ = n < size_ - pos_ ? pos_ + std::size_t(n) : size_;
}

TFileInStream::TFileInStream(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw EFileError("Cannot read " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    throw EFileError("Cannot read " + path + ": not a regular file");
  }
  size_ = std::uint64_t(st.st_size);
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
  if (fseeko(file_, off_t(pos_ + n), SEEK_SET) != 0)
    throw EFormatError(std::string("cannot seek in the file: ") + std::strerror(errno));
  pos_ += n;
}

void TMemoryOutStream::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  Bytes.insert(Bytes.end(), p, p + n);
}

std::string ReadErrorMessage(const std::string& path, const std::string& reason) {
  std::string r = reason;
  // "Picture too large" reads better mid-sentence in lower case; keep acronyms ("PNG").
  if (r.size() > 1 && r[0] >= 'A' && r[0] <= 'Z' && r[1] >= 'a' && r[1] <= 'z')
    r[0] = char(r[0] - 'A' + 'a');
  return "Cannot read " + path + ": " + r;
}
