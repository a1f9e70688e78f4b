// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "platform/Limits.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Cores.h"
#include "platform/MemoryInfo.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();
// v1 writes "no limit" as the largest page-aligned 64-bit number; anything from 2^62 up is
// taken for it.
constexpr double kUnlimited = 4611686018427387904.0;

// The first line of a small kernel file, or "" when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// A whole non-negative number, or NaN: the files are the kernel's, but a test or a strange
// mount may put anything there.
double Number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nan("");
  double v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nan("");
    v = v * 10 + (c - '0');
  }
  return v;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct TGroupPaths {
  std::string V2;          // the unified hierarchy's path, "" when there is none
  std::string V1Memory;    // the v1 memory controller's path
  std::string V1Cpu;       // the v1 cpu controller's path
  std::string V1CpuMount;  // its folder name under the root ("cpu" or "cpu,cpuacct")
  bool HasV1Memory = false, HasV1Cpu = false, HasV2 = false;
};

TGroupPaths ReadGroupPaths(const TSystemFiles& files) {
  TGroupPaths g;
  std::ifstream in(files.ProcSelfCgroup);
  std::string line;
  for (int n = 0; n < 256 && std::getline(in, line); ++n) {
    const auto a = line.find(':');
    const auto b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    const std::string path = line.substr(b + 1);
    if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) continue;
    if (controllers.empty()) {
      g.V2 = path;
      g.HasV2 = true;
      continue;
    }
    std::stringstream list(controllers);
    std::string c;
    while (std::getline(list, c, ',')) {
      if (c == "memory") {
        g.V1Memory = path;
        g.HasV1Memory = true;
      } else if (c == "cpu") {
        g.V1Cpu = path;
        g.V1CpuMount = controllers;
        g.HasV1Cpu = true;
      }
    }
  }
  return g;
}

// The folders of a group and of the groups above it, deepest first, from the mount folder
// `mount` down to `path`: the levels that exist (inside a container the group is often
// mounted as the root itself, its outer path not there).
std::vector<std::string> Levels(const std::string& mount, const std::string& path) {
  std::vector<std::string> out;
  std::string p = path;
  while (!p.empty() && p.back() == '/') p.pop_back();
  for (;;) {
    const std::string folder = mount + p;
    if (IsFolder(folder)) out.push_back(folder);
    if (p.empty()) break;
    p.erase(p.rfind('/'));
  }
  return out;
}

// The unified hierarchy's mount: the root itself when it holds cgroup.controllers (v2 only),
// its "unified" folder on a hybrid system.
std::string V2Mount(const TSystemFiles& files) {
  if (std::ifstream(files.CgroupRoot + "/cgroup.controllers")) return files.CgroupRoot;
  return files.CgroupRoot + "/unified";
}

// Page cache the kernel drops before it runs out: counted as free.
double InactiveFile(const std::string& folder) {
  std::ifstream in(folder + "/memory.stat");
  std::string key;
  double value = 0, total = std::nan(""), local = std::nan("");
  for (int n = 0; n < 256 && in >> key >> value; ++n) {
    if (key == "total_inactive_file") total = value;
    if (key == "inactive_file") local = value;
  }
  return std::isfinite(total) ? total : std::isfinite(local) ? local : 0.0;
}

// The folders of the memory group, deepest first, and whether they are v2's.
std::vector<std::string> MemoryLevels(const TSystemFiles& files, bool& v2) {
  const TGroupPaths g = ReadGroupPaths(files);
  v2 = !g.HasV1Memory;
  if (g.HasV1Memory) return Levels(files.CgroupRoot + "/memory", g.V1Memory);
  if (g.HasV2) return Levels(V2Mount(files), g.V2);
  return {};
}

}  // namespace

double CgroupMemoryLeft(const TSystemFiles& files) {
  bool v2 = false;
  double left = kNone;
  for (const std::string& folder : MemoryLevels(files, v2)) {
    const std::string limitText =
        FirstLine(folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes"));
    const double limit = Number(limitText);
    if (!std::isfinite(limit) || limit >= kUnlimited) continue;  // "max", none, unreadable
    double used = Number(FirstLine(folder + (v2 ? "/memory.current" : "/memory.usage_in_bytes")));
    if (!std::isfinite(used)) used = limit;  // a limit whose use cannot be read: nothing left
    used = std::max(0.0, used - InactiveFile(folder));
    left = std::min(left, std::max(0.0, limit - used));
  }
  return left;
}

double CgroupCpuQuota(const TSystemFiles& files) {
  const TGroupPaths g = ReadGroupPaths(files);
  double cores = kNone;
  if (g.HasV1Cpu) {
    std::vector<std::string> levels = Levels(files.CgroupRoot + "/" + g.V1CpuMount, g.V1Cpu);
    if (levels.empty()) levels = Levels(files.CgroupRoot + "/cpu", g.V1Cpu);
    for (const std::string& folder : levels) {
      const double quota = Number(FirstLine(folder + "/cpu.cfs_quota_us"));  // -1 for none
      const double period = Number(FirstLine(folder + "/cpu.cfs_period_us"));
      if (std::isfinite(quota) && period > 0) cores = std::min(cores, std::ceil(quota / period));
    }
  } else if (g.HasV2) {
    for (const std::string& folder : Levels(V2Mount(files), g.V2)) {
      std::stringstream line(FirstLine(folder + "/cpu.max"));
      std::string quota, period;
      line >> quota >> period;
      const double q = Number(quota), p = Number(period);
      if (std::isfinite(q) && p > 0) cores = std::min(cores, std::ceil(q / p));
    }
  }
  return cores < 1 ? 1 : cores;
}

double MachineMemoryAvailable(const TSystemFiles& files) {
  const std::optional<TMemoryInfo> info = ReadMemoryInfo(files.MemInfo.c_str());
  return info ? double(info->Available) : kNone;
}

unsigned RunsInCgroup(const TSystemFiles& files) {
  bool v2 = false;
  const std::vector<std::string> levels = MemoryLevels(files, v2);
  if (levels.empty()) return 1;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0 || n >= ssize_t(sizeof self)) return 1;
  const std::string exe(self, std::size_t(n));
  const std::string own = std::to_string(::getpid());
  std::ifstream in(levels.front() + "/cgroup.procs");
  std::string pid;
  unsigned runs = 0;
  bool seenSelf = false;
  // A group of very many processes costs one readlink each: the count stops at 4096.
  for (int k = 0; k < 4096 && in >> pid; ++k) {
    if (pid == own) {
      seenSelf = true;
      ++runs;
      continue;
    }
    char other[4096];
    const ssize_t m = ::readlink(("/proc/" + pid + "/exe").c_str(), other, sizeof other);
    if (m > 0 && std::string(other, std::size_t(m)) == exe) ++runs;
  }
  return std::max(1u, runs + (seenSelf ? 0 : 1));
}

double MemoryLeft(const TSystemFiles& files) {
  return std::min({CgroupMemoryLeft(files), MachineMemoryAvailable(files), AddressSpaceLeft()});
}

TMemoryGate::TMemoryGate() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = IsFolder("/dev/shm") ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  const std::string path = folder + "/tintavo-memory-" + std::to_string(::getuid()) + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

TMemoryGate::~TMemoryGate() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
}
