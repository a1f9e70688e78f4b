// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// What the system lets this process take: the memory and CPU limits of its control group
// (cgroup v1 or v2), the machine's available memory, and how many runs of this program
// share the group. Read from the files the kernel exposes; the folders are given so that
// tests can lay out a control group of their own.
#pragma once

#include <string>

struct TSystemFiles {
  std::string ProcSelfCgroup = "/proc/self/cgroup";  // "id:controllers:path" lines
  std::string CgroupRoot = "/sys/fs/cgroup";         // v2 unified, or one folder per v1 controller
  std::string MemInfo = "/proc/meminfo";
};

// Bytes the process's control group still lets it take: the smallest, over the group and the
// groups above it, of the limit less what the group already uses (page cache that can be
// dropped not counted as used). cgroup v2: memory.max ("max" for none) and memory.current;
// v1: memory.limit_in_bytes and memory.usage_in_bytes. Infinity without a limit; 0 when a
// group already uses more than its limit.
double CgroupMemoryLeft(const TSystemFiles& files = {});

// The cores the group's CPU quota gives (v2 cpu.max "quota period", v1 cpu.cfs_quota_us over
// cpu.cfs_period_us), rounded up; infinity without a quota.
double CgroupCpuQuota(const TSystemFiles& files = {});

// MemAvailable of /proc/meminfo in bytes; infinity when it cannot be read.
double MachineMemoryAvailable(const TSystemFiles& files = {});

// The processes of the memory control group (cgroup.procs) running the same program as this
// one, this one included: at least 1. Runs started side by side share what the group has left.
unsigned RunsInCgroup(const TSystemFiles& files = {});

// Bytes this process may still allocate: the smallest of what its control group has left,
// the machine's available memory and the address space left under RLIMIT_AS.
double MemoryLeft(const TSystemFiles& files = {});

// Held while a run takes memory its share does not cover: the runs of this program of one
// user take such memory one at a time, each then seeing in the group's use what the one
// before it took (memory is used as it is written, not as it is asked for). A lock on a file
// in /dev/shm (else the temporary folder), given back when the gate goes or the process ends;
// without the file the gate is open.
class TMemoryGate {
 public:
  TMemoryGate();
  ~TMemoryGate();
  TMemoryGate(const TMemoryGate&) = delete;
  TMemoryGate& operator=(const TMemoryGate&) = delete;

 private:
  int fd_ = -1;
};
