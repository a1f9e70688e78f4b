#include "cli/Signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/SafeFile.h"

namespace {

std::atomic<std::atomic<bool>*> gCancelFlag{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

extern "C" void OnSignal(int sig) {
  if (sig == SIGINT)
    if (std::atomic<bool>* flag = gCancelFlag.exchange(nullptr)) {
      flag->store(true);
      return;
    }
  // Once an output has replaced its old file the write has succeeded, whatever comes: the
  // command runs on to its end (the renames of its other outputs) and its own status.
  if (!AbandonWrites()) return;
  _exit(128 + sig);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

void SetCancelFlag(std::atomic<bool>* flag) {
  gCancelFlag.store(flag);
}
