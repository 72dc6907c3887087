#include "temp_registry.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace msgview::cli::temp_registry {
namespace {

struct Slot {
  std::atomic<int> dirFd{-1};
  char name[kNameSize] = {};
};

// Allocated once, before any handler can run, and never freed: a handler may
// run at any moment up to the process's end.
std::atomic<Slot *> gSlots{nullptr};
std::atomic<size_t> gCount{0};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTempsAndDie(int signal) {
  Slot *slots = gSlots.load();
  const size_t count = gCount.load();
  for (size_t i = 0; slots != nullptr && i < count; ++i) {
    const int fd = slots[i].dirFd.load();
    if (fd >= 0) unlinkat(fd, slots[i].name, 0);
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

}  // namespace

void Reserve(size_t slots) {
  if (gSlots.load() != nullptr) return;
  Slot *fresh = new Slot[slots == 0 ? 1 : slots];
  gCount.store(slots);
  gSlots.store(fresh);
}

void Set(size_t slot, int dirFd, const char *name) {
  Slot &s = gSlots.load()[slot];
  s.dirFd.store(-1);
  std::strncpy(s.name, name, kNameSize - 1);
  s.name[kNameSize - 1] = '\0';
  s.dirFd.store(dirFd);
}

void Clear(size_t slot) { gSlots.load()[slot].dirFd.store(-1); }

void InstallSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveTempsAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction old;
    // A signal that the caller chose to ignore (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace msgview::cli::temp_registry
