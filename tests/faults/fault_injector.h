// A HostFile layer between the filter and an in-memory storage that makes one
// chosen host call misbehave: the k-th open, read, tell or query fails, or the
// k-th read delivers fewer bytes than it could. Every call is counted and
// logged by kind; calls that are not struck go through to the storage below,
// which keeps checking the filter's handle use.
#ifndef MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H
#define MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H

#include <msgfilter/hostfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace faults {

enum class CallKind { kOpen, kRead, kTell, kQuery };

enum class FaultKind {
  kNone,
  kFailOpen,
  kFailRead,
  kShortReadOne,   // the read delivers at most 1 byte
  kShortReadHalf,  // the read delivers at most half of what it asked for
  kFailTell,
  kFailQuery,
};

struct Fault {
  FaultKind kind = FaultKind::kNone;
  uint32_t k = 0;  // counted from 1 over the calls of the struck kind
};

// The call a fault can strike, for each fault kind.
CallKind StruckCall(FaultKind kind);
const char *FaultName(FaultKind kind);

// One logged host call: its kind and the stream it concerned (for an open,
// the name asked for; the storage is "").
struct LoggedCall {
  CallKind kind;
  std::string name;
  bool struck = false;
  uint32_t delivered = 0;  // read: bytes that reached the filter
};

class FaultInjector {
 public:
  // Wraps `inner`, the storage HostFile of an in-memory host.
  FaultInjector(HostFile inner, Fault fault);
  ~FaultInjector();
  FaultInjector(const FaultInjector &) = delete;
  FaultInjector &operator=(const FaultInjector &) = delete;

  // The storage to hand to the filter.
  HostFile file();

  const std::vector<LoggedCall> &log() const { return log_; }
  uint32_t count(CallKind kind) const;
  // Whether the fault struck a call.
  bool struck() const { return struck_; }
  // More host calls than any render of a small message needs: the filter is
  // looping. From then on every read delivers nothing and every open fails.
  bool runaway() const { return runaway_; }

 private:
  struct Wrapped;
  static Wrapped *Self(HostFile f);
  static int32_t Close(HostFile f);
  static int32_t Read(HostFile f, void *buffer, uint32_t size, uint32_t *count);
  static int32_t Seek(HostFile f, int32_t mode, uint32_t offset);
  static int32_t Tell(HostFile f, uint32_t *position);
  static int32_t Query(HostFile f, int32_t code, int32_t arg);
  static int32_t Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags);
  // Logs a call of `kind` on `name`; true when the fault strikes it.
  bool Strike(CallKind kind, const std::string &name);

  Fault fault_;
  std::unique_ptr<Wrapped> storage_;
  std::vector<std::unique_ptr<Wrapped>> children_;
  std::vector<LoggedCall> log_;
  uint32_t counts_[4] = {};
  bool struck_ = false;
  bool runaway_ = false;
};

}  // namespace faults

#endif
