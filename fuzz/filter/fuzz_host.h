// The host of the filter fuzz target: the in-memory host core
// (hostcore/host_core.h) serving the document with its injected faults, and
// output routines that record every call and answer the breaks from a script. Both check the
// filter's side of the contract as it goes and abort on the first breach, so that libFuzzer keeps
// the input:
//   - at most one child open at a time, each closed exactly once, none left
//     open after an entry point (the property stream from a successful open
//     to the section start excepted);
//   - the storage is never read, seeked, told or closed; children are never
//     queried or asked to open; open requests carry kind 11, flags 1, the
//     storage as parent and a terminated name;
//   - reads go into the instance's own buffer, never past its end;
//   - output arguments are in range (in an extended document: UTF-16 units
//     without controls, the extended labels, spans that nest and close within
//     their field, records with their size and terminated paths), the user
//     words are the host's, nothing
//     is called outside an entry point, and once a closing break is answered
//     with a nonzero value VwStreamRead returns without another call.
#ifndef MSGFILTER_FUZZ_FILTER_FUZZ_HOST_H
#define MSGFILTER_FUZZ_FILTER_FUZZ_HOST_H

#include <hostcore/host_core.h>
#include <msgfilter/entry.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"

namespace fuzzfilter {

[[noreturn]] void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// One output call: the routine and its own arguments (a record's words in
// place of its pointer).
struct Call {
  uint16_t routine = 0;
  uint8_t argc = 0;
  std::array<uint32_t, 9> args{};
  bool operator==(const Call &o) const {
    return routine == o.routine && argc == o.argc && args == o.args;
  }
};

// The output side: routines registered with the instance, a recording of
// their calls and the break answers of the read in progress.
class Output {
 public:
  Output();
  // Registers the routines with `rtns` on `proc`, this object as user1.
  void Register(const FilterRtns &rtns, FilterProc *proc, bool breakRoutine, bool textRoutines,
                bool extendedRoutines = false);
  // Whether the document in progress renders in the extended mode.
  void SetExtended(bool extended) {
    extended_ = extended;
    spans_.clear();
  }
  // Spans still open (none may be at the end of a read).
  size_t openSpans() const { return spans_.size(); }

  // Brackets an entry point; `streamRead` arms the closing-break check.
  void Enter(const char *entry, bool streamRead);
  void Leave();
  bool finalAnswered() const { return finalAnswered_; }
  const char *entry() const { return entry_; }

  // Answers for the next read: a step of the scenario, or (null) the
  // reference answers: every line break 0, the first closing break 1.
  void Answer(const ReadStep *step);

  const std::vector<Call> &calls() const { return calls_; }
  void Clear();
  // Calls since `from` other than closing breaks.
  std::vector<Call> Content(size_t from = 0) const;

 private:
  friend struct Routines;
  void Record(Call call, uintptr_t user2);
  int32_t Break(uint32_t kind, uint32_t zero, uintptr_t user2);

  std::vector<Call> calls_;
  const ReadStep *step_ = nullptr;
  size_t callsAtEnter_ = 0;
  uint32_t lineBreaks_ = 0;
  uint32_t closingBreaks_ = 0;
  const char *entry_ = nullptr;
  bool inRead_ = false;
  bool finalAnswered_ = false;
  bool extended_ = false;
  std::vector<uint32_t> spans_;
};

// One document's storage: the host core, whose breaches abort, with the
// calls refused outside an entry point and after a nonzero closing answer.
class Host {
 public:
  Host(const Document &document, const Output &output);

  HostFile storage() { return core_.file(); }
  // Only reads into this instance's buffer are accepted.
  void set_proc(const FilterProc *proc) { core_.SetReadWindow(proc->buffer, VW_BUFFER_SIZE); }

  // Counts of host calls made so far, for before/after comparisons.
  uint64_t calls() const { return core_.totalCalls(); }
  uint32_t opens() const { return core_.calls(hostcore::CallKind::kOpen); }

  // After an entry point: aborts unless the open children are exactly
  // `propertyStreamOpen ? {property stream} : {}`.
  void CheckOpenChildren(const char *after, bool propertyStreamOpen);

 private:
  static void OnBreach(void *context, const std::string &what);
  static const char *Gate(void *context);

  const Output &output_;
  hostcore::Host core_;
};

}  // namespace fuzzfilter

#endif
