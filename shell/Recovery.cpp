// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "shell/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "formats/BmpFormat.h"
#include "formats/FileFormats.h"
#include "formats/FileIO.h"

namespace {

// Keeps compressed copies of open documents on disk and reads back those left by earlier runs.
// Submit and Remove queue jobs for one thread, which passes them to its TRecoverySession; that
// writes the marks, the picture if embedded, and a text manifest into a folder locked while the
// session lives. The session's destructor deletes the folder, so one found unlocked belongs to a
// run that did not get that far. ClaimLeftoverSets locks such folders, and ReadRecoveryEntry
// rebuilds a document from a manifest and its records. The queue and the mirrored state are
// guarded by one mutex.
constexpr char kSessionPrefix[] = "session-";
constexpr char kLockName[] = "lock";
constexpr char kManifestFirstLine[] = "Tintavo recovery 1";
constexpr std::size_t kRecordHeader = 24;  // "TNVR", version, raw length (8), CRC, reserved
// A manifest holds two names and two flags.
constexpr std::uint64_t kMaxManifest = 64 * 1024;
// Deflate codes at most 1032 bytes from one; anything claiming more is not a deflate stream.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::string ErrnoText() {
  return std::strerror(errno);
}

std::string EntryFile(const std::string& folder, int id, const char* suffix) {
  return folder + "/" + std::to_string(id) + suffix;
}

void MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    // Acts at each slash and at the end of the path: "/a/b" creates "/a" at i = 2 and "/a/b" at i
    // = 4. Starting at 1 skips the root slash.
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    // A folder that already exists is fine; new ones are open to their owner only.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw EFileError("Cannot create " + part + ": " + ErrnoText());
  }
}

// Removes one level of files, the lock file included. A folder inside it cannot be unlinked, so
// rmdir then fails and the rest stays; errors are not reported.
void RemoveFolder(const std::string& folder) noexcept {
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(folder.c_str());
}

// Percent-escapes what would end a manifest line, and the escape itself.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // An escape cut off by the end of the text gives a shorter code, which matches none of the
    // three and is refused.
    const std::string code = s.substr(i + 1, 2);
    if (code == "25")
      out += '%';
    else if (code == "0A")
      out += '\n';
    else if (code == "0D")
      out += '\r';
    else
      throw EFormatError("bad escape in the recovery manifest");
    // Skips the two code characters; the loop's own step skips the percent sign.
    i += 2;
  }
  return out;
}

// Deflates what is written to it behind the record header, counting and summing the raw
// bytes as they pass: the raw record is never held whole.
class TDeflateOut : public TOutStream {
 public:
  // Leaves zeroed room for the header at the front, as the length and the CRC are known only in
  // Finish.
  TDeflateOut() : out_(kRecordHeader) {
    // The fastest level: marks are mostly transparent and deflate to little at any level.
    if (deflateInit(&z_, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
    crc_ = crc32(0L, Z_NULL, 0);
  }
  ~TDeflateOut() override { deflateEnd(&z_); }
  // A copy would share zlib's state and end it twice.
  TDeflateOut(const TDeflateOut&) = delete;
  TDeflateOut& operator=(const TDeflateOut&) = delete;

  void Write(const void* data, std::size_t n) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
      // zlib's lengths are 32 bits wide.
      const uInt piece = uInt(std::min<std::size_t>(n, 1u << 30));
      // The CRC and the length cover the raw bytes, not the deflated ones, so that
      // ReadRecoveryRecord can check the result of inflating.
      crc_ = crc32(crc_, p, piece);
      raw_ += piece;
      z_.next_in = const_cast<Bytef*>(p);
      z_.avail_in = piece;
      Pump(Z_NO_FLUSH);
      p += piece;
      n -= piece;
    }
  }

  // Ends the stream, fills in the header and hands the buffer over, so it may be called only once.
  // The 64-bit length is stored as its low half, then its high half; the last four header bytes
  // stay zero.
  std::vector<std::uint8_t> Finish() {
    Pump(Z_FINISH);
    std::memcpy(out_.data(), "TNVR", 4);
    PutU32(out_.data() + 4, 1);
    PutU32(out_.data() + 8, std::uint32_t(raw_));
    PutU32(out_.data() + 12, std::uint32_t(raw_ >> 32));
    PutU32(out_.data() + 16, std::uint32_t(crc_));
    return std::move(out_);
  }

 private:
  void Pump(int flush) {
    std::uint8_t chunk[1 << 16];
    for (;;) {
      z_.next_out = chunk;
      z_.avail_out = sizeof chunk;
      const int rc = deflate(&z_, flush);
      // Z_BUF_ERROR is not a failure here: it only means there was nothing left to do, as after a
      // chunk that came out exactly full.
      if (rc == Z_STREAM_ERROR) throw EFileError("Cannot compress a recovery copy");
      out_.insert(out_.end(), chunk, chunk + (sizeof chunk - z_.avail_out));
      // While writing, space left in the chunk means zlib took all the input; a full chunk may
      // hide more output, so the loop goes round again. When finishing, only the end of the stream
      // counts.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_out != 0) return;
    }
  }
  z_stream z_{};
  uLong crc_ = 0;
  std::uint64_t raw_ = 0;
  std::vector<std::uint8_t> out_;
};

std::vector<std::uint8_t> DeflatedRecord(const TBitmap32& picture) {
  TDeflateOut out;
  WriteBmpRecord(out, picture);
  return out.Finish();
}

void WriteWhole(const std::string& path, const void* data, std::size_t n) {
  TSafeFileWriter out(path);
  out.Write(data, n);
  out.Commit();
}

// One key per line, each ended by a line feed, including the last: ReadRecoveryManifest uses a
// missing final line feed to detect a cut file.
std::string ManifestText(const TRecoveryDoc& doc) {
  std::string s = std::string(kManifestFirstLine) + "\n";
  s += "DocName=" + Escape(doc.DocName) + "\n";
  s += "FileName=" + Escape(doc.FileName) + "\n";
  s += std::string("Picture=") + (doc.PictureEmbedded ? "embedded" : "file") + "\n";
  s += std::string("MarksUnsaved=") + (doc.MarksUnsaved ? "1" : "0") + "\n";
  return s;
}

std::uint64_t FreeBytes(const std::string& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return UINT64_MAX;  // unknown: the budget decides
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
  return std::uint64_t(st.f_bavail) * st.f_frsize;
}

// The manifest's id, from "<digits>.entry"; -1 for any other name.
int EntryId(const std::string& name) {
  const std::string suffix = ".entry";
  // At most nine digits may precede the suffix, so the largest id, 999999999, still fits an int.
  // The bare suffix is refused too.
  if (name.size() <= suffix.size() || name.size() > suffix.size() + 9) return -1;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
  int id = 0;
  for (std::size_t i = 0; i + suffix.size() < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    id = id * 10 + (name[i] - '0');
  }
  return id;
}

// A lock on folder's lock file without waiting, or -1 when another process holds it (or the
// file cannot be opened). The descriptor is not inherited by programs this one starts.
int TryLock(const std::string& folder, bool create) {
  const std::string path = folder + "/" + kLockName;
  // A symbolic link in place of the lock file is refused. The file is created only when the caller
  // asks for it.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  // The lock belongs to the open descriptor: it survives a rename of the folder and is released
  // when the process ends, however that happens.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// -- Records ---------------------------------------------------------------------------------

void WriteRecoveryRecord(TOutStream& out, const TBitmap32& picture) {
  // The header comes first but depends on the whole stream, so the deflated record is built in
  // memory before any of it is written.
  const std::vector<std::uint8_t> bytes = DeflatedRecord(picture);
  out.Write(bytes.data(), bytes.size());
}

TBitmap32 ReadRecoveryRecord(const std::string& path) {
  TFileInStream in(path);
  return WithReadErrors(path, [&] {
    std::uint8_t h[kRecordHeader];
    in.ReadExact(h, sizeof h, "recovery header");
    if (std::memcmp(h, "TNVR", 4) != 0) throw EFormatError("not a recovery copy");
    if (GetU32(h + 4) != 1) throw EFormatError("unknown recovery copy version");
    // The high half is widened before the shift; a 32-bit value cannot be shifted by 32.
    const std::uint64_t raw = std::uint64_t(GetU32(h + 8)) | std::uint64_t(GetU32(h + 12)) << 32;
    const std::uint32_t crc = GetU32(h + 16);
    const std::uint64_t packed = in.Remaining();
    // The largest record a picture of the program's size limits takes, and what the deflated
    // bytes can code at most: memory grows only with the data that is really there.
    if (raw < BmpRecordSize(0, 0) || raw > BmpRecordSize(1, MaxBitmapPixels) ||
        raw > packed * kMaxDeflateRatio + 64)
      throw EFormatError("the recovery copy's length is impossible");
    std::vector<std::uint8_t> bytes;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    std::uint8_t chunk[1 << 16];
    int rc = Z_OK;
    try {
      while (rc != Z_STREAM_END) {
        // Input is read only when the last piece is used up, as inflate can stop with input left
        // because the output room was full.
        if (z.avail_in == 0) {
          z.avail_in = uInt(in.ReadSome(chunk, sizeof chunk));
          z.next_in = chunk;
          if (z.avail_in == 0) throw EFormatError("the recovery copy is cut short");
        }
        const std::size_t before = bytes.size();
        // One byte more than the stated length is allowed, so an overlong stream shows itself, and
        // inflate still has room to reach its end mark once all bytes are out. For a raw length of
        // 10 the first room is 11. The 1 MiB cap makes memory follow the data rather than the
        // header.
        const std::size_t room = std::size_t(std::min<std::uint64_t>(raw - before + 1, 1 << 20));
        bytes.resize(before + room);
        z.next_out = bytes.data() + before;
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        // Trims the buffer to what inflate really produced, so its size is the running length.
        bytes.resize(before + (room - z.avail_out));
        if (rc != Z_OK && rc != Z_STREAM_END) throw EFormatError("the recovery copy is damaged");
        if (bytes.size() > raw)
          throw EFormatError("the recovery copy is damaged (longer than it says)");
      }
    } catch (...) {
      // zlib's state is not freed by unwinding, so it is released before the error goes on.
      inflateEnd(&z);
      throw;
    }
    // The stream may end inside the last chunk, so both the unused part of the chunk and the rest
    // of the file are looked at.
    const bool trailing = z.avail_in != 0 || in.Remaining() != 0;
    inflateEnd(&z);
    if (trailing) throw EFormatError("the recovery copy is damaged (bytes after its end)");
    if (bytes.size() != raw) throw EFormatError("the recovery copy is cut short");
    uLong sum = crc32(0L, Z_NULL, 0);
    for (std::uint64_t at = 0; at < raw;) {
      // crc32 takes a 32-bit length, so longer data is summed in pieces of up to 1 GiB.
      const uInt piece = uInt(std::min<std::uint64_t>(raw - at, 1u << 30));
      sum = crc32(sum, bytes.data() + at, piece);
      at += piece;
    }
    if (std::uint32_t(sum) != crc) throw EFormatError("the recovery copy is damaged (CRC)");
    TMemoryInStream mem(bytes.data(), bytes.size());
    TBitmap32 picture = ReadBmpRecord(mem);
    // The checks above cover the packing; this one makes sure that the picture record accounts for
    // every raw byte.
    if (mem.Remaining() != 0) throw EFormatError("the recovery copy has bytes after its picture");
    return picture;
  });
}

// -- This process's session -------------------------------------------------------------------

TRecoverySession::TRecoverySession(std::string root, std::uint64_t budget)
    : root_(std::move(root)), budget_(budget) {}

TRecoverySession::~TRecoverySession() {
  if (folder_.empty()) return;
  // The folder goes before the lock does. Released first, another editor could claim the set while
  // its files are being deleted.
  RemoveFolder(folder_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

void TRecoverySession::Open() {
  MakeFolders(root_);
  // Made under another name and renamed once locked: a starting editor that lists the root
  // meanwhile must never find this folder unlocked and take it for a dead run's.
  std::string temp = root_ + "/tmp-XXXXXX";
  if (!::mkdtemp(temp.data()))
    throw EFileError("Cannot create a folder in " + root_ + ": " + ErrnoText());
  const int fd = TryLock(temp, true);
  if (fd < 0) {
    RemoveFolder(temp);
    throw EFileError("Cannot lock " + temp);
  }
  // mkdtemp has replaced the six X's with a unique ending, which is carried over: tmp-aB3xYz
  // becomes session-aB3xYz.
  const std::string folder = root_ + "/" + kSessionPrefix + temp.substr(temp.size() - 6);
  if (::rename(temp.c_str(), folder.c_str()) != 0) {
    // Taken at once, because closing and removing may overwrite errno.
    const std::string why = ErrnoText();
    ::close(fd);
    RemoveFolder(temp);
    throw EFileError("Cannot create " + folder + ": " + why);
  }
  // Set only after everything has worked. After a failure folder_ is still empty, and the next
  // Write tries to open a session again.
  lockFd_ = fd;
  folder_ = folder;
}

std::uint64_t TRecoverySession::BytesUsed() const {
  std::uint64_t sum = 0;
  for (const auto& [id, files] : sizes_)
    for (const auto& [name, size] : files) sum += size;
  return sum;
}

bool TRecoverySession::HoldsPicture(int id, std::uint64_t version) const {
  const auto it = pictures_.find(id);
  return it != pictures_.end() && it->second == version;
}

// Works in three stages: deflate everything, check the budget and the disk, then write the files.
// A refusal in the first two leaves the entry's earlier files untouched.
void TRecoverySession::Write(int id, const TRecoveryDoc& doc) {
  // An embedded picture may be left empty when this version of it is already on disk; the file
  // there is then kept. If it is not held, the copy would be useless and is refused.
  const bool withPicture = doc.PictureEmbedded && !doc.Picture.Empty();
  if (doc.PictureEmbedded && !withPicture && !HoldsPicture(id, doc.PictureVersion))
    throw EFileError("The recovery copy of " + doc.DocName + " has no picture");
  // Deflated before anything is written, so that the bounds are checked on the real sizes.
  const std::vector<std::uint8_t> marks = DeflatedRecord(doc.Marks);
  std::vector<std::uint8_t> picture;
  if (withPicture) picture = DeflatedRecord(doc.Picture);
  const std::string manifest = ManifestText(doc);

  // The sizes as they will be after this write. A picture that is kept still counts: marks 10,
  // picture 100 and manifest 1 with new marks of 20 make 121. The map is stored only once all
  // files are written.
  std::map<std::string, std::uint64_t> next = sizes_[id];
  next[".marks"] = marks.size();
  if (withPicture) next[".picture"] = picture.size();
  if (!doc.PictureEmbedded) next.erase(".picture");
  next[".entry"] = manifest.size();
  std::uint64_t before = 0, after = 0;
  for (const auto& [name, size] : sizes_[id]) before += size;
  for (const auto& [name, size] : next) after += size;
  // This entry's old sizes are part of BytesUsed, so taking them off cannot go below zero.
  const std::uint64_t total = BytesUsed() - before + after;
  if (total > budget_)
    throw ERecoveryBudget("The recovery copies would take more than " +
                          std::to_string(budget_ >> 20) + " MB");
  if (folder_.empty()) Open();
  // A copy that shrinks asks for no extra room, but the reserve must still be free.
  const std::uint64_t grow = after > before ? after - before : 0;
  if (FreeBytes(folder_) < grow + kRecoveryDiskReserve)
    throw ERecoveryBudget("Too little free disk space for the recovery copies in " + folder_);

  // The manifest is written last, and Entries lists manifests only: a first copy interrupted
  // before that point is never offered for recovery.
  WriteWhole(EntryFile(folder_, id, ".marks"), marks.data(), marks.size());
  if (withPicture) {
    WriteWhole(EntryFile(folder_, id, ".picture"), picture.data(), picture.size());
    // Noted as soon as the picture is on disk, so it is not asked for again even if the manifest
    // then fails.
    pictures_[id] = doc.PictureVersion;
  } else if (!doc.PictureEmbedded) {
    ::unlink(EntryFile(folder_, id, ".picture").c_str());
    pictures_.erase(id);
  }
  WriteWhole(EntryFile(folder_, id, ".entry"), manifest.data(), manifest.size());
  sizes_[id] = std::move(next);
}

// The manifest goes first, so that a removal cut short leaves only files that Entries does not
// list.
void TRecoverySession::Remove(int id) noexcept {
  sizes_.erase(id);
  pictures_.erase(id);
  if (folder_.empty()) return;
  for (const char* suffix : {".entry", ".marks", ".picture"})
    ::unlink(EntryFile(folder_, id, suffix).c_str());
}

// -- The writing thread -----------------------------------------------------------------------

TRecoveryWriter::TRecoveryWriter(std::string root, std::uint64_t budget)
    : session_(std::move(root), budget), thread_([this] { Run(); }) {}

TRecoveryWriter::~TRecoveryWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Waiting copies are dropped, as the folder is about to be deleted; a job already running is
    // finished first.
    jobs_.clear();
  }
  wake_.notify_all();
  // The thread uses the members of this object, so it must end before they are destroyed.
  thread_.join();
  // session_ goes next and removes the folder.
}

// Keeps at most one waiting copy per document: a newer one takes over the older one's place in the
// queue, so frequent calls do not pile up work.
void TRecoveryWriter::Submit(int id, std::shared_ptr<const TRecoveryDoc> doc) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only copies match, not removals. A copy submitted after a Remove is queued behind it and so
    // is written after the old files are gone.
    const auto old = std::find_if(jobs_.begin(), jobs_.end(),
                                  [id](const TJob& j) { return j.Id == id && j.Doc; });
    if (old != jobs_.end()) {
      // A waiting copy without the picture may not replace one that carries it.
      if (doc->PictureEmbedded && doc->Picture.Empty() && !old->Doc->Picture.Empty() &&
          old->Doc->PictureVersion == doc->PictureVersion) {
        // The documents are shared as const, so the picture is added to a new one instead of
        // changing the caller's.
        auto merged = std::make_shared<TRecoveryDoc>(*doc);
        merged->Picture = old->Doc->Picture;
        doc = std::move(merged);
      }
      old->Doc = std::move(doc);
    } else {
      jobs_.push_back({id, std::move(doc)});
    }
  }
  wake_.notify_all();
}

void TRecoveryWriter::Remove(int id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.erase(
        std::remove_if(jobs_.begin(), jobs_.end(), [id](const TJob& j) { return j.Id == id; }),
        jobs_.end());
    // Queued even when no copy was waiting: one may be on disk already, or being written right
    // now, and the removal runs after it.
    jobs_.push_back({id, nullptr});
  }
  wake_.notify_all();
}

// Tells whether a copy of this version may be submitted without its picture. A copy being written
// is no longer in the queue and counts in held_ only once its job has ended.
bool TRecoveryWriter::HoldsPicture(int id, std::uint64_t version) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A waiting copy that carries it counts too.
  for (const TJob& j : jobs_)
    if (j.Id == id && j.Doc && !j.Doc->Picture.Empty() && j.Doc->PictureVersion == version)
      return true;
  const auto it = held_.find(id);
  return it != held_.end() && it->second == version;
}

void TRecoveryWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough, because the last job is taken off it before it is written.
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::string TRecoveryWriter::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

std::string TRecoveryWriter::Folder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

void TRecoveryWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) break;
    // Once out of the queue, the job can no longer be replaced by Submit while it is being
    // written.
    TJob job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // Deflating and writing run with the lock released: Submit never waits for them. The
    // session is this thread's alone; what the other threads ask is mirrored below.
    lock.unlock();
    std::string error;
    // An exception that left the thread would end the program, so its text is kept for LastError
    // instead.
    try {
      if (job.Doc) {
        session_.Write(job.Id, *job.Doc);
        ++writes_;
      } else {
        session_.Remove(job.Id);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    lock.lock();
    // A later success does not clear the text: it is the last failure, not the state of the last
    // job.
    if (!error.empty()) lastError_ = error;
    // The session is asked even after an error, as the picture may have been written before the
    // manifest failed. A removal has no document and so drops the mirrored version.
    if (job.Doc && job.Doc->PictureEmbedded &&
        session_.HoldsPicture(job.Id, job.Doc->PictureVersion))
      held_[job.Id] = job.Doc->PictureVersion;
    else
      held_.erase(job.Id);
    // Stays empty until the session has opened its folder at the first write.
    folder_ = session_.Folder();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  // On stopping the queue is already empty, so anyone in WaitIdle is let go.
  idle_.notify_all();
}

// -- Sets left by earlier runs ----------------------------------------------------------------

TLeftoverSet::TLeftoverSet(std::string folder, int lockFd)
    : folder_(std::move(folder)), lockFd_(lockFd) {}

// Gives up the claim only: the files stay for a later run unless Discard was called.
TLeftoverSet::~TLeftoverSet() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::vector<std::string> TLeftoverSet::Entries() const {
  std::vector<std::pair<int, std::string>> found;
  if (DIR* d = ::opendir(folder_.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const int id = EntryId(e->d_name);
      if (id >= 0) found.emplace_back(id, folder_ + "/" + e->d_name);
    }
    ::closedir(d);
  }
  // Sorted by number, not by text, so 2.entry comes before 10.entry.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// The lock is kept until this object is destroyed, so nobody else can claim the set during the
// removal.
void TLeftoverSet::Discard() noexcept {
  RemoveFolder(folder_);
}

// Takes over every session folder whose lock is free. A running editor's folder is locked and
// skipped, this process's own included, since flock refuses a second descriptor even within one
// process.
std::vector<std::unique_ptr<TLeftoverSet>> ClaimLeftoverSets(const std::string& root) {
  std::vector<std::string> folders;
  if (DIR* d = ::opendir(root.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // Folders still named tmp- do not match, so a session that is being set up is passed over.
      if (name.rfind(kSessionPrefix, 0) == 0) folders.push_back(root + "/" + name);
    }
    ::closedir(d);
  }
  std::sort(folders.begin(), folders.end());
  std::vector<std::unique_ptr<TLeftoverSet>> out;
  for (const std::string& folder : folders) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is skipped.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // A set without a lock file was never this program's whole folder: left alone.
    const int fd = TryLock(folder, false);
    if (fd < 0) continue;
    out.push_back(std::make_unique<TLeftoverSet>(folder, fd));
  }
  return out;
}

TRecoveryDoc ReadRecoveryManifest(const std::string& manifestPath) {
  TFileInStream in(manifestPath);
  return WithReadErrors(manifestPath, [&] {
    // Checked before the text is allocated, so an oversized file costs no memory.
    if (in.Remaining() > kMaxManifest) throw EFormatError("the recovery manifest is too long");
    std::string text(std::size_t(in.Remaining()), '\0');
    in.ReadExact(text.data(), text.size(), "recovery manifest");
    TRecoveryDoc doc;
    bool names = false, file = false, picture = false;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) throw EFormatError("the recovery manifest is cut short");
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (first) {
        if (line != kManifestFirstLine) throw EFormatError("not a recovery manifest");
        first = false;
        continue;
      }
      // Split at the first equals sign, so names may contain more of them.
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) throw EFormatError("bad line in the recovery manifest");
      // Unescaped only after the lines are split, so a line feed inside a name comes back without
      // ending its line.
      const std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
      if (key == "DocName") {
        doc.DocName = value;
        names = true;
      } else if (key == "FileName") {
        doc.FileName = value;
        file = true;
      } else if (key == "Picture") {
        if (value != "embedded" && value != "file")
          throw EFormatError("bad picture source in the recovery manifest");
        doc.PictureEmbedded = value == "embedded";
        picture = true;
      } else if (key == "MarksUnsaved") {
        // Anything but 0 counts as unsaved. This key may be missing, and unknown keys are ignored.
        doc.MarksUnsaved = value != "0";
      }
    }
    // An empty file ends here too, as its first line was never seen.
    if (first || !names || !file || !picture)
      throw EFormatError("the recovery manifest is incomplete");
    // A zero byte would cut the path short in calls that take C strings.
    if (doc.FileName.empty() || doc.FileName.find('\0') != std::string::npos)
      throw EFormatError("the recovery manifest names no file");
    return doc;
  });
}

// The path must be a manifest's: the last six characters are cut off without being looked at. The
// manifest is deleted first, as in TRecoverySession::Remove.
void RemoveRecoveryEntry(const std::string& manifestPath) noexcept {
  const std::size_t n = std::strlen(".entry");
  if (manifestPath.size() <= n) return;
  const std::string stem = manifestPath.substr(0, manifestPath.size() - n);
  for (const char* suffix : {".entry", ".marks", ".picture"}) ::unlink((stem + suffix).c_str());
}

// Reads the manifest, then the marks, then the picture from its own record or from the document's
// file. Trouble with that file becomes ERecoverySourceError, so a caller can tell it from a
// damaged recovery copy.
TRecoveryDoc ReadRecoveryEntry(const std::string& manifestPath) {
  TRecoveryDoc doc = ReadRecoveryManifest(manifestPath);
  const std::string stem = manifestPath.substr(0, manifestPath.size() - std::strlen(".entry"));
  doc.Marks = ReadRecoveryRecord(stem + ".marks");
  if (doc.PictureEmbedded) {
    doc.Picture = ReadRecoveryRecord(stem + ".picture");
  } else {
    try {
      if (IsProjectFile(doc.FileName)) {
        // The project's own marks are read but dropped; the recovered ones take their place.
        TBitmap32 marks;
        ReadProjectFile(doc.FileName, doc.Picture, marks);
      } else {
        doc.Picture = ReadPictureFile(doc.FileName, &doc.Metadata);
      }
    } catch (const std::exception& e) {
      throw ERecoverySourceError(e.what());
    }
  }
  // The document would take the marks cut to another picture, and lose the rest at a save.
  if (!doc.PictureEmbedded &&
      (doc.Picture.Width() != doc.Marks.Width() || doc.Picture.Height() != doc.Marks.Height())) {
    const auto size = [](const TBitmap32& b) {
      return std::to_string(b.Width()) + " x " + std::to_string(b.Height());
    };
    throw ERecoverySourceError(doc.FileName + ": the picture is " + size(doc.Picture) +
                               " pixels, its marks were made on " + size(doc.Marks) +
                               " (the file changed since)");
  }
  return doc;
}
