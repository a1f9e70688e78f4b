// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026-2027 Tintavo contributors

#include "cli/Signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/SafeFile.h"

namespace {

std::atomic<std::atomic<bool>*> gCancelFlag{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
// A signal that came while an output was replacing its old file, for EndOutput to act on.
std::atomic<int> gPendingSignal{0};

extern "C" void OnSignal(int sig) {
  if (sig == SIGINT)
    if (std::atomic<bool>* flag = gCancelFlag.exchange(nullptr)) {
      flag->store(true);
      return;
    }
  // Once an output has replaced its old file the write has succeeded, whatever comes: the
  // command runs on to its end (the renames of its other outputs) and its own status.
  if (!AbandonWrites()) {
    gPendingSignal.store(sig);
    return;
  }
  _exit(128 + sig);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start stays ignored: nohup, or a shell's background job,
    // asked for it, and a batch run that way must not end at a hangup or at Ctrl+C.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

void SetCancelFlag(std::atomic<bool>* flag) {
  gCancelFlag.store(flag);
}

void EndOutput() {
  EndReplace();
  // A signal that came during the replace ends the work now, unless another output is
  // still being replaced: then that one's EndOutput ends it.
  if (const int sig = gPendingSignal.load())
    if (AbandonWrites()) _exit(128 + sig);
}
