#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// The file a write to path ends in: a symbolic link is replaced through its target, so
// the link stays a link.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string TempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 rng{std::random_device{}()};
  const auto slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return FolderOf(target) + "." + name + ".tmp-" + std::to_string(getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(rng() % 100000);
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
      gTempSlots[i].state.store(2, std::memory_order_release);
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
    if (slot.state.load(std::memory_order_acquire) == 2) unlink(slot.path);
}

TSafeFileWriter::TSafeFileWriter(const std::string& path) : path_(path) {
  target_ = ResolveTarget(path);
  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("it is a folder");
  // A file we may not write stays as it is, as it would with writing in place.
  if (exists && access(target_.c_str(), W_OK) != 0) Fail(ErrnoText(errno));
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = TempName(target_);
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
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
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
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) Fail(ErrnoText(errno));
  temp_.clear();
  UnregisterTemp(slot_);
}
