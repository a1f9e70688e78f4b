// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "engine/SolverLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/Colorize.h"
#include "platform/InstallLayout.h"
#include "spsolver/spsolver.h"
#include "tintavoapi/tintavoapi.h"

// TintavoApi.h numbers the formulas of the weights as the library does.
static_assert(TINTAVO_WEIGHTS_PAPER == 0 && TINTAVO_WEIGHTS_PUBLISHED == 1);
// The tables must keep the libraries' own signatures.
static_assert(std::is_same_v<decltype(TTintavoApiTable::bmp2yiq), decltype(&::bmp2yiq)>);
static_assert(std::is_same_v<decltype(TTintavoApiTable::bmps2yiq), decltype(&::bmps2yiq)>);
static_assert(
    std::is_same_v<decltype(TTintavoApiTable::buildtriplets), decltype(&::buildtriplets)>);
static_assert(std::is_same_v<decltype(TTintavoApiTable::buildmatrixs), decltype(&::buildmatrixs)>);
static_assert(
    std::is_same_v<decltype(TTintavoApiTable::buildtripletsw), decltype(&::buildtripletsw)>);
static_assert(
    std::is_same_v<decltype(TTintavoApiTable::buildmatrixsw), decltype(&::buildmatrixsw)>);
static_assert(std::is_same_v<decltype(TTintavoApiTable::doublecopy), decltype(&::doublecopy)>);
static_assert(std::is_same_v<decltype(TTintavoApiTable::yiq2bmp), decltype(&::yiq2bmp)>);
static_assert(
    std::is_same_v<decltype(TTintavoApiTable::setthreadcount), decltype(&::setthreadcount)>);
static_assert(
    std::is_same_v<decltype(TSpSolverTable::umfSolveTriplet), decltype(&::umfSolveTriplet)>);
static_assert(std::is_same_v<decltype(TSpSolverTable::umfFactoriseTriplet),
                             decltype(&::umfFactoriseTriplet)>);
static_assert(
    std::is_same_v<decltype(TSpSolverTable::umfSolveFactorised), decltype(&::umfSolveFactorised)>);
static_assert(std::is_same_v<decltype(TSpSolverTable::umfFreeFactorisation),
                             decltype(&::umfFreeFactorisation)>);

namespace {

std::mutex gLoadLock;
std::atomic<bool> gLoaded{false};
TTintavoApiTable gApi{};
TSpSolverTable gSolver{};

// Set only by the build tree's tests and benchmarks (SetSolverLibraryFallbackFolder).
std::string& FallbackFolder() {
  static std::string folder;
  return folder;
}

bool OutOfMemory(const char* error, int err) {
  return err == ENOMEM || (error && std::strstr(error, std::strerror(ENOMEM)));
}

// The folder of the running program ("" when unknown).
std::string ProgramFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  const std::string exe(buf, std::size_t(n));
  const auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

// The ELF file's header, program headers and section headers, checked against the file's
// size: the loader maps each loadable segment from the file, and a segment that lies past
// the end of a truncated copy ends the process with SIGBUS the moment it is read.
// Returns why the file is damaged, or "" (also for what is no ELF file of this machine's
// byte order: dlopen refuses that by itself, with its own message).
template <class TEhdr, class TPhdr, class TShdr>
std::string CheckElfLayout(int fd, std::uint64_t size) {
  TEhdr eh{};
  if (size < sizeof eh) return "the file ends inside its ELF header";
  if (pread(fd, &eh, sizeof eh, 0) != ssize_t(sizeof eh)) return "its ELF header cannot be read";
  auto within = [size](std::uint64_t offset, std::uint64_t count, std::uint64_t each) {
    return offset <= size && (each == 0 || count <= (size - offset) / each);
  };
  if (eh.e_phnum > 0) {
    if (eh.e_phentsize != sizeof(TPhdr)) return "its program headers have an unknown size";
    if (!within(eh.e_phoff, eh.e_phnum, sizeof(TPhdr)))
      return "the file ends before its program headers";
    for (unsigned k = 0; k < eh.e_phnum; ++k) {
      TPhdr ph{};
      if (pread(fd, &ph, sizeof ph, off_t(eh.e_phoff + std::uint64_t(k) * sizeof ph)) !=
          ssize_t(sizeof ph))
        return "its program headers cannot be read";
      if (ph.p_type == PT_LOAD && !within(ph.p_offset, 1, ph.p_filesz))
        return "the file ends before its loadable segments do";
    }
  }
  if (eh.e_shoff != 0 && eh.e_shnum > 0 &&
      (eh.e_shentsize != sizeof(TShdr) || !within(eh.e_shoff, eh.e_shnum, sizeof(TShdr))))
    return "the file ends before its section headers";
  return "";
}

std::string DamagedElf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";  // dlopen tells why
  struct TClose {
    int fd;
    ~TClose() { close(fd); }
  } closer{fd};
  struct stat st {};
  unsigned char ident[EI_NIDENT] = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      pread(fd, ident, sizeof ident, 0) != ssize_t(sizeof ident) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return "";
  const bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  if (ident[EI_DATA] != (little ? ELFDATA2LSB : ELFDATA2MSB)) return "";
  const auto size = std::uint64_t(st.st_size);
  if (ident[EI_CLASS] == ELFCLASS64)
    return CheckElfLayout<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(fd, size);
  if (ident[EI_CLASS] == ELFCLASS32)
    return CheckElfLayout<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(fd, size);
  return "";
}

// Opens name from the program's folder, else from lib/tintavo beside an installed program's
// bin/, else from the fallback folder when one was set. A copy that is there and does not
// load is the error reported; when no folder has one, all those looked in are named, so that
// the message points at the installed folder too and not only at the program's.
// A damaged copy (cut short) is reported at once: another copy further on would only hide the
// broken installation.
void* Open(const std::string& name) {
  std::string firstError, firstMissing, without;
  bool allAbsent = true;  // every miss was a file that is not there
  int misses = 0;
  const std::string program = ProgramFolder();
  const std::string installed = program.empty() ? "" : InstalledLibraryFolder(program);
  for (const std::string& folder : {program, installed, FallbackFolder()}) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + name;
    if (access(path.c_str(), F_OK) != 0) {
      allAbsent = allAbsent && errno == ENOENT;
      if (firstMissing.empty()) firstMissing = path + ": " + std::strerror(errno);
      without += (misses++ ? ", " : "") + folder;
      continue;
    }
    if (const std::string damage = DamagedElf(path); !damage.empty())
      throw EColorizeError("Cannot load the library " + name + " of the slow method: " + path +
                           ": " + damage);
    errno = 0;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const int err = errno;
    const char* error = dlerror();
    if (OutOfMemory(error, err)) throw std::bad_alloc();
    firstError = error ? error : path;
  }
  if (firstError.empty())
    firstError = misses > 1 && allAbsent ? "it is in none of " + without : firstMissing;
  throw EColorizeError("Cannot load the library " + name + " of the slow method: " + firstError);
}

template <class F>
void Resolve(void* handle, const std::string& library, const char* name, F& to) {
  void* f = dlsym(handle, name);
  if (!f)
    throw EColorizeError("The library " + library + " of the slow method has no function " + name);
  to = reinterpret_cast<F>(f);
}

// Sets name to value for the life of the object, then puts back what was there.
class TEnvOverride {
 public:
  TEnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~TEnvOverride() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  TEnvOverride(const TEnvOverride&) = delete;
  TEnvOverride& operator=(const TEnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

void SetSolverLibraryFallbackFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(gLoadLock);
  FallbackFolder() = folder;
}

void LoadSolverLibraries() {
  if (gLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(gLoadLock);
  if (gLoaded.load(std::memory_order_relaxed)) return;

  void* api = Open("libtintavoapi.so");
  TTintavoApiTable a{};
  Resolve(api, "libtintavoapi.so", "bmp2yiq", a.bmp2yiq);
  Resolve(api, "libtintavoapi.so", "bmps2yiq", a.bmps2yiq);
  Resolve(api, "libtintavoapi.so", "buildtriplets", a.buildtriplets);
  Resolve(api, "libtintavoapi.so", "buildmatrixs", a.buildmatrixs);
  Resolve(api, "libtintavoapi.so", "buildtripletsw", a.buildtripletsw);
  Resolve(api, "libtintavoapi.so", "buildmatrixsw", a.buildmatrixsw);
  Resolve(api, "libtintavoapi.so", "doublecopy", a.doublecopy);
  Resolve(api, "libtintavoapi.so", "setthreadcount", a.setthreadcount);
  Resolve(api, "libtintavoapi.so", "yiq2bmp", a.yiq2bmp);

  // The BLAS reads its thread count once, as it loads, and starts its pool then (one thread
  // and one large buffer per core otherwise). The libraries stay loaded for the process's
  // life: nothing is ever closed.
  void* solver = nullptr;
  {
    const TEnvOverride openblas("OPENBLAS_NUM_THREADS", "1"), goto_("GOTO_NUM_THREADS", "1"),
        omp("OMP_NUM_THREADS", "1");
    solver = Open("libspsolver.so");
  }
  TSpSolverTable s{};
  Resolve(solver, "libspsolver.so", "umfSolveTriplet", s.umfSolveTriplet);
  Resolve(solver, "libspsolver.so", "umfFactoriseTriplet", s.umfFactoriseTriplet);
  Resolve(solver, "libspsolver.so", "umfSolveFactorised", s.umfSolveFactorised);
  Resolve(solver, "libspsolver.so", "umfFreeFactorisation", s.umfFreeFactorisation);

  gApi = a;
  gSolver = s;
  gLoaded.store(true, std::memory_order_release);
}

const TTintavoApiTable& TintavoApiTable() {
  LoadSolverLibraries();
  return gApi;
}

const TSpSolverTable& SpSolverTable() {
  LoadSolverLibraries();
  return gSolver;
}
