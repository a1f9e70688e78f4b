// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Byte streams the file formats read from and write to: memory or a file, with the
// checks every reader needs (exact reads, remaining length) in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/FileFormats.h"
#include "platform/SafeFile.h"

// A decoding problem without the file name; the path-level operations turn it into an
// EFileError "Cannot read <path>: <reason>".
class EFormatError : public EFileError {
 public:
  using EFileError::EFileError;
};

// Sequential input with a known end.
class TInStream {
 public:
  virtual ~TInStream() = default;
  // Reads up to n bytes; fewer only at the end of the data or on a read error. Never
  // throws, so the C codecs can call it from their callbacks.
  virtual std::size_t ReadSome(void* buffer, std::size_t n) noexcept = 0;
  // The bytes left before the end of the data.
  virtual std::uint64_t Remaining() const noexcept = 0;
  // Moves forward by n bytes; the caller keeps n <= Remaining().
  virtual void Skip(std::uint64_t n) = 0;
  // Back to the first byte, for readers that look over a file before decoding it.
  virtual void Rewind() = 0;

  // Exactly n bytes, else EFormatError saying that `what` is cut short.
  void ReadExact(void* buffer, std::size_t n, const char* what);
};

class TMemoryInStream : public TInStream {
 public:
  TMemoryInStream(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::size_t ReadSome(void* buffer, std::size_t n) noexcept override;
  std::uint64_t Remaining() const noexcept override { return size_ - pos_; }
  void Skip(std::uint64_t n) override;
  void Rewind() override { pos_ = 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A regular file opened for reading; closed by the destructor. Throws EFileError naming
// the path when the file cannot be opened or is not a regular file (checked before any
// read, so a FIFO or a device never blocks the caller).
class TFileInStream : public TInStream {
 public:
  explicit TFileInStream(const std::string& path);
  ~TFileInStream() override;
  TFileInStream(const TFileInStream&) = delete;
  TFileInStream& operator=(const TFileInStream&) = delete;

  std::size_t ReadSome(void* buffer, std::size_t n) noexcept override;
  std::uint64_t Remaining() const noexcept override { return size_ - pos_; }
  void Skip(std::uint64_t n) override;
  void Rewind() override;

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t fullSize_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;
};

class TMemoryOutStream : public TOutStream {
 public:
  void Write(const void* data, std::size_t n) override;
  std::vector<std::uint8_t> Bytes;
};

// Little-endian fields of the file headers.
inline std::uint16_t GetU16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::int32_t GetI32(const std::uint8_t* p) {
  return std::int32_t(GetU32(p));
}
inline void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The message of a reading error about path: "Cannot read <path>: <reason>".
std::string ReadErrorMessage(const std::string& path, const std::string& reason);

// Runs a reader and turns its format, size and memory errors into EFileError with
// ReadErrorMessage. EFileErrors that already name the file pass unchanged.
template <class F>
auto WithReadErrors(const std::string& path, F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const EFormatError& e) {
    throw EFileError(ReadErrorMessage(path, e.what()));
  } catch (const EBitmapError& e) {
    throw EFileError(ReadErrorMessage(path, e.what()));
  } catch (const std::bad_alloc&) {
    throw EFileError(ReadErrorMessage(path, "not enough memory for the picture"));
  } catch (const std::length_error&) {
    throw EFileError(ReadErrorMessage(path, "not enough memory for the picture"));
  }
}
