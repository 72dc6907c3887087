// Fault injection in the extended rendering: over rich extended fixtures
// (recipients, attachments with an embedded message, the named map, 8-bit
// text in a double-byte page, the HTML body and stored parts), for every
// host call index k, nested opens included, the k-th open, read, tell or
// query fails (leaving junk, as the fault layer's host does) or the k-th read
// delivers less. Every run must finish its document, keep the handle contract
// (at most one child open, every child closed), and render the same again on
// the same instance. A short read must change nothing.
#include <gtest/gtest.h>
#include <msgfilter/extended.h>
#include <test_host.h>

#include <string>
#include <vector>

#include "fault_injector.h"

namespace {

using faults::CallKind;
using faults::FaultKind;
using faults::Fixture;
using faults::Instance;
using faults::Rendering;
using faults::Streams;
using testhost::SubstgName;
using testhost::U32;

constexpr char kProperties[] = "__properties_version1.0";
const std::string kRecip0 = "__recip_version1.0_#00000000/";
const std::string kRecip1 = "__recip_version1.0_#00000001/";
const std::string kRecip2 = "__recip_version1.0_#00000002/";
const std::string kAttach0 = "__attach_version1.0_#00000000/";
const std::string kAttach1 = "__attach_version1.0_#00000001/";
const std::string kInner = kAttach1 + "__substg1.0_3701000D/";

// Spells ASCII text as UTF-16LE with a two-byte terminator: "Eve" becomes 8 bytes.
std::string Wide(const std::string &ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out + std::string(2, '\0');
}
std::string Narrow(const std::string &bytes) { return bytes + '\0'; }

// One 16-byte property entry: the tag, the constant 6, then the value as its low and high 32 bits.
// A value of 5 gives the words 5 and 0; the 64-bit times need both.
std::string Entry(uint32_t tag, uint64_t value) {
  return U32(tag) + U32(6) + U32(static_cast<uint32_t>(value)) +
         U32(static_cast<uint32_t>(value >> 32));
}
// Puts the recipient count at offset 16 and the attachment count at 20. They must match the
// storages a fixture adds, as the 3 and 2 of RichNote do. Below 24 bytes they do not fit, and
// replace would throw or lengthen the string.
std::string Header(uint32_t size, uint32_t recipients, uint32_t attachments) {
  std::string h(size, '\0');
  if (size >= 24) {
    h.replace(16, 4, U32(recipients));
    h.replace(20, 4, U32(attachments));
  }
  return h;
}
// Built from lists of bytes because a string literal would end at its first zero byte.
std::string Guid(uint8_t set) {
  return std::string{static_cast<char>(set), 0x20, 0x06, 0, 0, 0, 0, 0} +
         std::string{static_cast<char>(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
}
// One 8-byte record of the named map. GUID numbers count from 3 for the first GUID in the stream,
// and index i stands for property 0x8000 + i. Named(0x8232, 4, 4) has 0x00040008 as its second
// word: the second GUID, property 0x8004.
std::string Named(uint32_t lid, uint32_t guid, uint32_t index) {
  return U32(lid) + U32(index << 16 | guid << 1);
}
// The cast comes before the shift because a uint16_t is promoted to int, where ids from 0x8000 up
// would reach the sign bit. `base` must end in a slash.
std::string W(uint16_t id, const std::string &base = "") {
  return base + SubstgName(static_cast<uint32_t>(id) << 16 | 0x001F);
}
std::string N(uint16_t id, const std::string &base = "") {
  return base + SubstgName(static_cast<uint32_t>(id) << 16 | 0x001E);
}

// The 8-bit strings are in the code page given by 0x3FFD, 932. The recipients differ in what they
// carry: a wide name and address, an 8-bit name with an address, an address alone. Attachment 0
// holds its data in a stream (method 1); attachment 1 holds a message (method 5), whose property
// header has 24 bytes instead of 32.
Streams RichNote() {
  Streams s = {
      {SubstgName(0x001A001Eu), Narrow("IPM.Note")},
      {kProperties, Header(32, 3, 2) + Entry(0x00390040u, 133432733110000000ull) +
                        Entry(0x0E060040u, 133432733120000000ull) + Entry(0x3FFD0003u, 932) +
                        Entry(0x3FDE0003u, 65001) + Entry(0x00170003u, 2)},
      {"__nameid_version1.0/__substg1.0_00020102", Guid(0x08)},
      {"__nameid_version1.0/__substg1.0_00030102", Named(0x8530, 3, 0)},
      {W(0x8000), Wide("Follow up")},
      {W(0x0042), Wide("Ann Smith")},
      {W(0x5D02), Wide("ann@x.org")},
      {N(0x0037), Narrow("\x82\xA0 report")},
      {SubstgName(0x10130102u), "<p>Hi &amp; bye</p>"},
      {W(0x007D), Wide("Received: from a")},
      {N(0x1035), Narrow("<id@x.org>")},
      {kRecip0 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 1)},
      {W(0x3001, kRecip0), Wide("Bob")},
      {W(0x39FE, kRecip0), Wide("bob@x.org")},
      {kRecip1 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 2)},
      {N(0x3001, kRecip1), Narrow("\x93\xFA")},
      {W(0x3003, kRecip1), Wide("cid@x.org")},
      {kRecip2 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 3)},
      {W(0x3003, kRecip2), Wide("dee@x.org")},
      {kAttach0 + kProperties, std::string(8, '\0') + Entry(0x37050003u, 1)},
      {W(0x3707, kAttach0), Wide("report.pdf")},
      {W(0x370E, kAttach0), Wide("application/pdf")},
      {W(0x3712, kAttach0), Wide("r@1")},
      {kAttach0 + "__substg1.0_37010102", std::string(3000, 'p')},
      {kAttach1 + kProperties, std::string(8, '\0') + Entry(0x37050003u, 5)},
      {W(0x3707, kAttach1), Wide("fwd.msg")},
      {kInner + kProperties, Header(24, 0, 0)},
      {W(0x0037, kInner), Wide("Lunch?")},
      {W(0x0C1A, kInner), Wide("Eve")},
  };
  return s;
}

Streams Appointment() {
  std::string body;
  for (int line = 0; body.size() < 4500; ++line)
    body += "\x93\xFA line " + std::to_string(line) + "\r\n";
  return {
      {SubstgName(0x001A001Fu), Wide("IPM.Appointment")},
      {kProperties, Header(32, 0, 0) + Entry(0x80010040u, 133432733110000000ull) +
                        Entry(0x80020040u, 133432769110000000ull) + Entry(0x8003000Bu, 1) +
                        Entry(0x3FF10003u, 0x0411)},
      {"__nameid_version1.0/__substg1.0_00020102", Guid(0x04) + Guid(0x02)},
      {"__nameid_version1.0/__substg1.0_00030102",
       Named(0x8208, 4, 0) + Named(0x820D, 4, 1) + Named(0x820E, 4, 2) + Named(0x8215, 4, 3) +
           Named(0x8232, 4, 4) + Named(0x8233, 4, 5) + Named(0x8216, 4, 6)},
      {SubstgName(0x80050102u), U32(static_cast<uint32_t>(-540)) + std::string(44, '\0')},
      {SubstgName(0x80060102u), std::string(84, '\x04')},
      {W(0x8000), Wide("Room 4")},
      {N(0x8004), Narrow("every \x93\xFA")},
      {W(0x0037), Wide("Review")},
      {W(0x0E04), Wide("Ann; Bob")},
      {N(0x1000), Narrow(body)},
  };
}

// A one-off entry id of UTF-16LE strings (`wide`) or 8-bit ones.
std::string OneOff(const std::string &name, const std::string &type, const std::string &address,
                   bool wide) {
  std::string id(4, '\0');
  id += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
  id += wide ? std::string("\0\0\0\x80", 4) : std::string(4, '\0');
  for (const std::string *text : {&name, &type, &address}) id += wide ? Wide(*text) : Narrow(*text);
  return id;
}

// A sender and a recipient known by their Exchange addresses and one-off
// entry ids, a reply-to list, categories by a string name, the item's
// times, the thread's references and an attachment without a method.
Streams People() {
  const std::string ann = OneOff("Ann", "SMTP", "ann@x.org", true);
  const std::string bob = OneOff("Bob", "SMTP", "bob@x.org", false);
  std::string list = U32(2) + U32(static_cast<uint32_t>(8 + ((ann.size() + 3) & ~3u) + bob.size()));
  list += U32(static_cast<uint32_t>(ann.size())) + ann;
  list.resize((list.size() + 3) & ~std::size_t{3}, '\0');
  list += U32(static_cast<uint32_t>(bob.size())) + bob;
  const std::string keywords = Wide("Keywords").substr(0, 16);
  return {
      {SubstgName(0x001A001Eu), Narrow("IPM.Note")},
      {kProperties, Header(32, 1, 1) + Entry(0x30070040u, 133432733110000000ull) +
                        Entry(0x30080040u, 133432733120000000ull)},
      {"__nameid_version1.0/__substg1.0_00020102", Guid(0x08)},
      {"__nameid_version1.0/__substg1.0_00030102",
       Named(0x8530, 3, 0) + U32(0) + U32(1u << 16 | 2u << 1 | 1u)},
      {"__nameid_version1.0/__substg1.0_00040102", U32(16) + keywords},
      {SubstgName(0x8001101Fu), U32(8) + U32(10)},
      {SubstgName(0x8001101Fu) + "-00000000", Wide("Red")},
      {SubstgName(0x8001101Fu) + "-00000001", Wide("Blue")},
      {W(0x0C1A), Wide("Ann")},
      {W(0x0C1F), Wide("/O=EX/CN=ANN")},
      {W(0x0C1E), Wide("EX")},
      {SubstgName(0x0C190102u), ann},
      {SubstgName(0x004F0102u), list},
      {W(0x0050), Wide("Ann; Bob")},
      {N(0x1039), Narrow("<a@x.org> <b@x.org>")},
      {kRecip0 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 1)},
      {W(0x3001, kRecip0), Wide("Bob")},
      {W(0x3003, kRecip0), Wide("/O=EX/CN=BOB")},
      {N(0x3002, kRecip0), Narrow("EX")},
      {kRecip0 + "__substg1.0_0FFF0102", bob},
      {kAttach0 + kProperties, std::string(8, '\0')},
      {kAttach0 + "__substg1.0_37010102", std::string(100, 'd')},
  };
}

// A meeting's answer and its attendees: an organizer, answers of each kind,
// a track status out of range and a flags word of the wrong type; a name
// that is its address, compared from both streams.
Streams Meeting() {
  const std::string kRecip3 = "__recip_version1.0_#00000003/";
  return {
      {SubstgName(0x001A001Eu), Narrow("IPM.Schedule.Meeting.Resp.Neg")},
      {kProperties, Header(32, 4, 0)},
      {W(0x0037), Wide("Declined: Review")},
      {kRecip0 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 1) + Entry(0x5FFD0003u, 3) +
                                  Entry(0x5FFF0003u, 1)},
      {W(0x3001, kRecip0), Wide("olga@x.org")},
      {W(0x39FE, kRecip0), Wide("olga@x.org")},
      {kRecip1 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 1) + Entry(0x5FFD0003u, 1) +
                                  Entry(0x5FFF0003u, 4)},
      {N(0x3001, kRecip1), Narrow("Bob")},
      {W(0x3003, kRecip1), Wide("bob@x.org")},
      {kRecip2 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 2) + Entry(0x5FFD0003u, 1) +
                                  Entry(0x5FFF0003u, 9)},
      {W(0x3001, kRecip2), Wide("Carol")},
      {W(0x39FE, kRecip2), Wide("carol@x.org")},
      {kRecip3 + kProperties, std::string(8, '\0') + Entry(0x0C150003u, 3) + Entry(0x5FFD0002u, 2) +
                                  Entry(0x5FFF0003u, 5)},
      {W(0x3001, kRecip3), Wide("Room")},
      {W(0x39FE, kRecip3), Wide("room@x.org")},
  };
}

const std::vector<Fixture> &Fixtures() {
  static const std::vector<Fixture> fixtures = {{"rich_note", RichNote()},
                                                {"appointment", Appointment()},
                                                {"people", People()},
                                                {"meeting", Meeting()}};
  return fixtures;
}

class ExtendedFaultTable : public ::testing::TestWithParam<faults::Case> {};

TEST_P(ExtendedFaultTable, EveryCallIndex) {
  const FaultKind kind = GetParam().kind;
  const bool shortRead = kind == FaultKind::kShortReadOne || kind == FaultKind::kShortReadHalf;
  const auto check = [&](const faults::Struck &run) {
    if (shortRead) {
      EXPECT_TRUE(testhost::SameCalls(run.faulted.calls, run.clean.calls))
          << "a short read changed the output";
    }
  };
  faults::StrikeEveryCall(Fixtures()[GetParam().fixture], kind, Rendering::kExtended, check);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtendedFaultTable,
                         ::testing::ValuesIn(faults::AllCases(Fixtures())), faults::CaseName);

// The same for the property dump, which opens every stream it names.
class PropertyDumpFaultTable : public ::testing::TestWithParam<faults::Case> {};

TEST_P(PropertyDumpFaultTable, EveryCallIndex) {
  const FaultKind kind = GetParam().kind;
  const bool shortRead = kind == FaultKind::kShortReadOne || kind == FaultKind::kShortReadHalf;
  faults::StrikeEveryCall(Fixtures()[GetParam().fixture], kind, Rendering::kProperties,
                          [&](const faults::Struck &run) {
                            if (shortRead) {
                              EXPECT_TRUE(testhost::SameCalls(run.faulted.calls, run.clean.calls))
                                  << "a short read changed the output";
                            }
                          });
}

INSTANTIATE_TEST_SUITE_P(Faults, PropertyDumpFaultTable,
                         ::testing::ValuesIn(faults::AllCases(Fixtures())), faults::CaseName);

// The fixtures reach what the table is for: nested opens, records, spans,
// extended fields.
TEST(ExtendedFaultFixtures, ReachTheExtendedCalls) {
  size_t below = 0;  // dump records below the message, in all
  for (const Fixture &fixture : Fixtures()) {
    SCOPED_TRACE(fixture.name);
    const faults::Rendered clean = Instance(Rendering::kExtended).Render(fixture.streams, {});
    size_t nested = 0;
    size_t extended = 0;
    for (const auto &c : clean.log)
      nested += c.kind == CallKind::kOpen && c.name.find('/') != std::string::npos;
    for (const auto &c : clean.calls) {
      extended += c.routine >= VW_SO_SPAN_BEGIN ||
                  (c.routine == VW_SO_LABEL && c.args[0] >= VW_XLABEL_FIRST);
    }
    EXPECT_GT(nested, 3u);
    EXPECT_GT(extended, 3u);
    if (fixture.name == std::string("meeting")) {
      // Its answers, and the notices of its two damaged attendees.
      size_t answers = 0;
      size_t notices = 0;
      for (const auto &c : clean.calls) {
        answers += c.routine == VW_SO_SPAN_BEGIN && c.args[0] == VW_SPAN_RESPONSE;
        notices += c.routine == VW_SO_NOTICE && c.args[0] == VW_NOTICE_ATTENDEE;
      }
      EXPECT_EQ(answers, 2u);
      EXPECT_EQ(notices, 2u);
    }
    // The dump: records of the message's entries, and of a recipient's or an
    // attachment's where the fixture has them.
    const faults::Rendered dump = Instance(Rendering::kProperties).Render(fixture.streams, {});
    size_t records = 0;
    for (const auto &c : dump.calls) {
      records += c.routine == VW_SO_PROPERTY;
      below += c.routine == VW_SO_PROPERTY && c.args[0] != VW_WHERE_MESSAGE;
    }
    EXPECT_GE(records, 2u);
  }
  EXPECT_GT(below, 3u);
}

}  // namespace
