/*
 * Turns one Fault into settings of the in-memory storage, which then does the failing itself while
 * the filter runs. Afterwards the storage's events are translated into a log of calls, and the
 * struck call is found by counting calls of its kind up to k. That count has to agree with the
 * storage's own numbering, or the log would mark the wrong call.
 */
#include "fault_injector.h"

namespace faults {

namespace {

// A render of the fixtures makes a few hundred host calls.
constexpr size_t kRunawayCalls = 100'000;

}  // namespace

// The default takes in the failing and both short reads, but kNone as well, so log() tests for
// kNone first.
CallKind StruckCall(FaultKind kind) {
  switch (kind) {
    case FaultKind::kFailOpen:
      return CallKind::kOpen;
    case FaultKind::kFailTell:
      return CallKind::kTell;
    case FaultKind::kFailQuery:
      return CallKind::kQuery;
    default:
      return CallKind::kRead;
  }
}

const char *FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return "none";
    case FaultKind::kFailOpen:
      return "failing open";
    case FaultKind::kFailRead:
      return "failing read";
    case FaultKind::kShortReadOne:
      return "read of one byte";
    case FaultKind::kShortReadHalf:
      return "read of half";
    case FaultKind::kFailTell:
      return "failing tell";
    case FaultKind::kFailQuery:
      return "failing query";
  }
  return "?";
}

FaultInjector::FaultInjector(testhost::MemStorage &storage, Fault fault)
    : storage_(storage), fault_(fault) {
  testhost::Faults &f = storage.faults();
  f.junkOnFail = true;  // a failing host need not leave a sensible count or position
  f.callLimit = kRunawayCalls;
  switch (fault.kind) {
    case FaultKind::kNone:
      break;
    case FaultKind::kFailOpen:
      f.failOpenCalls = {fault.k};
      break;
    case FaultKind::kFailRead:
      f.failReadCalls = {fault.k};
      break;
    case FaultKind::kShortReadOne:
      f.shortReadAt = fault.k;
      f.shortReadCount = 1;
      break;
    case FaultKind::kShortReadHalf:
      f.shortReadAt = fault.k;
      f.shortReadHalf = true;
      break;
    case FaultKind::kFailTell:
      f.failTellCalls = {fault.k};
      break;
    case FaultKind::kFailQuery:
      f.failQueryCalls = {fault.k};
      break;
  }
}

// Rebuilt from the storage's events at each call, into one shared vector. count() and struck()
// call it too, so a reference or iterator from an earlier call must not be in use across them.
const std::vector<LoggedCall> &FaultInjector::log() const {
  log_.clear();
  // One counter per CallKind, indexed by its value; a fifth kind needs a larger array.
  uint32_t counts[4] = {};
  for (const testhost::HostEvent &e : storage_.events()) {
    CallKind kind;
    switch (e.kind) {
      case testhost::HostEvent::Kind::kOpen:
        kind = CallKind::kOpen;
        break;
      case testhost::HostEvent::Kind::kRead:
        kind = CallKind::kRead;
        break;
      case testhost::HostEvent::Kind::kTell:
        kind = CallKind::kTell;
        break;
      case testhost::HostEvent::Kind::kQuery:
        kind = CallKind::kQuery;
        break;
      default:
        continue;
    }
    const uint32_t n = ++counts[static_cast<int>(kind)];
    const bool strike =
        fault_.kind != FaultKind::kNone && StruckCall(fault_.kind) == kind && n == fault_.k;
    // A failed read may leave junk as its count, so the count is taken when the result is 0 and
    // otherwise logged as 0.
    const uint32_t delivered = kind == CallKind::kRead && e.result == 0 ? e.b : 0;
    log_.push_back({kind, e.name, strike, delivered});
  }
  return log_;
}

uint32_t FaultInjector::count(CallKind kind) const {
  uint32_t n = 0;
  for (const LoggedCall &c : log()) n += c.kind == kind;
  return n;
}

// False when the run made fewer than k calls of the struck kind.
bool FaultInjector::struck() const {
  for (const LoggedCall &c : log()) {
    if (c.struck) return true;
  }
  return false;
}

}  // namespace faults
