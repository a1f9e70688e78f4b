// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/SafeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// The end of path's chain of symbolic links (0 in err), or path and an errno value. Linux
// follows at most 40 links in one lookup; so do we.
std::string ResolveTarget(const std::string& path, int& err) {
  err = 0;
  std::string p = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (links == 40) {
      err = ELOOP;
      return path;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
    if (n <= 0 || std::size_t(n) >= sizeof buf) {
      err = n < 0 ? errno : ENAMETOOLONG;
      return path;
    }
    const std::string link(buf, std::size_t(n));
    p = link[0] == '/' ? link : FolderOf(p) + link;
  }
}

// The longest file name the folder takes, in bytes.
std::size_t NameLimit(const std::string& folder) {
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? std::size_t(limit) : NAME_MAX;
}

// "." + the target's name + ".tmp-<pid>-<counter>-<random>": hidden, recognisably the
// target's, unique in this process and unlikely to meet another's. A name too long for the
// folder keeps only its beginning, cut between UTF-8 characters.
std::string TempName(const std::string& target, std::size_t limit) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng{std::random_device{}()};
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(folder.size());
  const std::string tail = ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
                           "-" + std::to_string(rng() % 100000);
  std::size_t keep = name.size();
  if (1 + keep + tail.size() > limit) {
    keep = limit > 1 + tail.size() ? limit - 1 - tail.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return folder + "." + name.substr(0, keep) + tail;
}

// Signals blocked on this thread for the object's life: a handler cannot run between the
// making of a temporary file and its entry in the registry.
class TSignalsBlocked {
 public:
  TSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~TSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TSignalsBlocked(const TSignalsBlocked&) = delete;
  TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Whether this process's writes may still be abandoned (0), have been (kAbandoned: the
// process is being ended), or how many replaces are under way (a positive count). A command
// that never calls EndReplace stays replacing from its first Commit on; a batch of files
// ends each file's replace, and between files a signal may abandon the writes again.
constexpr int kAbandoned = -1;
std::atomic<int> gWrites{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The signal handler that abandoned the writes ends the process, perhaps on another thread.
[[noreturn]] void WaitToBeEnded() {
  for (;;) pause();
}

// The temporary files being written, in a fixed table that a signal handler can walk: a slot
// is free (0), being filled or emptied (1), or holds a path (2). A writer beyond the table's
// size still works; only its clean-up on a signal is lost.
struct TTempSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
constexpr int kTempSlots = 64;
TTempSlot gTempSlots[kTempSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    int expected = 0;
    if (gTempSlots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      std::memcpy(gTempSlots[i].path, path.c_str(), path.size() + 1);
      // Sequentially consistent with the check of gWrites that follows it: a handler that
      // abandons the writes meanwhile sees this slot, or the writer sees the abandon.
      gTempSlots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void UnregisterTemp(int& slot) {
  if (slot < 0) return;
  gTempSlots[slot].state.store(0, std::memory_order_release);
  slot = -1;
}

}  // namespace

void RemoveTemporaryFiles() noexcept {
  for (auto& slot : gTempSlots)
    if (slot.state.load() == 2) unlink(slot.path);
}

bool AbandonWrites() noexcept {
  int state = 0;
  if (!gWrites.compare_exchange_strong(state, kAbandoned) && state > 0) return false;
  RemoveTemporaryFiles();
  return true;
}

void EndReplace() noexcept {
  int state = gWrites.load();
  while (state > 0 && !gWrites.compare_exchange_weak(state, state - 1)) {
  }
}

std::string WriteTarget(const std::string& path) {
  int err = 0;
  std::string target = ResolveTarget(path, err);
  if (err) throw EFileError("Cannot write " + path + ": " + ErrnoText(err));
  return target;
}

TSafeFileWriter::TSafeFileWriter(const std::string& path) : path_(path) {
  int err = 0;
  target_ = ResolveTarget(path, err);
  if (err) Fail(ErrnoText(err));
  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("it is a folder");
  // A pipe or a device would be replaced by a file: as root, a link to /dev/null would end
  // /dev/null for the whole machine.
  if (exists && !S_ISREG(st.st_mode)) Fail("not a regular file");
  // A file we may not write stays as it is, as it would with writing in place.
  if (exists && access(target_.c_str(), W_OK) != 0) Fail(ErrnoText(errno));
  const std::size_t limit = NameLimit(FolderOf(target_));
  if (target_.size() - FolderOf(target_).size() > limit) Fail(ErrnoText(ENAMETOOLONG));
  int fd = -1;
  {
    const TSignalsBlocked blocked;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp_ = TempName(target_, limit);
      fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) {
        const int err = errno;
        temp_.clear();
        Fail(ErrnoText(err));
      }
    }
    if (fd < 0) {
      temp_.clear();
      Fail("cannot create a temporary file beside it");
    }
    slot_ = RegisterTemp(temp_);
  }
  // A handler on another thread may have abandoned the writes before the file was registered.
  if (gWrites.load() == kAbandoned) {
    unlink(temp_.c_str());
    WaitToBeEnded();
  }
  // A replaced file keeps its permissions and, where allowed, its owner.
  if (exists) {
    (void)fchmod(fd, st.st_mode & 07777);
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the superuser may give a file away; the new file is then ours.
    }
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int err = errno;
    close(fd);
    Fail(ErrnoText(err));
  }
  constexpr std::size_t kBuffer = std::size_t(1) << 20;
  buffer_.reset(new (std::nothrow) char[kBuffer]);  // without it stdio's own buffer serves
  if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
}

TSafeFileWriter::~TSafeFileWriter() {
  Discard();
}

void TSafeFileWriter::Discard() noexcept {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  UnregisterTemp(slot_);  // after the unlink: a signal in between unlinks it once more
}

void TSafeFileWriter::Fail(const std::string& reason) {
  Discard();
  throw EFileError("Cannot write " + path_ + ": " + reason);
}

void TSafeFileWriter::Write(const void* data, std::size_t n) {
  if (!file_) Fail("the file is not open");
  if (n && std::fwrite(data, 1, n, file_) != n) Fail(ErrnoText(errno));
}

void TSafeFileWriter::Finish() {
  if (!file_) Fail("the file is not open");
  if (std::ferror(file_)) Fail("a write failed");
  if (std::fflush(file_) != 0) Fail(ErrnoText(errno));
  if (fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) Fail(ErrnoText(errno));
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Fail(ErrnoText(errno));
}

void TSafeFileWriter::Commit() {
  if (file_) Finish();
  if (temp_.empty()) Fail("the file is not open");
  // The point of no return: from here a signal handler leaves the writes alone, so that a
  // signal after the rename cannot report a failure for a file already replaced.
  for (int state = gWrites.load();;) {
    if (state == kAbandoned) WaitToBeEnded();
    if (gWrites.compare_exchange_weak(state, state + 1)) break;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    EndReplace();  // nothing was replaced
    Fail(ErrnoText(err));
  }
  temp_.clear();
  UnregisterTemp(slot_);
}
