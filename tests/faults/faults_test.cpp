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

#include <algorithm>
#include <string>
#include <vector>

#include "fault_injector.h"

namespace {

using faults::FaultKind;
using faults::Fixture;
using faults::Instance;
using faults::KthCall;
using faults::LoggedCall;
using faults::OpensOf;
using faults::Rendered;
using faults::Streams;
using faults::Struck;
using testhost::PropertyStream;
using testhost::SubstgName;
using testhost::Text;

constexpr char kClass[] = "__substg1.0_001A001E";
constexpr char kWideClass[] = "__substg1.0_001A001F";
constexpr char kProperties[] = "__properties_version1.0";
constexpr uint32_t kListTag = 0x8005101Eu;

// ---- The fixture messages --------------------------------------------------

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

Rendered Clean(const Streams &streams) { return Instance().Render(streams, {}); }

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

class FaultTable : public ::testing::TestWithParam<faults::Case> {};

TEST_P(FaultTable, EveryCallIndex) {
  const Fixture &fixture = Fixtures()[GetParam().fixture];
  const FaultKind kind = GetParam().kind;
  faults::StrikeEveryCall(fixture, kind, faults::Rendering::kClassic, [&](const Struck &run) {
    if (kind == FaultKind::kFailQuery) {
      EXPECT_EQ(OpensOf(run.faulted.log, run.target.name) + OpensOf(run.faulted.log, kClass), 0);
      return;
    }
    Streams counterpart;
    if (Counterpart(fixture, kind, run.clean, run.faulted, run.k, &counterpart)) {
      const Rendered expected = Clean(counterpart);
      EXPECT_EQ(run.faulted.status, expected.status);
      EXPECT_TRUE(testhost::SameCalls(run.faulted.calls, expected.calls))
          << "differs from a clean render of the message the fault stands for";
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(faults::AllCases(Fixtures())),
                         faults::CaseName);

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
