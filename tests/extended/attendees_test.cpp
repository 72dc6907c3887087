// Attendees and meeting answers: an appointment's or a meeting item's
// recipients by role (the organizer by its flags, the others by their type)
// with the answer each stores, their damaged forms, and the answer a meeting
// item's class gives.
#include <algorithm>
#include <optional>
#include <vector>

#include "ext_message.h"

namespace extended_test {
namespace {

// The id goes in the high half and the type in the low: 0x5FFD with 0x0003 is 0x5FFD0003. The cast
// comes before the shift because a uint16_t would be promoted to a signed int, which an id from
// 0x8000 up would overflow.
uint32_t Tag(uint16_t id, uint16_t type) { return static_cast<uint32_t>(id) << 16 | type; }

// One recipient to store. An empty `flags` or `track` leaves that property out altogether, which
// is not the same as storing 0. The two type fields are changed only to store a property under the
// wrong type.
struct Recipient {
  uint32_t type;
  std::u16string name;
  std::optional<uint32_t> flags, track;
  uint16_t flagsType = 0x0003;
  uint16_t trackType = 0x0003;
};

// Where a recipient shows, and with which answer.
struct Shown {
  uint32_t role;
  std::u16string name;
  uint32_t response;  // VW_RESPONSE_*, as the span holds it
};

// One set of recipients with the lines it must give. `damaged` holds positions in `recipients`,
// while `shown` refers to them by name, so the names within a case must differ from one another.
struct AttendeeCase {
  const char *name;
  std::vector<Recipient> recipients;
  std::vector<Shown> shown;       // in the order of the lines, then of storage
  std::vector<uint32_t> damaged;  // the recipients told by VW_NOTICE_ATTENDEE
};

std::u16string AddressOf(const std::u16string &name) {
  std::u16string address;
  for (char16_t c : name) address += c == u' ' ? u'.' : static_cast<char16_t>(c | 0x20);
  return address + u"@x.org";
}

// A recipient's position in the vector becomes its storage number, and that is the number an
// attendee notice must report.
void PutRecipients(MemStorage &storage, const std::vector<Recipient> &recipients) {
  for (uint32_t i = 0; i < recipients.size(); ++i) {
    const Recipient &r = recipients[i];
    Props props(8);
    props.Value(kTagRecipientType, r.type);
    if (r.flags) props.Value(Tag(0x5FFD, r.flagsType), *r.flags);
    if (r.track) props.Value(Tag(0x5FFF, r.trackType), *r.track);
    const std::string base = Recip(i) + "/";
    storage.Put(base + kProps, props);
    storage.Put(Str(0x3001, 0x001F, base), W(r.name));
    storage.Put(Str(0x3003, 0x001F, base), W(AddressOf(r.name)));
  }
}

// What follows an attendee's name. No answer gives no calls at all, while the organizer's gives a
// span with no text, so that a reader of the spans can still tell the two apart. The others give
// their word in brackets, such as " (Accepted)". The words are looked up by the value of the
// answer, which must not be above 5.
Calls Answer(uint32_t response) {
  static const std::u16string kWords[] = {u"",         u"",         u"Tentative",
                                          u"Accepted", u"Declined", u"Not responded"};
  if (response == VW_RESPONSE_NONE) return {};
  if (response == VW_RESPONSE_ORGANIZED) return Span(VW_SPAN_RESPONSE, response, {});
  return Units(u" (") + Span(VW_SPAN_RESPONSE, response, Units(kWords[response])) + Units(u")");
}

// The To, Cc and Bcc lines the recipients give, as a note shows them too.
Calls RecipientLines(const std::vector<Recipient> &recipients) {
  static constexpr uint32_t kLabels[] = {0, VW_LABEL_TO, VW_LABEL_CC, VW_XLABEL_BCC};
  Calls calls;
  // The stored type is compared with the role directly, so types 1, 2 and 3 give the To, Cc and
  // Bcc lines. A recipient of type 0 matches none of them and gets no line.
  for (uint32_t role = VW_ROLE_TO; role <= VW_ROLE_BCC; ++role) {
    Calls line;
    for (const Recipient &r : recipients) {
      if (r.type != role) continue;
      line += line.empty() ? FieldHeader(kLabels[role]) : Units(u"; ");
      line += Party(role, r.name, AddressOf(r.name));
    }
    if (!line.empty()) calls += line + Calls{LineBreak()};
  }
  return calls;
}

// Builds the attendee lines from `shown`, one for each role that has somebody in it. The label is
// found by the distance from VW_ROLE_ORGANIZER, so `kLabels` must keep the order of the roles.
Calls AttendeeLines(const AttendeeCase &c) {
  static constexpr uint32_t kLabels[] = {VW_XLABEL_ORGANIZER, VW_XLABEL_REQUIRED,
                                         VW_XLABEL_OPTIONAL, VW_XLABEL_RESOURCES};
  Calls calls;
  for (uint32_t role = VW_ROLE_ORGANIZER; role <= VW_ROLE_RESOURCE; ++role) {
    Calls line;
    // An empty `line` cannot mark the first attendee here as it does in RecipientLines, because a
    // notice may already stand in it before the field header.
    bool first = true;
    for (const Shown &s : c.shown) {
      if (s.role != role) continue;
      // A damaged recipient's notice comes just before its own header or separator. With
      // recipients 0 and 1 both damaged, the line runs: notice 0, header, first party, notice 1,
      // "; ", second party.
      for (uint32_t i = 0; i < c.recipients.size(); ++i) {
        const bool damaged = std::find(c.damaged.begin(), c.damaged.end(), i) != c.damaged.end();
        if (c.recipients[i].name == s.name && damaged) line += Calls{Notice(VW_NOTICE_ATTENDEE, i)};
      }
      line += first ? FieldHeader(kLabels[role - VW_ROLE_ORGANIZER]) : Units(u"; ");
      first = false;
      line += Party(role, s.name, AddressOf(s.name)) + Answer(s.response);
    }
    if (!line.empty()) calls += line + Calls{LineBreak()};
  }
  return calls;
}

class Attendees : public ::testing::TestWithParam<AttendeeCase> {};

TEST_P(Attendees, ByRoleWithTheirAnswers) {
  const AttendeeCase &c = GetParam();
  // The same recipients are rendered under three classes. All three show the To, Cc and Bcc lines,
  // and the attendee lines follow for the first two only. The character at index 4 tells them
  // apart: 'A', 'S' and, for the note, 'N'.
  for (const char *messageClass : {"IPM.Appointment", "IPM.Schedule.Meeting.Request", "IPM.Note"}) {
    SCOPED_TRACE(messageClass);
    MemStorage storage;
    PutNote(storage, Props().Counts(static_cast<uint32_t>(c.recipients.size()), 0), messageClass);
    PutRecipients(storage, c.recipients);
    Calls expected = RecipientLines(c.recipients);
    // A note has recipients, not attendees.
    if (messageClass[4] != 'N') expected += AttendeeLines(c);
    EXPECT_TRUE(SameCalls(Extended(storage), expected));
  }
}

// A recipient is written as type, name, flags, track status. Flags of 2 or 3 make an organizer and
// 1 does not. Track statuses 2 to 5 read tentative, accepted, declined and not responded, 0 is no
// answer, and 1 is the organizer's own. A status of 6 is out of range: the attendee is still
// shown, without an answer and with a notice. The case names become test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Attendees,
    ::testing::Values(AttendeeCase{"EveryRoleAndAnswer",
                                   {{1, u"Olga Org", 3u, 1u},
                                    {1, u"Ann Smith", 1u, 3u},
                                    {2, u"Carol White", 1u, 2u},
                                    {1, u"Bob Jones", 1u, 4u},
                                    {3, u"Room Nine", 1u, 5u},
                                    {1, u"Dan Brown", std::nullopt, std::nullopt},
                                    {2, u"Eve Stone", 1u, 0u}},
                                   {{VW_ROLE_ORGANIZER, u"Olga Org", VW_RESPONSE_ORGANIZED},
                                    {VW_ROLE_REQUIRED, u"Ann Smith", VW_RESPONSE_ACCEPTED},
                                    {VW_ROLE_REQUIRED, u"Bob Jones", VW_RESPONSE_DECLINED},
                                    {VW_ROLE_REQUIRED, u"Dan Brown", VW_RESPONSE_NONE},
                                    {VW_ROLE_OPTIONAL, u"Carol White", VW_RESPONSE_TENTATIVE},
                                    {VW_ROLE_OPTIONAL, u"Eve Stone", VW_RESPONSE_NONE},
                                    {VW_ROLE_RESOURCE, u"Room Nine", VW_RESPONSE_NOT_RESPONDED}},
                                   {}},
                      // The organizer flag decides, whatever the type; a recipient of no
                      // type is no attendee.
                      AttendeeCase{
                          "AnOrganizerOfAnyType",
                          {{2, u"Olga Org", 2u, std::nullopt}, {0, u"Nobody Here", 0u, 3u}},
                          {{VW_ROLE_ORGANIZER, u"Olga Org", VW_RESPONSE_NONE}},
                          {}},
                      AttendeeCase{"ATrackStatusOutOfRange",
                                   {{1, u"Ann Smith", 1u, 6u}, {1, u"Bob Jones", 1u, 0xFFFFFFFFu}},
                                   {{VW_ROLE_REQUIRED, u"Ann Smith", VW_RESPONSE_NONE},
                                    {VW_ROLE_REQUIRED, u"Bob Jones", VW_RESPONSE_NONE}},
                                   {0, 1}},
                      // A flags word of another type names no organizer, and the answer
                      // beside it does not count either.
                      AttendeeCase{"FlagsOfTheWrongType",
                                   {{1, u"Olga Org", 3u, 1u, 0x0002}},
                                   {{VW_ROLE_REQUIRED, u"Olga Org", VW_RESPONSE_NONE}},
                                   {0}},
                      AttendeeCase{"ATrackStatusOfTheWrongType",
                                   {{3, u"Room Nine", 1u, 3u, 0x0003, 0x000B}},
                                   {{VW_ROLE_RESOURCE, u"Room Nine", VW_RESPONSE_NONE}},
                                   {0}}),
    [](const auto &info) { return std::string(info.param.name); });

// A message class with the meeting value it must set and the line it must show. The two are
// separate because a request and an unknown kind of meeting item set a value but show nothing.
struct ResponseCase {
  const char *messageClass;
  uint32_t meeting;
  std::u16string shown;  // the Response line's text, "" for none
};

class MeetingResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(MeetingResponse, ByTheWholeClass) {
  MemStorage storage;
  PutNote(storage, Props(), GetParam().messageClass);
  // The driver is kept in a variable because the meeting value is read from its state once the
  // fields have been read.
  Driver driver(storage, DriverOptions::Extended());
  const Calls calls = ReadFields(driver);
  EXPECT_EQ(VwExtendedOf(driver.proc()).meeting, GetParam().meeting);
  const Calls expected =
      GetParam().shown.empty() ? Calls{} : XField(VW_XLABEL_RESPONSE, GetParam().shown);
  EXPECT_TRUE(SameCalls(calls, expected));
}

// The class is matched by whole dotted parts and without regard to case. "Resp.Neg.Custom" is
// still a refusal, as the extra part comes after a full match, but "Resp.Positive" is not
// "Resp.Pos" and falls to VW_MEETING_OTHER.
INSTANTIATE_TEST_SUITE_P(
    Classes, MeetingResponse,
    ::testing::Values(
        ResponseCase{"IPM.Schedule.Meeting.Request", VW_MEETING_REQUEST, u""},
        ResponseCase{"IPM.Schedule.Meeting.Resp.Pos", VW_MEETING_ACCEPTED, u"Accepted"},
        ResponseCase{"ipm.schedule.meeting.resp.pos", VW_MEETING_ACCEPTED, u"Accepted"},
        ResponseCase{"IPM.Schedule.Meeting.Resp.Tent", VW_MEETING_TENTATIVE, u"Tentative"},
        ResponseCase{"IPM.Schedule.Meeting.Resp.Neg", VW_MEETING_DECLINED, u"Declined"},
        ResponseCase{"IPM.Schedule.Meeting.Resp.Neg.Custom", VW_MEETING_DECLINED, u"Declined"},
        ResponseCase{"IPM.Schedule.Meeting.Canceled", VW_MEETING_CANCELED, u"Canceled"},
        ResponseCase{"IPM.Schedule.Meeting.Resp.Positive", VW_MEETING_OTHER, u""},
        ResponseCase{"IPM.Schedule.Meeting.Notification.Forward", VW_MEETING_OTHER, u""},
        // Not a meeting item: no answer, whatever follows in the class.
        ResponseCase{"IPM.Appointment", VW_MEETING_NONE, u""},
        ResponseCase{"IPM.Note.Resp.Pos", VW_MEETING_NONE, u""}));

}  // namespace
}  // namespace extended_test
