// Writes the seed corpus of the filter fuzz target: small messages of each
// kind in the input layout of scenario.cpp, some with stops, saved positions
// and faults. Usage: filter_fuzz_seeds DIR
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using fuzzfilter::Encoder;
namespace c = fuzzfilter::choice;

struct Entry {
  uint8_t tag;
  uint8_t value;  // index into the decoder's eight values
};

struct Message {
  uint8_t cls = c::kNote;
  uint8_t wideClass = 0;  // with c::kWideClass: the class, as for 8-bit ones
  uint8_t rawClass = 0;   // with c::kRawClass: bit 4 and a meeting class's number
  std::vector<Entry> entries;
  std::map<int, std::string> fields;  // choice::k* -> text (a zero byte is added)
  std::map<int, int> repeat;          // choice::k* -> r: the text repeated 8 * (r + 1) times
  std::vector<std::string> listA;
  uint8_t faultMask = 0;
  std::vector<uint8_t> faultBytes;
  struct Read {
    uint32_t answers = 0;
    uint8_t closing = 0;
  };
  std::vector<Read> reads{Read{}};

  // The extended part, written in an extended scenario (setup bit 4).
  struct Str {
    std::string bytes;  // UTF-16LE pairs when the owner is wide
  };
  struct Recipient {
    uint8_t type = 1;
    uint8_t mask = 0;
    std::vector<std::string> strings;  // one per set bit of name, address, SMTP
    uint8_t flags = 0, track = 0;      // with kFlags, kTrack
  };
  struct Attachment {
    uint8_t method = 1;
    uint8_t mask = 0;
    std::vector<std::string> strings;  // long name, MIME type, content id as set
    uint16_t dataSize = 0;
    std::string innerSubject, innerSender;
  };
  struct NamedEntry {
    uint8_t lid;   // index into fuzzfilter::extended::kLids; past it, `raw`
    uint8_t guid;  // 2 appointment, 3 task, 4 address, 5 common; bit 3 a string name
    uint32_t value;
    uint16_t raw = 0;  // a LID, or a string name's offset
  };
  struct Extended {
    uint8_t request = fuzzfilter::extended::kRequest;
    uint8_t page = 0xFF;  // index into kPages, 0xFF none
    uint16_t locale = 0;
    uint8_t internetPage = 0xFF;
    uint64_t sent = 0;
    std::vector<Recipient> recipients;
    std::vector<Attachment> attachments;
    uint8_t namedFlags = 0;  // bit 4 no map, bit 5 damaged
    std::vector<NamedEntry> named;
    uint16_t htmlLength = 0;
    std::string htmlPiece;
    std::string people;  // the people part as encoded, with kPeople
  } ext;
};

// Value indexes of the decoder: 0, 1, 2, 3, 4, 255, 0xFFFFFFFF, 0x80000000.
constexpr uint8_t kV0 = 0, kV1 = 1, kV2 = 2, kV3 = 3, kVNone = 6;
constexpr uint8_t kExtendedScenario = 0x10;

void Write(Encoder &e, const Message &m) {
  e.U8(m.cls);
  if (m.cls == c::kWideClass) e.U8(m.wideClass);
  if (m.cls == c::kRawClass) e.U8(m.rawClass);
  e.U8(static_cast<uint8_t>(m.entries.size()));
  for (const Entry &entry : m.entries) e.U8(entry.tag).U8(entry.value);
  e.U8(0);  // tail: nothing cut
  uint16_t presence = 0;
  for (const auto &[field, text] : m.fields)
    presence = static_cast<uint16_t>(presence | (1u << field));
  e.U16(presence);
  for (const auto &[field, text] : m.fields) {
    auto r = m.repeat.find(field);
    e.U8(static_cast<uint8_t>(text.size() | 0x40 | (r != m.repeat.end() ? 0x80 : 0)));
    e.Bytes(text);
    if (r != m.repeat.end()) e.U8(static_cast<uint8_t>(r->second));
  }
  e.U8(static_cast<uint8_t>(m.listA.size()));
  for (const std::string &value : m.listA)
    e.U8(static_cast<uint8_t>(value.size() | 0x20)).Bytes(value);
  e.U8(m.faultMask);
  for (uint8_t b : m.faultBytes) e.U8(b);
  e.U8(static_cast<uint8_t>(m.reads.size() - 1));
  for (const auto &read : m.reads) e.U32(read.answers).U8(read.closing);
}

void WriteString(Encoder &e, const std::string &bytes) {
  e.U8(static_cast<uint8_t>(bytes.size() | 0x40)).Bytes(bytes);
}

void WriteExtended(Encoder &e, const Message::Extended &x) {
  e.U8(x.request).U8(x.page).U16(x.locale).U8(x.internetPage);
  e.U32(static_cast<uint32_t>(x.sent)).U32(static_cast<uint32_t>(x.sent >> 32));
  e.U8(static_cast<uint8_t>(x.recipients.size()));
  for (const auto &r : x.recipients) {
    e.U8(r.type).U8(r.mask);
    if (r.mask & fuzzfilter::extended::kFlags) e.U8(r.flags);
    if (r.mask & fuzzfilter::extended::kTrack) e.U8(r.track);
    for (const std::string &text : r.strings) WriteString(e, text);
  }
  e.U8(static_cast<uint8_t>(x.attachments.size()));
  for (const auto &a : x.attachments) {
    e.U8(a.method).U8(a.mask);
    for (const std::string &text : a.strings) WriteString(e, text);
    if (a.mask & fuzzfilter::extended::kData) e.U16(a.dataSize);
    if (a.method == 5 && (a.mask & fuzzfilter::extended::kInner)) {
      WriteString(e, a.innerSubject);
      WriteString(e, a.innerSender);
    }
  }
  e.U8(static_cast<uint8_t>(x.named.size() | x.namedFlags));
  constexpr size_t kLidCount = sizeof fuzzfilter::extended::kLids / sizeof(uint16_t);
  for (const auto &n : x.named) {
    e.U8(n.lid);
    if (n.lid >= kLidCount) e.U16(n.raw);
    e.U8(n.guid).U32(n.value);
  }
  e.U16(x.htmlLength);
  if (x.htmlLength != 0) WriteString(e, x.htmlPiece);
  if (x.request & fuzzfilter::extended::kPeople) e.Bytes(x.people);
}

std::string Seed(const std::vector<Message> &documents, uint8_t setup = 0) {
  Encoder e;
  e.U8(setup);
  for (const Message &m : documents) {
    Write(e, m);
    if (setup & kExtendedScenario) WriteExtended(e, m.ext);
  }
  return e.bytes();
}

Message Note() {
  Message m;
  m.entries = {{c::kImportance, kV1}, {c::kSensitivity, kV0}};
  m.fields = {{c::kTo, "Ann"}, {c::kSubject, "Hi"}, {c::kBody, "Hello\r\nBye"}};
  return m;
}

std::string Utf16(const std::string &text) {
  std::string out;
  for (char ch : text) out += std::string{ch, '\0'};
  return out + '\0';  // with the zero byte the writer adds: one zero unit
}

// UTF-16LE pairs, for the extended part's wide strings.
std::string Pairs(const std::string &text) {
  std::string out;
  for (char ch : text) out += std::string{ch, '\0'};
  return out;
}

namespace x = fuzzfilter::extended;

// A note with everything the extended rendering shows.
Message ExtendedNote() {
  Message m = Note();
  m.ext.page = 2;          // 932
  m.ext.internetPage = 6;  // 65001
  m.ext.sent = 133432733110000000ull;
  m.ext.recipients = {{1, x::kName | x::kSmtp | x::kWide, {Pairs("Ann"), Pairs("ann@x.org")}},
                      {2, x::kName | x::kAddress, {"\x82\xA0", "cid@x.org"}},
                      {3, x::kAddress | x::kWide, {Pairs("dee@x.org")}}};
  Message::Attachment byValue;
  byValue.mask = x::kLongName | x::kMime | x::kContentId | x::kData | x::kAttachWide;
  byValue.strings = {Pairs("a.pdf"), Pairs("application/pdf"), Pairs("c@1")};
  byValue.dataSize = 2100;
  Message::Attachment embedded;
  embedded.method = 5;
  embedded.mask = x::kLongName | x::kInner | x::kAttachWide;
  embedded.strings = {Pairs("fwd.msg")};
  embedded.innerSubject = Pairs("Lunch?");
  embedded.innerSender = Pairs("Eve");
  m.ext.attachments = {byValue, embedded};
  m.ext.named = {{16, 5, 0x00004107u}};  // flag request, a wide string
  m.ext.htmlLength = 300;
  m.ext.htmlPiece = "<p>caf\xC3\xA9 &amp;</p>";
  return m;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::map<std::string, std::string> seeds;

  seeds["note"] = Seed({Note()});

  Message flagged = Note();
  flagged.entries = {{c::kImportance, kV2}, {c::kSensitivity, kV3}};
  flagged.fields[c::kCc] = "Bob; Carol";
  flagged.fields[c::kFlag] = "Follow up";
  seeds["note-flagged"] = Seed({flagged});

  Message appointment;
  appointment.cls = c::kAppointment;
  appointment.entries = {{c::kMarker, kVNone}, {c::kDetailTag, kV0}, {c::kImportance, kV0}};
  appointment.fields = {{c::kSubject, "Review"}, {c::kDetail, "Room 4"}, {c::kBody, "Agenda\r\n"}};
  seeds["appointment"] = Seed({appointment});

  Message contact;
  contact.cls = c::kContact;
  contact.fields = {{c::kSubject, "Ann Smith"},   {c::kTitle, "Engineer"},
                    {c::kBusinessPhone, "555-1"}, {c::kHomePhone, "555-2"},
                    {c::kCompany, "Acme"},        {c::kFileAs, "Smith, Ann"},
                    {c::kHomePage, "example.org"}};
  seeds["contact"] = Seed({contact});

  Message list = Note();
  list.entries.push_back({c::kListA, kV0});
  list.fields[c::kListStreamA] = std::string(11, 'x');  // 12 bytes with the zero: three values
  list.listA = {"a", "b", "c"};
  seeds["list"] = Seed({list});

  Message longBody = Note();
  longBody.fields[c::kBody] = "line of text\r\n";
  longBody.repeat[c::kBody] = 40;  // 15 * 8 * 41 bytes, well past one 2048-byte block
  seeds["long-body"] = Seed({longBody});

  Message sticky = Note();
  sticky.cls = c::kStickyNote;
  Message task = list;
  task.cls = c::kTask;
  seeds["sticky-and-task"] = Seed({sticky, task});

  Message stops = flagged;
  // Stops at every line break, two closing breaks answered 0; the same
  // position put back; stops at two breaks; the position before the first
  // read put back.
  stops.reads = {{0xFFFFFFFFu, 0x02 | 0x40}, {0x5u, 0x01 | 0x40}, {0, 0xC0}};
  seeds["note-stops"] = Seed({stops});

  // Stops inside the list: each value holds a line break, every line break is
  // answered with a stop, and each read is one pass, so reads end between
  // values and the next one resumes the list.
  Message listStops = list;
  listStops.listA = {"a\r\nx", "b\r\ny", "c\r\nz"};
  listStops.reads.assign(4, {0xFFFFFFFFu, 0x00});
  seeds["list-stops"] = Seed({listStops});

  Message faulty = list;
  faulty.faultMask = 0x02 | 0x04 | 0x10 | 0x20;  // fail open 4, read 3, tell 2; reads of 1 byte
  faulty.faultBytes = {4, 3, 2, 0, 0};
  seeds["list-faults"] = Seed({faulty});

  Message wide;
  wide.cls = c::kWideClass;
  wide.wideClass = c::kNote;
  wide.entries = {{c::kImportance, kV2}, {c::kListA, kV0}};
  wide.fields = {{c::kTo, Utf16("Ann")},
                 {c::kSubject, Utf16("Hi")},
                 {c::kBody, Utf16("Hello\r\nBye")},
                 {c::kListStreamA, std::string(7, 'x')}};
  wide.listA = {Utf16("red"), Utf16("blue")};
  seeds["wide-note"] = Seed({wide});

  // The extended rendering (setup bit 4: every document has its extended
  // part).
  seeds["ext-note"] = Seed({ExtendedNote()}, kExtendedScenario);

  Message extAppointment = appointment;
  extAppointment.ext.page = 6;  // 65001
  extAppointment.ext.named = {{0, 2, 0x00000C0Du},
                              {1, 2, 0x01D8F0F0u},
                              {2, 2, 0x01D8F1F0u},
                              {3, 2, 1},
                              {5, 2, 0x0000051Cu}};
  seeds["ext-appointment"] = Seed({extAppointment}, kExtendedScenario);

  // A meeting's answer, and attendees by role with their answers: one of
  // each, one out of range, one of the wrong type.
  Message meeting = ExtendedNote();
  meeting.cls = c::kRawClass;
  meeting.rawClass = 0x11;  // IPM.Schedule.Meeting.Resp.Pos
  const uint8_t attendee = x::kName | x::kSmtp | x::kFlags | x::kTrack;
  meeting.ext.recipients = {{1, attendee, {"Olga", "olga@x.org"}, 3, 1},
                            {1, attendee | x::kWide, {Pairs("Ann"), Pairs("ann@x.org")}, 1, 3},
                            {2, attendee, {"Carol", "carol@x.org"}, 1, 7},
                            {3, attendee | x::kAttendeeType, {"Room", "room@x.org"}, 2, 5}};
  seeds["ext-meeting"] = Seed({meeting}, kExtendedScenario);

  Message extContact = contact;
  extContact.ext.locale = 0x0419;  // 1251
  extContact.ext.named = {{9, 4, 0x00001215u},
                          {10, 4, 0x00000B11u},
                          {11, 4, 0x00000C10u},
                          {12, 4, 0x00000A13u},
                          {13, 4, 0x00000F21u}};
  seeds["ext-contact"] = Seed({extContact}, kExtendedScenario);

  Message extTask = task;
  extTask.ext.page = 3;  // 936
  extTask.ext.named = {{6, 3, 1}, {7, 3, 0}, {8, 3, 0x01D8F0F0u}};
  seeds["ext-task"] = Seed({extTask}, kExtendedScenario);

  // An extended document, then a classic one on the same instance, then an
  // embedded message with stops and a damaged map.
  Message classicAfter = flagged;
  classicAfter.ext.request = 0;
  Message embeddedStops = ExtendedNote();
  embeddedStops.ext.request = x::kRequest | x::kEmbedded;
  embeddedStops.ext.namedFlags = 0x20;
  embeddedStops.reads = {{0xFFFFFFFFu, 0x02 | 0x40}, {0x5u, 0x01}, {0, 0xC0}};
  seeds["ext-mixed"] = Seed({ExtendedNote(), classicAfter, embeddedStops}, kExtendedScenario);

  // People: one-off entry ids of the sender and a recipient, a reply-to
  // list of two, categories by the string name "Keywords".
  Message people = ExtendedNote();
  people.ext.request = x::kRequest | x::kPeople;
  people.ext.named = {{0xFF, 0x09, 0, 0}, {16, 5, 0x00004107u}};
  const std::string ann("Ann\0SMTP\0ann@x.org\0", 19);
  const std::string bob("B\0o\0b\0\0\0S\0M\0T\0P\0\0\0b\0@\0x\0\0\0", 26);
  const auto blob = [](uint8_t flags, const std::string &text) {
    return std::string{static_cast<char>(flags), static_cast<char>(text.size())} + text;
  };
  people.ext.people = std::string{x::kSenderOneOff | x::kRecipientOneOff | x::kReplyTo |
                                  x::kStrings | x::kKeywordValues} +
                      blob(0, ann) + blob(1, bob) + std::string{2, 96, 0} + '\xFF' + blob(0, ann) +
                      '\xFF' + blob(0, ann) + std::string(1, '\0');
  seeds["ext-people"] = Seed({people}, kExtendedScenario);

  Message extFaults = ExtendedNote();
  extFaults.faultMask = 0x02 | 0x04 | 0x20 | 0x80;  // fail open 9, read 7; short reads; junk
  extFaults.faultBytes = {9, 7, 3, 0};
  seeds["ext-faults"] = Seed({extFaults}, kExtendedScenario);

  for (const auto &[name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::perror(path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
