// Fault injection, exhaustively: for each fixture message and for every host
// call index k, the k-th open, read, tell or query fails, or the k-th read
// delivers fewer bytes than it could. Every run must finish, keep the handle
// contract (checked by the in-memory host after every entry point), close
// every child it opened, and give the same output when the same document is
// rendered again on the same instance.
//
// Beyond that, each fault has a counterpart in the message itself, and the
// render must match a clean render of that counterpart:
//   - a failing open of a stream: the message without that stream;
//   - a short read: the message as it is (nothing skipped, nothing read
//     twice), except for the 8-byte read of the class stream, whose missing
//     bytes count as zero: the class cut to what was delivered;
//   - a failing read of a field stream after p bytes: the stream with every
//     byte from p on replaced by a zero byte (a failed read ends the stream;
//     its size, measured at the open, still decides the header);
//   - a failing tell of a stream larger than one byte: the message as it is
//     (an unknown size counts as large), except for the list stream, whose
//     size is the number of values;
//   - a failing query: status -2, no stream opened, no output.
// The property stream's failed reads have no such counterpart (the reader
// takes a failed refill as the end and tries again at the same offset), so
// they are held to the contract and repeatability only.
#include <gtest/gtest.h>
#include <test_host.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fault_injector.h"

namespace {

using faults::CallKind;
using faults::Fault;
using faults::FaultInjector;
using faults::FaultKind;
using faults::LoggedCall;
using testhost::Calls;
using testhost::MemStorage;
using testhost::OutputRecorder;
using testhost::PropertyStream;
using testhost::SubstgName;
using testhost::Text;

using Streams = std::map<std::string, std::string>;

constexpr char kClass[] = "__substg1.0_001A001E";
constexpr char kWideClass[] = "__substg1.0_001A001F";
constexpr char kProperties[] = "__properties_version1.0";
constexpr uint32_t kListTag = 0x8005101Eu;

// ---- The fixture messages --------------------------------------------------

struct Fixture {
  const char *name;
  Streams streams;
};

Streams Note() {
  return {
      {kClass, Text("IPM.Note")},
      {kProperties, PropertyStream()
                        .Entry(testhost::kTagImportance, 2)
                        .Entry(testhost::kTagSensitivity, 3)
                        .Entry(0x0E070003u, 9)},
      {SubstgName(0x0E04001Eu), Text("Ann; Bob")},
      {SubstgName(0x0E03001Eu), ""},
      {SubstgName(0x0037001Eu), Text("Quarterly report")},
      {SubstgName(0x800A001Eu), Text("Follow up")},
      {SubstgName(0x1000001Eu), Text("Hello\r\nSee the figures.\r\n\r\nBye")},
  };
}

Streams Appointment() {
  return {
      {kClass, Text("IPM.Appointment")},
      {kProperties, PropertyStream()
                        .Entry(testhost::kTagImportance, 0)
                        .Entry(testhost::kTagAppointmentMarker, 0xFFFFFFFFu)
                        .Entry(0x8208001Eu, 7)
                        .Entry(testhost::kTagSensitivity, 1)},
      {SubstgName(0x0E04001Eu), Text("Room owners")},
      {SubstgName(0x0037001Eu), Text("Design review")},
      {SubstgName(0x8208001Eu), Text("Room 4")},
      {SubstgName(0x1000001Eu), Text("Agenda:\r\n\t1. Faults\r\n\t2. Limits")},
  };
}

Streams Contact() {
  return {
      {kClass, Text("IPM.Contact")},
      {kProperties, PropertyStream().Entry(testhost::kTagImportance, 1)},
      {SubstgName(0x0037001Eu), Text("Ann Smith")},
      {SubstgName(0x3A17001Eu), Text("Engineer")},
      {SubstgName(0x3A08001Eu), Text("555 0101")},
      {SubstgName(0x3A09001Eu), Text("555 0102")},
      {SubstgName(0x3A16001Eu), Text("Acme")},
      {SubstgName(0x8015001Eu), Text("Smith, Ann")},
      {SubstgName(0x3A51001Eu), Text("example.org")},
  };
}

Streams List() {
  Streams s = {
      {kClass, Text("IPM.Note")},
      {kProperties, PropertyStream().Entry(kListTag).Entry(testhost::kTagImportance, 1)},
      {SubstgName(0x0E04001Eu), Text("Ann")},
      {SubstgName(0x0037001Eu), Text("Colours")},
      {SubstgName(kListTag), testhost::U32(4) + testhost::U32(6) + testhost::U32(5)},
      {SubstgName(0x1000001Eu), Text("Three of them.")},
  };
  const char *values[] = {"red", "green", "blue"};
  for (uint32_t i = 0; i < 3; ++i) s[testhost::ListValueName(kListTag, i)] = Text(values[i]);
  return s;
}

// A body of several 2048-byte blocks, and a property stream of two.
Streams LongBody() {
  std::string body;
  for (int line = 0; body.size() < 5000; ++line) {
    body += "Line " + std::to_string(line) + "\tof the long body, with a tab.\r\n";
  }
  PropertyStream properties;
  for (uint32_t i = 0; i < 150; ++i) properties.Entry(0x0E070003u, i);
  properties.Entry(testhost::kTagImportance, 2);
  return {
      {kClass, Text("IPM.Note")},
      {kProperties, properties},
      {SubstgName(0x0037001Eu), Text("Long")},
      {SubstgName(0x1000001Eu), Text(body)},
  };
}

std::string Utf16(const std::string &text) {
  std::string out;
  for (char c : text) out += std::string{c, '\0'};
  return out + std::string(2, '\0');
}

// A wide document: its class and strings in UTF-16LE streams (type 001F),
// the body across blocks, a wide list.
Streams WideNote() {
  constexpr uint32_t kWideList = 0x8005101Fu;
  std::string body;
  for (int line = 0; body.size() < 3000; ++line) {
    body += "Wide line " + std::to_string(line) + "\r\n";
  }
  Streams s = {
      {"__substg1.0_001A001F", Utf16("IPM.Note")},
      {kProperties, PropertyStream().Entry(kWideList).Entry(testhost::kTagImportance, 0)},
      {SubstgName(0x0E04001Fu), Utf16("Ann")},
      {SubstgName(0x0037001Fu), Utf16("Wide")},
      {SubstgName(kWideList), testhost::U32(8) + testhost::U32(10)},
      {SubstgName(0x1000001Fu), Utf16(body)},
  };
  s[testhost::ListValueName(kWideList, 0)] = Utf16("red");
  s[testhost::ListValueName(kWideList, 1)] = Utf16("blue");
  return s;
}

const std::vector<Fixture> &Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"note", Note()}, {"appointment", Appointment()}, {"contact", Contact()},
      {"list", List()}, {"long_body", LongBody()},      {"wide_note", WideNote()},
  };
  return fixtures;
}

// ---- Rendering through the fault layer ------------------------------------

struct Rendered {
  int16_t status = 0;
  Calls calls;  // every output call of the document
  std::vector<LoggedCall> log;
  bool struck = false;
};

std::string Describe(const std::vector<LoggedCall> &log) {
  std::ostringstream os;
  for (const auto &c : log) {
    os << static_cast<int>(c.kind) << ":" << c.name << (c.struck ? "!" : "") << ":" << c.delivered
       << " ";
  }
  return os.str();
}

class Instance {
 public:
  Instance() : rtns_(testhost::FilterLibrary::Get().Rtns()) {
    proc_ = rtns_.allocProc();
    VwWord local = 0;
    rtns_.localUp(1, &local, proc_);
    for (int number : testhost::kFilterRoutines) {
      rtns_.setSoRtn(static_cast<int16_t>(number), OutputRecorder::RoutineFor(number), proc_);
    }
    rtns_.setUser(testhost::kUser1, testhost::kUser2, proc_);
  }
  ~Instance() { rtns_.freeProc(proc_); }
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  // One document, opened, started and read in one call with every line break
  // answered 0 and the closing break 1.
  Rendered Render(const Streams &streams, Fault fault) {
    MemStorage storage;
    for (const auto &[name, bytes] : streams) storage.Put(name, bytes);
    FaultInjector injector(storage, fault);
    OutputRecorder out;
    out.set_callLimit(200'000);
    Rendered r;
    {
      OutputRecorder::Active active(out);
      r.status = rtns_.streamOpen(injector.file(), 0, 0, 0, proc_);
      CheckHandles(storage, "streamOpen", r.status == VW_STATUS_OK);
      if (r.status == VW_STATUS_OK) {
        EXPECT_EQ(rtns_.streamSection(nullptr, proc_), 0);
        CheckHandles(storage, "streamSection", false);
        EXPECT_EQ(rtns_.streamRead(injector.file(), proc_), 0);
        CheckHandles(storage, "streamRead", false);
      }
    }
    EXPECT_FALSE(injector.runaway()) << "the filter kept calling the host";
    EXPECT_FALSE(out.runaway());
    EXPECT_TRUE(storage.unclosedChildren().empty());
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

 private:
  void CheckHandles(const MemStorage &storage, const char *after, bool propertyStreamOpen) {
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

  FilterRtns rtns_;
  FilterProc *proc_ = nullptr;
  size_t violationsSeen_ = 0;
};

Rendered Clean(const Streams &streams) { return Instance().Render(streams, {}); }

// The k-th logged call of `kind`, and the bytes delivered on the same stream
// before it.
const LoggedCall &KthCall(const std::vector<LoggedCall> &log, CallKind kind, uint32_t k,
                          uint32_t *deliveredBefore = nullptr) {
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

// The message that the fault at call k stands for, or false when it has none.
bool Counterpart(const Fixture &fixture, FaultKind kind, const Rendered &clean,
                 const Rendered &faulted, uint32_t k, Streams *out) {
  *out = fixture.streams;
  uint32_t before = 0;
  const LoggedCall &call = KthCall(faulted.log, faults::StruckCall(kind), k, &before);
  const auto stream = out->find(call.name);
  switch (kind) {
    case FaultKind::kFailOpen:
      if (OpensOf(clean.log, call.name) != 1) return false;
      out->erase(call.name);
      return true;
    case FaultKind::kShortReadOne:
    case FaultKind::kShortReadHalf:
      if (call.name == kClass || call.name == kWideClass) (*out)[call.name].resize(call.delivered);
      return true;
    case FaultKind::kFailRead:
      if (call.name == kProperties || stream == out->end()) return false;
      if (before < stream->second.size()) {
        std::fill(stream->second.begin() + before, stream->second.end(), '\0');
      }
      return true;
    case FaultKind::kFailTell:
      return stream != out->end() && stream->second.size() > 2 &&
             call.name != SubstgName(kListTag) && call.name != SubstgName(kListTag | 1u);
    default:
      return false;
  }
}

// ---- The table -------------------------------------------------------------

struct Case {
  size_t fixture;
  FaultKind kind;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << Fixtures()[c.fixture].name << ", " << faults::FaultName(c.kind);
}

class FaultTable : public ::testing::TestWithParam<Case> {};

TEST_P(FaultTable, EveryCallIndex) {
  const Fixture &fixture = Fixtures()[GetParam().fixture];
  const FaultKind kind = GetParam().kind;
  const CallKind struck = faults::StruckCall(kind);
  const Rendered clean = Clean(fixture.streams);
  ASSERT_EQ(clean.status, VW_STATUS_OK);
  uint32_t calls = 0;
  for (const auto &c : clean.log) calls += c.kind == struck;
  ASSERT_GT(calls, 0u);

  // One index past the last call: the fault never strikes.
  for (uint32_t k = 1; k <= calls + 1; ++k) {
    const LoggedCall &target = KthCall(clean.log, struck, k);
    SCOPED_TRACE(std::string(fixture.name) + ", " + faults::FaultName(kind) + " at call " +
                 std::to_string(k) + " (\"" + target.name + "\")");
    Instance instance;
    const Rendered first = instance.Render(fixture.streams, {kind, k});
    const Rendered again = instance.Render(fixture.streams, {kind, k});
    EXPECT_EQ(first.struck, k <= calls);
    EXPECT_EQ(again.status, first.status);
    EXPECT_TRUE(testhost::SameCalls(again.calls, first.calls)) << "the second render differs";
    EXPECT_EQ(Describe(again.log), Describe(first.log));

    if (k > calls) {
      EXPECT_TRUE(testhost::SameCalls(first.calls, clean.calls));
      continue;
    }
    if (kind == FaultKind::kFailQuery) {
      EXPECT_EQ(first.status, VW_STATUS_CANNOT_OPEN);
      EXPECT_EQ(OpensOf(first.log, target.name) + OpensOf(first.log, kClass), 0);
      EXPECT_TRUE(first.calls.empty());
      continue;
    }
    Streams counterpart;
    if (Counterpart(fixture, kind, clean, first, k, &counterpart)) {
      const Rendered expected = Clean(counterpart);
      EXPECT_EQ(first.status, expected.status);
      EXPECT_TRUE(testhost::SameCalls(first.calls, expected.calls))
          << "differs from a clean render of the message the fault stands for";
    }
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (size_t f = 0; f < Fixtures().size(); ++f) {
    for (FaultKind kind :
         {FaultKind::kFailOpen, FaultKind::kFailRead, FaultKind::kShortReadOne,
          FaultKind::kShortReadHalf, FaultKind::kFailTell, FaultKind::kFailQuery}) {
      cases.push_back({f, kind});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  std::string kind = faults::FaultName(info.param.kind);
  for (char &c : kind) {
    if (c == ' ') c = '_';
  }
  return std::string(Fixtures()[info.param.fixture].name) + "_" + kind;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(AllCases()), CaseName);

// The fixtures mean what they say: every kind shows its fields, so that the
// table above strikes calls that matter.
TEST(FaultFixtures, RenderTheirFields) {
  for (const Fixture &fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    const Rendered clean = Clean(fixture.streams);
    EXPECT_EQ(clean.status, VW_STATUS_OK);
    size_t labels = 0;
    size_t chars = 0;
    for (const auto &c : clean.calls) {
      labels += c.routine == VW_SO_LABEL;
      chars += c.routine == VW_SO_CHAR;
    }
    EXPECT_GE(labels, 2u);
    EXPECT_GT(chars, 10u);
    for (const auto &[name, bytes] : fixture.streams) {
      if (bytes.size() > 1) {
        EXPECT_EQ(OpensOf(clean.log, name), 1) << name;
      }
    }
  }
}

}  // namespace
