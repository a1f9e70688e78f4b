// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

// Preloaded into tintavo-cli by the signal tests (LD_PRELOAD), so that a signal comes at an
// exact moment of a write instead of at a moment a timer guesses. TINTAVO_TEST_RAISE holds
// "SIGNAL WHEN CALL N": the signal's number, "before" or "after", "fsync" or "rename", and
// which call of it (1 for the first); the signal is raised on the calling thread then.
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct TPlan {
  int sig = 0, nth = 0;
  char when[8] = {}, call[8] = {};
};

const TPlan& Plan() {
  static const TPlan plan = [] {
    TPlan p;
    const char* text = std::getenv("TINTAVO_TEST_RAISE");
    if (!text || std::sscanf(text, "%d %7s %7s %d", &p.sig, p.when, p.call, &p.nth) != 4) p.sig = 0;
    return p;
  }();
  return plan;
}

// Counts the calls of one function and raises the signal at the planned one.
class TCallPoint {
 public:
  explicit TCallPoint(const char* call) {
    const TPlan& p = Plan();
    due_ = p.sig && std::strcmp(p.call, call) == 0 && count_(call) == p.nth;
    At("before");
  }
  ~TCallPoint() { At("after"); }
  TCallPoint(const TCallPoint&) = delete;
  TCallPoint& operator=(const TCallPoint&) = delete;

 private:
  static int count_(const char* call) {
    static std::atomic<int> fsyncs{0}, renames{0};
    return ++(std::strcmp(call, "fsync") == 0 ? fsyncs : renames);
  }
  void At(const char* when) const {
    if (!due_ || std::strcmp(Plan().when, when) != 0) return;
    const int saved = errno;
    raise(Plan().sig);
    errno = saved;
  }
  bool due_ = false;
};

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  const TCallPoint point("fsync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  const TCallPoint point("rename");
  return real(from, to);
}
