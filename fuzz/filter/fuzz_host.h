// A lean host for the filter fuzz target: in-memory streams served as
// HostFile objects with injected faults, and output routines that record every
// call and answer the breaks from a script. Both check the filter's side of
// the contract as it goes and abort on the first breach, so that libFuzzer
// keeps the input:
//   - at most one child open at a time, each closed exactly once, none left
//     open after an entry point (the property stream from a successful open
//     to the section start excepted);
//   - the storage is never read, seeked, told or closed; children are never
//     queried or asked to open; open requests carry kind 11, flags 1, the
//     storage as parent and a terminated name;
//   - reads go into the instance's own buffer, never past its end;
//   - output arguments are in range, the user words are the host's, nothing
//     is called outside an entry point, and once a closing break is answered
//     with a nonzero value VwStreamRead returns without another call.
#ifndef MSGFILTER_FUZZ_FILTER_FUZZ_HOST_H
#define MSGFILTER_FUZZ_FILTER_FUZZ_HOST_H

#include <msgfilter/entry.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"

namespace fuzzfilter {

[[noreturn]] void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Compares stream names as compound files do: without regard to ASCII case.
struct NameLess {
  bool operator()(const std::string &a, const std::string &b) const;
};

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
  void Register(const FilterRtns &rtns, FilterProc *proc, bool breakRoutine, bool textRoutines);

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
};

// One document's storage.
class Host {
 public:
  Host(const Document &document, const Output &output);
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  HostFile storage();
  // Only reads into this instance's buffer are accepted.
  void set_proc(const FilterProc *proc) { proc_ = proc; }

  // Counts of host calls made so far, for before/after comparisons.
  uint64_t calls() const { return opens_ + reads_ + tells_ + queries_ + seeks_ + closes_; }
  uint32_t opens() const { return opens_; }

  // After an entry point: aborts unless the open children are exactly
  // `propertyStreamOpen ? {property stream} : {}`.
  void CheckOpenChildren(const char *after, bool propertyStreamOpen) const;

 private:
  struct File;
  static File *Self(HostFile f);
  static int32_t Close(HostFile f);
  static int32_t Read(HostFile f, void *buffer, uint32_t size, uint32_t *count);
  static int32_t Seek(HostFile f, int32_t mode, uint32_t offset);
  static int32_t Tell(HostFile f, uint32_t *position);
  static int32_t Query(HostFile f, int32_t code, int32_t arg);
  static int32_t Open(HostFile *child, int32_t kind, ChildOpenRequest *request, int32_t flags);
  void Called(const char *what);

  std::map<std::string, std::string, NameLess> streams_;
  Faults faults_;
  const Output &output_;
  const FilterProc *proc_ = nullptr;
  std::unique_ptr<File> storage_;
  std::vector<std::unique_ptr<File>> children_;
  uint32_t opens_ = 0, reads_ = 0, tells_ = 0, queries_ = 0, seeks_ = 0, closes_ = 0;
};

}  // namespace fuzzfilter

#endif
