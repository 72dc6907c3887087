// Makes one chosen host call of an in-memory storage misbehave: the k-th
// open, read, tell or query fails, or the k-th read delivers fewer bytes than
// it could. A fault is set up as the storage's own faults (hostcore/faults.h);
// the log of open, read, tell and query calls is read back from the
// storage's call log, and the storage keeps checking the filter's handle use.
#ifndef MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H
#define MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H

#include <mem_storage.h>
#include <msgfilter/hostfile.h>

#include <cstdint>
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
  // Sets the fault up in `storage`, which must outlive the injector.
  FaultInjector(testhost::MemStorage &storage, Fault fault);

  // The storage to hand to the filter.
  HostFile file() { return storage_.file(); }

  // The open, read, tell and query calls so far.
  const std::vector<LoggedCall> &log() const;
  uint32_t count(CallKind kind) const;
  // Whether the fault struck a call.
  bool struck() const;
  // More host calls than any render of a small message needs: the filter is
  // looping. From then on every read delivers nothing and every open fails.
  bool runaway() const { return storage_.core().runaway(); }

 private:
  testhost::MemStorage &storage_;
  Fault fault_;
  mutable std::vector<LoggedCall> log_;
};

}  // namespace faults

#endif
