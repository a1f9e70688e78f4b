// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// OpenBLAS's work buffers, defined here so that OpenBLAS (loaded as this library's
// dependency, after it) binds its calls to these. The pthread flavour hands out every
// buffer for a dgemm, dtrsm, dger or dgemv call from one table under one process-wide mutex;
// with a block solve on every core, threads waited on it in the kernel for about a sixth of
// the block stage. Here each thread keeps its own buffers, made at first use and unmapped
// when the thread ends. A buffer is what OpenBLAS's own is: page-aligned, 128 MB of address
// space whose pages exist only where written. The packing layout in a buffer does not depend
// on where it lies, so the results are the same.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstddef>

namespace {

constexpr std::size_t kBufferBytes = std::size_t(128) << 20;
// A call may hold a buffer while an inner call takes another; more than this many at once go
// to OpenBLAS's own table.
constexpr int kSlots = 4;

struct TThreadBuffers {
  void* Address[kSlots] = {};
  bool Used[kSlots] = {};
  // Pages first, under the shared lock on the address space (threads ending at once free
  // theirs side by side), then the empty mappings.
  ~TThreadBuffers() {
    for (void* a : Address)
      if (a) {
        madvise(a, kBufferBytes, MADV_DONTNEED);
        munmap(a, kBufferBytes);
      }
  }
};

thread_local TThreadBuffers tlsBuffers;

using TAlloc = void* (*)(int);
using TFree = void (*)(void*);

// OpenBLAS's own functions, for what the slots cannot take.
template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* blas_memory_alloc(int procpos) {
  TThreadBuffers& t = tlsBuffers;
  for (int k = 0; k < kSlots; ++k) {
    if (t.Used[k]) continue;
    if (!t.Address[k]) {
      void* a = mmap(nullptr, kBufferBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (a == MAP_FAILED) break;
      t.Address[k] = a;
    }
    t.Used[k] = true;
    return t.Address[k];
  }
  static const TAlloc next = Next<TAlloc>("blas_memory_alloc");
  return next ? next(procpos) : nullptr;
}

extern "C" __attribute__((visibility("default"))) void blas_memory_free(void* buffer) {
  TThreadBuffers& t = tlsBuffers;
  for (int k = 0; k < kSlots; ++k)
    if (t.Used[k] && t.Address[k] == buffer) {
      t.Used[k] = false;
      return;
    }
  static const TFree next = Next<TFree>("blas_memory_free");
  if (next) next(buffer);
}
