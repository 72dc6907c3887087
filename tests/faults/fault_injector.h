// Makes one chosen host call of an in-memory storage misbehave: the k-th
// open, read, tell or query fails, or the k-th read delivers fewer bytes than
// it could. A fault is set up as the storage's own faults (hostcore/faults.h);
// the log of open, read, tell and query calls is read back from the
// storage's call log, and the storage keeps checking the filter's handle use.
//
// Below the injector, what the fault tables share: a filter instance that
// renders a message through it, the table's rows (a fixture and a fault
// kind) and the walk that strikes every call index of a row in turn.
#ifndef MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H
#define MSGFILTER_TESTS_FAULTS_FAULT_INJECTOR_H

#include <gtest/gtest.h>
#include <msgfilter/hostfile.h>
#include <test_host.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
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

// ---- The tables' scaffolding -----------------------------------------------

// A message's streams by name ("storage/stream" for one below the root).
using Streams = std::map<std::string, std::string>;

struct Fixture {
  const char *name;
  Streams streams;
};

struct Rendered {
  int16_t status = 0;
  testhost::Calls calls;  // every output call of the document
  std::vector<LoggedCall> log;
  bool struck = false;
  uint32_t fieldState = 0;  // the extended rendering's, after the document
};

// The log in one line, for comparing the host calls of two renders.
std::string Describe(const std::vector<LoggedCall> &log);

// The k-th logged call of `kind` (an empty one past the last), and the bytes
// delivered on the same stream before it.
const LoggedCall &KthCall(const std::vector<LoggedCall> &log, CallKind kind, uint32_t k,
                          uint32_t *deliveredBefore = nullptr);
// How often the log opens `name`.
int OpensOf(const std::vector<LoggedCall> &log, const std::string &name);

// kProperties: the extended rendering's property dump (VW_EXTENDED_PROPERTIES).
enum class Rendering { kClassic, kExtended, kProperties };

// A filter instance with every output routine recorded. Each Render opens,
// starts and reads one document in one call through a FaultInjector, checks
// the handle contract after every entry point (the property stream alone
// open after the open, nothing after the others), that the run ended and
// that every child was closed.
class Instance {
 public:
  explicit Instance(Rendering rendering = Rendering::kClassic);
  ~Instance();
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  Rendered Render(const Streams &streams, Fault fault);

 private:
  void CheckHandles(const testhost::MemStorage &storage, const char *after,
                    bool propertyStreamOpen);

  Rendering rendering_;
  FilterRtns rtns_;
  FilterProc *proc_ = nullptr;
  size_t violationsSeen_ = 0;
};

// A row of a table: a fixture (by its index in the table's list) and the
// kind of fault struck.
struct Case {
  size_t fixture;
  const char *name;  // the fixture's
  FaultKind kind;
};

void PrintTo(const Case &c, std::ostream *os);  // "note, failing open"
// Every fixture with every fault kind.
std::vector<Case> AllCases(const std::vector<Fixture> &fixtures);
// The row's test name: "note_failing_open".
std::string CaseName(const ::testing::TestParamInfo<Case> &info);

// One index of a row whose fault struck: the clean render and the first of
// the two struck ones.
struct Struck {
  uint32_t k;
  const LoggedCall &target;  // the call struck, as the clean render made it
  const Rendered &clean;
  const Rendered &faulted;
};

// Renders the fixture clean, then with the fault at every index k of its
// call kind and one past the last, twice on one instance each. Every run
// must strike exactly when k is within the clean run's calls, render the
// same and make the same host calls the second time, and finish the
// document in the extended rendering; one past the last, the output is the
// clean one; a failing query leaves status -2 and no output. Hands every
// other struck index to `check`, a failing query's too.
void StrikeEveryCall(const Fixture &fixture, FaultKind kind, Rendering rendering,
                     const std::function<void(const Struck &)> &check);

}  // namespace faults

#endif
