#include "fault_injector.h"

#include <msgfilter/extended.h>
#include <test_host.h>

#include <sstream>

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

std::string Describe(const std::vector<LoggedCall> &log) {
  std::ostringstream os;
  for (const auto &c : log) {
    os << static_cast<int>(c.kind) << ":" << c.name << (c.struck ? "!" : "") << ":" << c.delivered
       << " ";
  }
  return os.str();
}

const LoggedCall &KthCall(const std::vector<LoggedCall> &log, CallKind kind, uint32_t k,
                          uint32_t *deliveredBefore) {
  uint32_t n = 0;
  uint32_t before = 0;
  for (const auto &c : log) {
    if (c.kind != kind) continue;
    if (++n == k) {
      for (const auto &e : log) {
        if (&e == &c) break;
        if (e.kind == CallKind::kRead && e.name == c.name) before += e.delivered;
      }
      if (deliveredBefore != nullptr) *deliveredBefore = before;
      return c;
    }
  }
  static const LoggedCall none{kind, "", false, 0};
  return none;
}

int OpensOf(const std::vector<LoggedCall> &log, const std::string &name) {
  int n = 0;
  for (const auto &c : log) n += c.kind == CallKind::kOpen && c.name == name;
  return n;
}

namespace {

constexpr char kProperties[] = "__properties_version1.0";

}  // namespace

Instance::Instance(Rendering rendering)
    : rendering_(rendering), rtns_(testhost::FilterLibrary::Get().Rtns()) {
  using testhost::OutputRecorder;
  proc_ = rtns_.allocProc();
  VwWord local = 0;
  rtns_.localUp(1, &local, proc_);
  for (int number : testhost::kFilterRoutines) {
    rtns_.setSoRtn(static_cast<int16_t>(number), OutputRecorder::RoutineFor(number), proc_);
  }
  if (rendering_ != Rendering::kClassic) {
    for (int number : testhost::kExtendedRoutines) {
      rtns_.setSoRtn(static_cast<int16_t>(number), OutputRecorder::RoutineFor(number), proc_);
    }
  }
  rtns_.setUser(testhost::kUser1, testhost::kUser2, proc_);
}

Instance::~Instance() { rtns_.freeProc(proc_); }

Rendered Instance::Render(const Streams &streams, Fault fault) {
  testhost::MemStorage storage;
  for (const auto &[name, bytes] : streams) storage.Put(name, bytes);
  FaultInjector injector(storage, fault);
  testhost::OutputRecorder out;
  out.set_callLimit(200'000);
  Rendered r;
  const bool extended = rendering_ != Rendering::kClassic;
  if (extended) {
    VwRequestExtended(proc_, rendering_ == Rendering::kProperties ? VW_EXTENDED_PROPERTIES : 0u);
  }
  {
    testhost::OutputRecorder::Active active(out);
    r.status = rtns_.streamOpen(injector.file(), 0, 0, 0, proc_);
    CheckHandles(storage, "streamOpen", r.status == VW_STATUS_OK);
    if (r.status == VW_STATUS_OK) {
      if (extended) {
        EXPECT_TRUE(VwExtendedAccepted(proc_));
      }
      EXPECT_EQ(rtns_.streamSection(nullptr, proc_), 0);
      CheckHandles(storage, "streamSection", false);
      EXPECT_EQ(rtns_.streamRead(injector.file(), proc_), 0);
      CheckHandles(storage, "streamRead", false);
      if (extended) {
        ReadPosition position{};
        rtns_.getData(&position, proc_);
        r.fieldState = position.fieldState;
      }
    }
  }
  EXPECT_FALSE(injector.runaway()) << "the filter kept calling the host";
  EXPECT_FALSE(out.runaway());
  EXPECT_TRUE(storage.unclosedChildren().empty());
  EXPECT_TRUE(storage.violations().empty());
  for (const auto &c : injector.log()) {
    if (c.kind == CallKind::kOpen && !c.struck && storage.Has(c.name)) {
      EXPECT_EQ(storage.opens(c.name), storage.closes(c.name)) << c.name;
    }
  }
  r.calls = out.calls();
  r.log = injector.log();
  r.struck = injector.struck();
  return r;
}

void Instance::CheckHandles(const testhost::MemStorage &storage, const char *after,
                            bool propertyStreamOpen) {
  for (size_t i = violationsSeen_; i < storage.violations().size(); ++i) {
    ADD_FAILURE() << "during " << after << ": " << storage.violations()[i];
  }
  violationsSeen_ = storage.violations().size();
  const auto open = storage.openChildren();
  if (propertyStreamOpen) {
    EXPECT_EQ(open, std::vector<std::string>{kProperties}) << "after " << after;
  } else {
    EXPECT_TRUE(open.empty()) << "after " << after << ", " << open.size() << " still open";
  }
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.name << ", " << FaultName(c.kind); }

std::vector<Case> AllCases(const std::vector<Fixture> &fixtures) {
  std::vector<Case> cases;
  for (size_t f = 0; f < fixtures.size(); ++f) {
    for (FaultKind kind :
         {FaultKind::kFailOpen, FaultKind::kFailRead, FaultKind::kShortReadOne,
          FaultKind::kShortReadHalf, FaultKind::kFailTell, FaultKind::kFailQuery}) {
      cases.push_back({f, fixtures[f].name, kind});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  std::string kind = FaultName(info.param.kind);
  for (char &c : kind) {
    if (c == ' ') c = '_';
  }
  return std::string(info.param.name) + "_" + kind;
}

void StrikeEveryCall(const Fixture &fixture, FaultKind kind, Rendering rendering,
                     const std::function<void(const Struck &)> &check) {
  const CallKind struck = StruckCall(kind);
  const Rendered clean = Instance(rendering).Render(fixture.streams, {});
  ASSERT_EQ(clean.status, VW_STATUS_OK);
  const bool extended = rendering != Rendering::kClassic;
  if (extended) {
    ASSERT_EQ(clean.fieldState, VW_EXTENDED_FINISHED);
  }
  uint32_t calls = 0;
  for (const auto &c : clean.log) calls += c.kind == struck;
  ASSERT_GT(calls, 0u);

  // One index past the last call: the fault never strikes.
  for (uint32_t k = 1; k <= calls + 1; ++k) {
    const LoggedCall &target = KthCall(clean.log, struck, k);
    SCOPED_TRACE(std::string(fixture.name) + ", " + FaultName(kind) + " at call " +
                 std::to_string(k) + " (\"" + target.name + "\")");
    Instance instance(rendering);
    const Rendered first = instance.Render(fixture.streams, {kind, k});
    const Rendered again = instance.Render(fixture.streams, {kind, k});
    EXPECT_EQ(first.struck, k <= calls);
    EXPECT_EQ(again.status, first.status);
    EXPECT_TRUE(testhost::SameCalls(again.calls, first.calls)) << "the second render differs";
    EXPECT_EQ(Describe(again.log), Describe(first.log));
    if (extended && first.status == VW_STATUS_OK) {
      EXPECT_EQ(first.fieldState, VW_EXTENDED_FINISHED) << "the document did not finish";
    }
    if (k > calls) {
      EXPECT_TRUE(testhost::SameCalls(first.calls, clean.calls));
      continue;
    }
    if (kind == FaultKind::kFailQuery) {
      EXPECT_EQ(first.status, VW_STATUS_CANNOT_OPEN);
      EXPECT_TRUE(first.calls.empty());
    }
    check({k, target, clean, first});
  }
}

}  // namespace faults
