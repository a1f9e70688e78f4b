// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// How many cores this process may run on, and how many threads its address space leaves
// room for.
#pragma once

// The threads a run uses: the count SetThreadCount gave (tintavo-cli --threads), else that
// of TINTAVO_THREADS when it holds one, else the CPUs of the process's affinity mask
// (taskset, cgroup cpusets; the machine's count when the mask cannot be read) within the
// control group's CPU quota. At least 1.
unsigned UsableCores();

// Most threads a run may be told to use.
constexpr unsigned kMaxThreadCount = 1024;

// From now on UsableCores gives `count`; 0 goes back to the default.
void SetThreadCount(unsigned count);

// A thread count written as a whole number from 1 to kMaxThreadCount, as --threads and
// TINTAVO_THREADS take it; 0 for anything else.
unsigned ParseThreadCount(const char* text);

// Address space still free under the process's limit (RLIMIT_AS, ulimit -v) in bytes: the
// limit less the present size of the process; infinity without a limit.
double AddressSpaceLeft();

// Address space a new thread takes besides what its work allocates: its stack.
double ThreadAddressSpace();

// Of `wanted` threads (the calling one among them), how many a job may run on: all of them
// without an address-space limit; under one, as many as fit in a quarter of the space left
// (less what malloc's arenas may still reserve), each thread but the calling one taking
// ThreadAddressSpace() and perThread bytes of its own; at least 1. The rest of the space stays
// for the job itself, which then never fails for the machine having many cores.
unsigned ThreadsThatFit(unsigned wanted, double perThread = 0);

// Under an address-space limit, once per limit: threads made from now on get smaller
// stacks and share a few malloc arenas (each arena reserves 64 MB of address space, each
// default stack 8 MB, which under a tight limit left too little for the job on a machine
// with many cores). Without a limit nothing changes. The programs call it first thing;
// ThreadsThatFit calls it too.
void PrepareThreadsForAddressSpace();
