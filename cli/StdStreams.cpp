// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "cli/StdStreams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "formats/FileFormats.h"
#include "formats/ImportMarks.h"
#include "platform/SafeFile.h"
#include "platform/gr32/GR32.h"

// Lets "-" stand for a command's input or output. InputOf copies standard input into an unnamed
// file and hands out the path of its descriptor with the type its first bytes show, while a named
// file passes through as it is. The readers at the end open either kind by path, and Reading
// rewords their errors so that the user sees "standard input" and not that path. The path works
// only while the descriptor is open, so nothing here closes it.
const char* const kStandardInputName = "standard input";
const char* const kStandardOutputName = "standard output";
// Eight bytes a pixel is four for each of a project's two pictures, and 64 << 20 adds 64 MiB. Both
// parts are widened first, so the sum is taken in 64 bits.
const std::uint64_t kMaxStandardInput =
    8 * std::uint64_t(MaxBitmapPixels) + (std::uint64_t(64) << 20);

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw EFileError("Cannot read " + std::string(kStandardInputName) + ": " + reason);
}

// An unnamed file on disk in the temporary folder (nothing is left behind however the tool
// ends), else one in memory.
int UnnamedFile() {
  const char* tmp = std::getenv("TMPDIR");
  // With TMPDIR unset or empty both entries are /tmp; with a folder that refuses unnamed files,
  // /tmp is still tried before memory.
  for (const char* folder : {tmp && *tmp ? tmp : "/tmp", "/tmp"}) {
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  const int fd = memfd_create("tintavo-stdin", MFD_CLOEXEC);
  if (fd < 0) Fail(std::string("cannot keep it in a file: ") + std::strerror(errno));
  return fd;
}

// The path of the copy of standard input; made on the first call.
std::string SpoolStandardInput() {
  // A static made by the first call that succeeds: a second "-" gets the same copy instead of a
  // stream already drained. When the lambda throws, path stays unset and the error goes to the
  // caller.
  static const std::string path = [] {
    // A picture is never typed in: waiting for one would only look like a hang.
    if (isatty(STDIN_FILENO) == 1) Fail("it is a terminal, not a file or a pipe");
    const int fd = UnnamedFile();  // open for the life of the process
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(std::strerror(errno));
      }
      total += std::uint64_t(n);
      // Checked before the block is written, so the copy itself never grows past the limit.
      if (total > kMaxStandardInput)
        Fail("it holds more than " + std::to_string(kMaxStandardInput) + " bytes");
      // write may take less than it was given: of 65536 bytes it may take 40000, and the next turn
      // then offers the other 25536.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(fd, buffer.data() + done, std::size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) Fail(std::string("cannot keep it in a file: ") + std::strerror(errno));
        done += w;
      }
    }
    // Opening this path gives a new descriptor with its own offset at 0, so a reader starts at the
    // first byte although fd itself stands at the end of the copy.
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

}  // namespace

TInput InputOf(const std::string& arg) {
  if (arg != "-") return {arg, arg, nullptr};
  TInput in{SpoolStandardInput(), kStandardInputName, nullptr};
  const int fd = open(in.Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(std::strerror(errno));
  std::uint8_t head[8] = {};
  // The count read goes along with the bytes: for a 5-byte input 5 is passed, so the zeros filling
  // the rest of head are not taken for content.
  const ssize_t n = pread(fd, head, sizeof head, 0);
  close(fd);
  if (n == 0) Fail("it is empty");
  in.Type = FileTypeOfContent(head, n > 0 ? std::size_t(n) : 0);
  return in;
}

std::string NamedAs(const TInput& in, std::string message) {
  if (!in.Standard()) return message;
  for (std::size_t at = message.find(in.Path); at != std::string::npos;
       at = message.find(in.Path, at)) {
    // The path ends in a number, so /proc/self/fd/3 is also found at the start of
    // /proc/self/fd/31; a digit after the match means a different file, left as it is.
    const std::size_t end = at + in.Path.size();
    if (end < message.size() && message[end] >= '0' && message[end] <= '9') {
      at = end;  // another descriptor's path
      continue;
    }
    message.replace(at, in.Path.size(), in.Name);
    at += in.Name.size();
  }
  return message;
}

void WriteStandardOutput(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as EIO instead of looping for ever.
    if (w <= 0)
      throw EFileError("Cannot write " + std::string(kStandardOutputName) + ": " +
                       std::strerror(w < 0 ? errno : EIO));
    done += std::size_t(w);
  }
}

namespace {

// Runs read and returns what it returns, nothing for ReadProjectInput. Exceptions of other types,
// such as std::bad_alloc, pass through unchanged.
template <class F>
auto Reading(const TInput& in, F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const EImportError& e) {
    throw EImportError(in.Name + ": " + NamedAs(in, e.what()));
  } catch (const EFileError& e) {
    throw EFileError(NamedAs(in, e.what()));
  }
}

// Called inside Reading: the EFileError thrown here already says "standard input" and holds no
// path, so it comes out unaltered.
[[noreturn]] void NoPicture(const TInput& in) {
  Fail("its first bytes are not those of a BMP, JPEG or PNG picture" +
       std::string(in.Type ? " (they are a project's)" : ""));
}

}  // namespace

bool IsProjectInput(const TInput& in) {
  return in.Standard() ? in.Type && in.Type->Project : IsProjectFile(in.Path);
}

TBitmap32 ReadPictureInput(const TInput& in, bool projects, TMetadata* metadata) {
  return Reading(in, [&] {
    if (!in.Standard()) return ReadPictureFile(in.Path, metadata);
    // Only standard input is refused here; a named file has already gone to ReadPictureFile,
    // whatever projects says.
    if (!in.Type || (in.Type->Project && !projects)) NoPicture(in);
    return ReadPictureFile(in.Path, *in.Type, metadata);
  });
}

TBitmap32 ReadMarksInput(const TInput& in) {
  return Reading(in, [&] {
    if (!in.Standard()) return ReadImportedMarks(in.Path);
    // A project's type is let through to ReadImportedMarks; only unknown content is refused.
    if (!in.Type) NoPicture(in);
    return ReadImportedMarks(in.Path, *in.Type);
  });
}

void ReadProjectInput(const TInput& in, TBitmap32& picture, TBitmap32& marks) {
  Reading(in, [&] { ReadProjectFile(in.Path, picture, marks); });
}
