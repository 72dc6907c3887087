/*
 * Gathers the json keys of an extended message while its records arrive, then joins them into one
 * string. FieldEnd finds the row of kKeys for a header line and files the value under that row's
 * number, while Part and Structure keep what came from stored streams. Json walks the table from
 * top to bottom, so the order of the output follows the rows and not the order of arrival. It has
 * to run after the records it should show, and it gives the pairs without outer braces, which
 * JsonFormat writes around them.
 */
#include "json_keys.h"

#include "body/references.h"
#include "body/shown_body.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "calendar/recurrence.h"
#include "calendar/time_zone.h"
#include "calendar/verbs.h"
#include "escape.h"
#include "mime/header_fields.h"
#include "mime/mime.h"
#include "msgfilter/output.h"
#include "party_addresses.h"

namespace msgview {
namespace {

// How FieldEnd reads a line and where it keeps the result: kParty and kParties go to parties_ as
// parties, since their addresses are settled in Json; kEmail and kAttendees go to lists that
// several rows share; the others become finished json in keys_.
enum class Type { kString, kLower, kParty, kParties, kList, kTrue, kNumber, kEmail, kAttendees };

// One row of the table. Its index, not its name, is the key into keys_ and parties_, so rows of
// different labels can carry the same name and still be stored apart.
struct Key {
  std::string_view name;
  uint32_t label;
  Type type;
};

// The keys in the order of the output; a label may appear once.
// clang-format off
constexpr Key kKeys[] = {
  {"subject",          VW_LABEL_SUBJECT,            Type::kString},
  {"from",             VW_XLABEL_FROM,              Type::kParty},
  {"sent",             VW_XLABEL_SENT,              Type::kString},
  {"received",         VW_XLABEL_RECEIVED,          Type::kString},
  {"created",          VW_XLABEL_CREATED,           Type::kString},
  {"modified",         VW_XLABEL_MODIFIED,          Type::kString},
  {"to",               VW_LABEL_TO,                 Type::kParties},
  {"cc",               VW_LABEL_CC,                 Type::kParties},
  {"bcc",              VW_XLABEL_BCC,               Type::kParties},
  {"reply_to",         VW_XLABEL_REPLY_TO,          Type::kParties},
  {"importance",       VW_LABEL_IMPORTANCE,         Type::kString},
  {"sensitivity",      VW_LABEL_SENSITIVITY,        Type::kString},
  {"categories",       VW_LABEL_CATEGORIES,         Type::kList},
  {"follow_up",        VW_LABEL_FOLLOW_UP,          Type::kString},
  {"flag_status",      VW_LABEL_FLAG_STATUS,        Type::kString},
  {"location",         VW_LABEL_LOCATION,           Type::kString},
  {"start",            VW_XLABEL_START,             Type::kString},
  {"end",              VW_XLABEL_END,               Type::kString},
  {"all_day",          VW_XLABEL_ALL_DAY,           Type::kTrue},
  {"recurrence",       VW_XLABEL_RECURRENCE,        Type::kString},
  {"meeting_response", VW_XLABEL_RESPONSE,          Type::kLower},
  {"attendees",        VW_XLABEL_ORGANIZER,         Type::kAttendees},
  {"attendees",        VW_XLABEL_REQUIRED,          Type::kAttendees},
  {"attendees",        VW_XLABEL_OPTIONAL,          Type::kAttendees},
  {"attendees",        VW_XLABEL_RESOURCES,         Type::kAttendees},
  {"due",              VW_XLABEL_DUE,               Type::kString},
  {"status",           VW_XLABEL_STATUS,            Type::kLower},
  {"percent_complete", VW_XLABEL_PERCENT_COMPLETE,  Type::kNumber},
  {"display_name",     VW_LABEL_FULL_NAME,          Type::kString},
  {"display_name",     VW_XLABEL_DISPLAY_NAME,      Type::kString},
  {"given_name",       VW_XLABEL_GIVEN_NAME,        Type::kString},
  {"middle_name",      VW_XLABEL_MIDDLE_NAME,       Type::kString},
  {"surname",          VW_XLABEL_SURNAME,           Type::kString},
  {"title",            VW_XLABEL_TITLE,             Type::kString},
  {"nickname",         VW_XLABEL_NICKNAME,          Type::kString},
  {"company",          VW_LABEL_COMPANY,            Type::kString},
  {"department",       VW_XLABEL_DEPARTMENT,        Type::kString},
  {"job_title",        VW_LABEL_JOB_TITLE,          Type::kString},
  {"emails",           VW_XLABEL_EMAIL1,            Type::kEmail},
  {"emails",           VW_XLABEL_EMAIL2,            Type::kEmail},
  {"emails",           VW_XLABEL_EMAIL3,            Type::kEmail},
  {"business_phone",   VW_LABEL_BUSINESS_PHONE,     Type::kString},
  {"home_phone",       VW_LABEL_HOME_PHONE,         Type::kString},
  {"mobile_phone",     VW_XLABEL_MOBILE_PHONE,      Type::kString},
  {"business_fax",     VW_XLABEL_BUSINESS_FAX,      Type::kString},
  {"work_address",     VW_XLABEL_WORK_ADDRESS,      Type::kString},
  {"home_address",     VW_XLABEL_HOME_ADDRESS,      Type::kString},
  {"web_page",         VW_LABEL_WEB_PAGE,           Type::kString},
  {"birthday",         VW_XLABEL_BIRTHDAY,          Type::kString},
  {"anniversary",      VW_XLABEL_ANNIVERSARY,       Type::kString},
};
// clang-format on
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

// A kind without a case here is called "message", so the "kind" key has a value for every number.
std::string_view KindName(uint32_t kind) {
  switch (kind) {
    case VW_XKIND_NOTE:
      return "note";
    case VW_XKIND_APPOINTMENT:
      return "appointment";
    case VW_XKIND_MEETING_REQUEST:
      return "meeting request";
    case VW_XKIND_CONTACT:
      return "contact";
    case VW_XKIND_DISTRIBUTION_LIST:
      return "distribution list";
    case VW_XKIND_TASK:
      return "task";
    case VW_XKIND_TASK_REQUEST:
      return "task request";
    case VW_XKIND_JOURNAL:
      return "journal";
    case VW_XKIND_STICKY_NOTE:
      return "sticky note";
    case VW_XKIND_POST:
      return "post";
    case VW_XKIND_REPORT:
      return "report";
    default:
      return "message";
  }
}

// The three reference methods share one name. Null stands for a method with no name, and Json then
// leaves the "method" key out.
const char *MethodName(uint32_t method) {
  switch (method) {
    case VW_ATTACH_BY_VALUE:
      return "by value";
    case VW_ATTACH_BY_REFERENCE:
    case VW_ATTACH_BY_REF_RESOLVE:
    case VW_ATTACH_BY_REF_ONLY:
      return "by reference";
    case VW_ATTACH_EMBEDDED_MESSAGE:
      return "embedded message";
    case VW_ATTACH_OLE:
      return "OLE object";
    default:
      return nullptr;
  }
}

// The result is a view into `text`, so it must not outlive that. Text of nothing but blanks, tabs
// and newlines gives an empty view, which callers take as no value.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

// A party's object appended to `json`: its keys that are not empty.
void AppendPartyJson(std::string *json, std::string_view name, std::string_view address,
                     std::string_view type = {}, std::string_view x500 = {}) {
  // The object is appended to json that already holds other keys, so "no key written yet" is told
  // by the size still being what it was here, not by an empty string.
  const std::size_t start = json->size();
  const auto add = [json, start](std::string_view key, std::string_view value) {
    // An empty value leaves its key out. With a name alone the result is {"name": "..."}; with all
    // four empty no brace has been opened and the line at the end writes {}.
    if (value.empty()) return;
    *json += json->size() == start ? "{\"" : ", \"";
    *json += key;
    *json += "\": ";
    AppendJsonString(json, value);
  };
  add("name", name);
  add("address", address);
  add("address_type", type);
  add("x500", x500);
  *json += json->size() == start ? "{}" : "}";
}

// The name of an address kind, "" for an address of no known type.
std::string_view AddressTypeName(uint32_t kind) {
  switch (kind) {
    case VW_ADDRESS_SMTP:
      return "SMTP";
    case VW_ADDRESS_EX:
      return "EX";
    case VW_ADDRESS_OTHER:
      return "other";
    default:
      return {};
  }
}

// An attendee's role and answer, as json names them ("" for none).
std::string_view RoleName(uint32_t label) {
  switch (label) {
    case VW_XLABEL_ORGANIZER:
      return "organizer";
    case VW_XLABEL_REQUIRED:
      return "required";
    case VW_XLABEL_OPTIONAL:
      return "optional";
    case VW_XLABEL_RESOURCES:
      return "resource";
    default:
      return {};
  }
}

// An empty name makes Json leave out the attendee's "response" key.
std::string_view ResponseName(uint32_t response) {
  switch (response) {
    case VW_RESPONSE_ORGANIZED:
      return "organized";
    case VW_RESPONSE_TENTATIVE:
      return "tentative";
    case VW_RESPONSE_ACCEPTED:
      return "accepted";
    case VW_RESPONSE_DECLINED:
      return "declined";
    case VW_RESPONSE_NOT_RESPONDED:
      return "not responded";
    default:
      return {};
  }
}

// `text` split at `separator`, each piece trimmed, empty ones left out.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  // The last piece is handled before the loop ends: `at` is then npos and substr(0, npos) takes
  // the rest. "A; ;B" at ";" gives "A" and "B". The separator must not be empty, or the text would
  // never get shorter.
  while (true) {
    const std::size_t at = text.find(separator);
    const std::string_view piece = Trim(text.substr(0, at));
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return pieces;
}

// Index 0 is sunday, the same numbering as the bits of day_mask and the day_of_week of a zone
// change.
constexpr std::string_view kWeekdays[] = {"sunday",   "monday", "tuesday", "wednesday",
                                          "thursday", "friday", "saturday"};

// The quotes are part of the result, so it can be handed to Add or put in a list as a finished
// json value.
std::string DateJson(const std::chrono::year_month_day &date) {
  char text[32];
  std::snprintf(text, sizeof text, "\"%04d-%02u-%02u\"", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string TimeJson(std::chrono::minutes offset) {
  const long long minutes = offset.count();
  char text[32];
  // Hours do not wrap at 24: an offset of 570 minutes gives "09:30", and 1500 gives "25:00", which
  // keeps an end after midnight apart from an early one. The % 100 holds the hours to two digits.
  std::snprintf(text, sizeof text, "\"%02lld:%02lld\"", minutes / 60 % 100, minutes % 60);
  return text;
}

std::string WeekdayJson(std::uint32_t day) {
  // A day of 7 or more has no name in the table and is written as a bare number instead of reading
  // past its end.
  return day < 7 ? JsonString(kWeekdays[day]) : std::to_string(day);
}

// Adds `"key": value` to a json object being built.
void Add(std::string *object, std::string_view key, const std::string &value) {
  *object += object->empty() ? "{" : ", ";
  *object += "\"" + std::string(key) + "\": " + value;
}

std::string DatesJson(const std::vector<std::chrono::year_month_day> &dates) {
  std::string list;
  // Dates keep the order of the vector. An empty vector would give [], but RecurrenceJson leaves
  // the key out in that case.
  for (const auto &date : dates) list += (list.empty() ? "" : ", ") + DateJson(date);
  return "[" + list + "]";
}

std::string RecurrenceJson(const calendar::DecodedRecurrence &decoded) {
  using calendar::PatternType;
  // The pattern is dereferenced without a test, so the caller must have made sure it is there, as
  // Structure does.
  const calendar::RecurrencePattern &p = *decoded.pattern;
  std::string object;
  Add(&object, "frequency", JsonString(calendar::FrequencyName(p.frequency)));
  std::string pattern(calendar::PatternTypeName(p.pattern_type));
  // The json name has underscores where the calendar name has hyphens.
  for (char &c : pattern) c = c == '-' ? '_' : c;
  Add(&object, "pattern", JsonString(pattern));
  Add(&object, "interval", std::to_string(p.interval));
  const PatternType type = p.pattern_type;
  // Only the fields this pattern type uses are written: days for weekly and nth patterns, the day
  // number for monthly ones, and nth together with days.
  if (type == PatternType::kWeek || type == PatternType::kMonthNth ||
      type == PatternType::kHijriMonthNth) {
    std::string days;
    for (std::uint32_t d = 0; d < 7; ++d) {
      // Bit d of the mask stands for weekday d. A mask of 42 (binary 101010) has bits 1, 3 and 5
      // set and gives "monday", "wednesday", "friday".
      if ((p.day_mask >> d & 1) != 0) days += (days.empty() ? "" : ", ") + WeekdayJson(d);
    }
    Add(&object, "days", "[" + days + "]");
  }
  if (type == PatternType::kMonth || type == PatternType::kHijriMonth) {
    Add(&object, "day_of_month", std::to_string(p.day_of_month));
  }
  if (type == PatternType::kMonthNth || type == PatternType::kHijriMonthNth) {
    // The fifth is the last one of the month, whether the month has four or five, so "nth" is a
    // number from the record or the string "last".
    Add(&object, "nth", p.nth == 5 ? std::string("\"last\"") : std::to_string(p.nth));
  }
  // "end" tells a consumer which further key to expect: end_date for "date", count for "count",
  // none for "never".
  switch (p.end_type) {
    case calendar::EndType::kOnDate:
      Add(&object, "end", "\"date\"");
      Add(&object, "end_date", DateJson(p.end));
      break;
    case calendar::EndType::kAfterCount:
      Add(&object, "end", "\"count\"");
      Add(&object, "count", std::to_string(p.occurrence_count));
      break;
    case calendar::EndType::kNever:
      Add(&object, "end", "\"never\"");
      break;
  }
  Add(&object, "first_day_of_week", WeekdayJson(p.first_day_of_week));
  Add(&object, "start_date", DateJson(p.start));
  if (!p.deleted.empty()) Add(&object, "deleted", DatesJson(p.deleted));
  if (!p.modified.empty()) Add(&object, "modified", DatesJson(p.modified));
  // The times of day come from the appointment part around the pattern; when that is absent the
  // pattern is still written, without them.
  if (decoded.appointment) {
    Add(&object, "start_time", TimeJson(decoded.appointment->start_offset));
    Add(&object, "end_time", TimeJson(decoded.appointment->end_offset));
  }
  return object + "}";
}

// The `day` of such a change is a week of the month and not a date: month 10, day 5, day_of_week
// 0, hour 3 means the last sunday of October at 3:00. The week is therefore the string "last" or a
// number.
std::string ChangeJson(const calendar::SystemTime &change) {
  std::string object;
  Add(&object, "month", std::to_string(change.month));
  Add(&object, "week", change.day == 5 ? std::string("\"last\"") : std::to_string(change.day));
  Add(&object, "day_of_week", WeekdayJson(change.day_of_week));
  Add(&object, "hour", std::to_string(change.hour));
  Add(&object, "minute", std::to_string(change.minute));
  return object + "}";
}

// The zone's keys after "key": its biases and, when it keeps daylight
// saving, its two changes; each begins with ", ".
std::string ZoneRuleJson(const calendar::ZoneRule &rule) {
  // The biases keep their stored sign, minutes to add to local time to get UTC, so a zone at
  // UTC+01:00 has bias -60. OffsetText in item_zone.cpp shows the opposite sign.
  std::string json = ", \"standard_bias\": " + std::to_string(rule.standard_bias) +
                     ", \"daylight_bias\": " + std::to_string(rule.daylight_bias) +
                     ", \"bias\": " + std::to_string(rule.bias);
  if (rule.HasDaylight()) {
    json += ", \"standard_rule\": " + ChangeJson(rule.standard_date);
    json += ", \"daylight_rule\": " + ChangeJson(rule.daylight_date);
  }
  return json;
}

}  // namespace

// Decodes one stored structure and keeps it as finished json, so `bytes` is not needed afterwards.
// The return value is the notice for the user, empty on success and for other kinds. A failure
// leaves the member as it was, while a later good record of the same kind replaces it.
std::string JsonKeys::Structure(uint32_t kind, std::string_view bytes) {
  switch (kind) {
    case VW_PART_RECURRENCE: {
      const calendar::DecodedRecurrence decoded = calendar::DecodeRecurrence(bytes);
      // Both tests are needed, as RecurrenceJson relies on the pattern being there.
      if (!decoded.ok || !decoded.pattern) return decoded.notice;
      recurrencePattern_ = RecurrenceJson(decoded);
      return {};
    }
    case VW_PART_TIME_ZONE: {
      const calendar::DecodedTimeZone decoded = calendar::DecodeTimeZoneStruct(bytes);
      if (!decoded.ok || !decoded.zone) return decoded.notice;
      zoneStruct_ = ZoneRuleJson(decoded.zone->rule);
      return {};
    }
    case VW_PART_ZONE_START:
    case VW_PART_ZONE_END: {
      const calendar::DecodedZoneDefinition decoded = calendar::DecodeZoneDefinition(bytes);
      // A definition can hold rules for several years; json shows the one in force. Null covers
      // both a missing definition and one without such a rule.
      const calendar::ZoneRuleRecord *effective =
          decoded.definition ? decoded.definition->Effective() : nullptr;
      if (!decoded.ok || effective == nullptr) return decoded.notice;
      std::string json = "{";
      // The rule's json begins with ", ", which fits behind the key name. Without a name the
      // substr(2) below cuts those two characters, or the object would open with a comma.
      if (!decoded.definition->key_name.empty()) {
        json += "\"key\": " + JsonString(decoded.definition->key_name);
        json += ZoneRuleJson(effective->rule) + "}";
      } else {
        json += ZoneRuleJson(effective->rule).substr(2) + "}";
      }
      (kind == VW_PART_ZONE_START ? zoneDefinition_ : zoneEnd_) = std::move(json);
      return {};
    }
    case VW_PART_VERBS: {
      const calendar::DecodedVerbs decoded = calendar::DecodeVerbStream(bytes);
      if (!decoded.ok) return decoded.notice;
      std::string list;
      for (const std::string &name : calendar::VotingOptionNames(decoded.verbs)) {
        list += (list.empty() ? "" : ", ") + JsonString(name);
      }
      // Verbs without a voting option leave the member empty, and an empty member means no
      // "voting_options" key.
      if (!list.empty()) votingOptions_ = "[" + list + "]";
      return {};
    }
    default:
      return {};
  }
}

// `json` must be a complete value, quoted and escaped already, because Json copies it to the
// output unchanged.
void JsonKeys::Set(int key, std::string json) {
  keys_.emplace(key, std::move(json));  // the first line of a label wins
}

// Files one finished header line. An attachment line is set apart first; any other is matched to
// its row by label, and a label with no row is dropped.
void JsonKeys::FieldEnd(const MessageField &field) {
  // The embedded message and the location belong to the line ending now. They are taken before its
  // label is looked at, so that a line that cannot use them does not leave them for a later
  // attachment.
  std::optional<std::string> message = std::move(message_);
  // Moving from an optional leaves it engaged, so without the reset the next attachment would seem
  // to have a message too.
  message_.reset();
  std::string location = std::move(location_);
  location_.clear();
  if (field.label == VW_XLABEL_ATTACHMENT) {
    // The entry is an index into the message value's attachments, which Json looks up; a line
    // without one has nothing to show and is dropped.
    if (field.entry)
      attachments_.push_back({*field.entry, std::move(message), std::move(location)});
    return;
  }
  // A view into the field's text, good for the length of this call; whatever is kept below is
  // copied.
  const std::string_view value = Trim(field.text);
  const std::vector<MessageParty> &parties = field.parties;
  for (int i = 0; i < kKeyCount; ++i) {
    const Key &key = kKeys[i];
    if (key.label != field.label) continue;
    switch (key.type) {
      case Type::kString:
        if (!value.empty()) Set(i, JsonString(value));
        break;
      case Type::kLower: {
        std::string lower(value);
        for (char &c : lower) {
          // Only ASCII letters change, so the bytes of longer UTF-8 characters stay whole.
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (!lower.empty()) Set(i, JsonString(lower));
        break;
      }
      case Type::kParty:
        // The first line of a label wins: a later one is not even copied.
        if (parties_.contains(i)) break;
        // A "from" line without a resolved party still gives one, with the shown text as its name
        // and no address.
        if (!parties.empty()) {
          parties_[i].push_back(parties.front());
        } else if (!value.empty()) {
          parties_[i].emplace_back().name = std::string(value);
        }
        break;
      case Type::kParties: {
        if (parties_.contains(i)) break;
        std::vector<MessageParty> list = parties;
        if (list.empty()) {
          // A message without a recipient table: its display string.
          for (std::string_view name : Split(value, ";")) {
            list.emplace_back();
            list.back().name = std::string(name);
          }
        }
        if (!list.empty()) parties_.emplace(i, std::move(list));
        break;
      }
      case Type::kList: {
        std::string list;
        // The separator is a comma with a blank: "Red, Blue" gives two categories, while
        // "Red,Blue" stays one.
        for (std::string_view item : Split(value, ", ")) {
          list += list.empty() ? "" : ", ";
          list += JsonString(item);
        }
        if (!list.empty()) Set(i, "[" + list + "]");
        break;
      }
      case Type::kTrue:
        // The presence of the line is the value; its text is not looked at.
        Set(i, "true");
        break;
      case Type::kNumber: {
        std::string digits;
        for (char c : value) {
          // Reading stops at the first character that is no digit, so "75%" gives 75. Nine digits
          // at most are kept, which std::stoul can hold even where unsigned long has 32 bits. The
          // conversion also drops leading zeros, which json numbers may not have: "050" gives 50.
          if (c < '0' || c > '9') break;
          if (digits.size() < 9) digits += c;
        }
        if (!digits.empty()) Set(i, std::to_string(std::stoul(digits)));
        break;
      }
      case Type::kEmail:
        // The addresses of the three e-mail rows are appended in the order their lines arrive.
        if (!value.empty()) emails_.emplace_back(value);
        break;
      case Type::kAttendees:
        // The label goes along with each party because the four rows share one list and Json
        // derives the role from it. The line's text is no substitute here: without parties nothing
        // is added.
        for (const MessageParty &party : parties) attendees_.push_back({field.label, party});
        break;
    }
    // A label has one row, so the search ends at its first match.
    break;
  }
}

// Keeps a text read from a stream, which JsonFormat has already turned into UTF-8. Ids and headers
// stay raw until Json parses them. A second text of the same kind replaces the first, unlike Set.
void JsonKeys::Part(uint32_t kind, std::string text) {
  switch (kind) {
    case VW_PART_MESSAGE_ID:
      messageId_ = std::move(text);
      break;
    case VW_PART_IN_REPLY_TO:
      inReplyTo_ = std::move(text);
      break;
    case VW_PART_TRANSPORT_HEADERS:
      transportHeaders_ = std::move(text);
      break;
    case VW_PART_REFERENCES:
      threadReferences_ = std::move(text);
      break;
    case VW_PART_TIME_ZONE_TEXT:
      // Trimmed here so that a blank description counts as none when Json picks the zone's key.
      zoneText_ = std::string(Trim(text));
      break;
    case VW_PART_VERB_RESPONSE:
      votingResponse_ = std::string(Trim(text));
      break;
    default:
      break;
  }
}

std::string JsonKeys::Json(const MessageValue &value) const {
  const AttachmentEntries &entries = value.attachments();
  // A party's internet address: its own, else the one the transport
  // headers give the same person, else the one another party with the same
  // X.500 address shows, else what the message stores.
  PartyAddresses addresses(transportHeaders_);
  // A reference into `addresses`, which therefore has to live until the headers are written at the
  // end.
  const std::vector<mime::HeaderField> &headers = addresses.headers();
  // Every party is made known before the first is written, since the address of one may come from
  // another that stands later in the output.
  for (const auto &[key, parties] : parties_) {
    for (const MessageParty &party : parties) addresses.Know(party);
  }
  for (const Attendee &attendee : attendees_) addresses.Know(attendee.party);
  std::string json;
  // Most messages' keys fit; a larger one grows as it must.
  json.reserve(2048);
  auto partyJson = [&addresses, &json](const MessageParty &party) {
    std::string_view address = party.address;
    std::string_view type = AddressTypeName(party.addressKind);
    std::string_view x500 = party.x500;
    // Empty when no better address was found; the stored one is then shown with its own type.
    const std::string found = addresses.Found(party);
    if (!found.empty()) {
      // An Exchange party the headers give an SMTP address keeps its X.500
      // one beside it.
      if (party.addressKind == VW_ADDRESS_EX && x500.empty()) x500 = address;
      if (party.addressKind == VW_ADDRESS_EX) type = "SMTP";
      address = found;
    }
    // An Exchange party with no other address shows the stored one twice, as "address" and as
    // "x500", so a consumer finds the X.500 form under the same key either way.
    if (party.addressKind == VW_ADDRESS_EX && x500.empty()) x500 = address;
    AppendPartyJson(&json, party.name, address, type, x500);
  };
  // The schema is written unconditionally and has no comma before it. That lets every later key
  // begin with ", " without asking whether it is the first.
  json += "\"schema\": ";
  json += std::to_string(kJsonSchema);
  json += ", \"kind\": ";
  AppendJsonString(&json, KindName(kind_));
  // E-mails and attendees each fill several rows but make one array, which is written at the first
  // of those rows. kKeyCount stands for "no such row" and is never reached by the loop.
  int emailsAt = kKeyCount;
  int attendeesAt = kKeyCount;
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].type == Type::kEmail && emailsAt == kKeyCount) emailsAt = i;
    if (kKeys[i].type == Type::kAttendees && attendeesAt == kKeyCount) attendeesAt = i;
  }
  // Writes what is stored for row i, or nothing. A row has its value in parties_ or in keys_,
  // according to its type.
  auto emit = [&](int i) {
    if (const auto it = parties_.find(i); it != parties_.end()) {
      json += ", \"";
      json += kKeys[i].name;
      json += "\": ";
      if (kKeys[i].type == Type::kParty) {
        // FieldEnd makes no entry in parties_ without at least one party, so front() has something
        // to return.
        partyJson(it->second.front());
        return;
      }
      json += "[";
      for (std::size_t p = 0; p < it->second.size(); ++p) {
        if (p != 0) json += ", ";
        partyJson(it->second[p]);
      }
      json += "]";
      return;
    }
    const auto it = keys_.find(i);
    if (it == keys_.end()) return;
    json += ", \"";
    json += kKeys[i].name;
    json += "\": ";
    json += it->second;
  };
  for (int i = 0; i < kKeyCount; ++i) {
    if (i == emailsAt && !emails_.empty()) {
      json += ", \"emails\": [";
      for (std::size_t e = 0; e < emails_.size(); ++e) {
        if (e != 0) json += ", ";
        AppendJsonString(&json, emails_[e]);
      }
      json += "]";
    }
    if (i == attendeesAt && !attendees_.empty()) {
      json += ", \"attendees\": [";
      for (std::size_t a = 0; a < attendees_.size(); ++a) {
        if (a != 0) json += ", ";
        const std::size_t object = json.size();
        partyJson(attendees_[a].party);
        json.pop_back();  // its closing brace: the role and the answer go inside
        // An attendee with no name or address gives "{}", which is "{" after the pop: one
        // character, so no comma goes before the role. Any longer object has a key already and
        // needs one.
        if (json.size() - object > 1) json += ", ";
        json += "\"role\": ";
        AppendJsonString(&json, RoleName(attendees_[a].label));
        const std::string_view response = ResponseName(attendees_[a].party.response);
        if (!response.empty()) {
          json += ", \"response\": ";
          AppendJsonString(&json, response);
        }
        json += "}";
      }
      json += "]";
    }
    // On the e-mail and attendee rows this finds nothing, as FieldEnd stores those in their own
    // lists.
    emit(i);
    // The row serves as the place for the pattern and the zone, which are written here even when
    // the message has no "recurrence" text.
    if (kKeys[i].label == VW_XLABEL_RECURRENCE) {
      if (!recurrencePattern_.empty()) json += ", \"recurrence_pattern\": " + recurrencePattern_;
      std::string zone;
      // A start zone definition wins over the older single-rule structure, and the description is
      // used only with the latter. An end zone alone gives no "time_zone" key.
      if (!zoneDefinition_.empty()) {
        zone = zoneDefinition_;
      } else if (!zoneStruct_.empty()) {
        zone = "{";
        zone += zoneText_.empty() ? zoneStruct_.substr(2)
                                  : "\"key\": " + JsonString(zoneText_) + zoneStruct_;
        zone += "}";
      }
      // The end's zone, where its definition differs from the start's.
      if (!zone.empty() && !zoneEnd_.empty() && zoneEnd_ != zone) {
        // Inserted before the closing brace: {"key": "A", ...} becomes {"key": "A", ..., "end":
        // {...}}.
        zone.insert(zone.size() - 1, ", \"end\": " + zoneEnd_);
      }
      if (!zone.empty()) json += ", \"time_zone\": " + zone;
    }
  }
  // The options are a json array already and go in as they are; the response is plain text and
  // still needs quoting.
  if (!votingOptions_.empty()) json += ", \"voting_options\": " + votingOptions_;
  if (!votingResponse_.empty()) json += ", \"voting_response\": " + JsonString(votingResponse_);
  // The ids, written as eml writes them.
  if (std::vector<std::string> ids = mime::MessageIds(messageId_); !ids.empty()) {
    json += ", \"message_id\": ";
    // A message has one id of its own, so further ones in the stored text are ignored.
    AppendJsonString(&json, ids.front());
  }
  if (std::vector<std::string> ids = mime::MessageIds(inReplyTo_); !ids.empty()) {
    std::string joined;
    // Several ids become one string with blanks between them, whereas "references" below is an
    // array.
    for (const std::string &id : ids) joined += (joined.empty() ? "" : " ") + id;
    json += ", \"in_reply_to\": ";
    AppendJsonString(&json, joined);
  }
  if (std::vector<std::string> ids = mime::MessageIds(threadReferences_); !ids.empty()) {
    json += ", \"references\": [";
    for (std::size_t r = 0; r < ids.size(); ++r) {
      if (r != 0) json += ", ";
      AppendJsonString(&json, ids[r]);
    }
    json += "]";
  }
  if (!attachments_.empty()) {
    json += ", \"attachments\": [";
    for (std::size_t a = 0; a < attachments_.size(); ++a) {
      const std::size_t at = attachments_[a].entry;
      const AttachmentRecord &r = entries.entries()[at].record;
      if (a != 0) json += ", ";
      const std::size_t object = json.size();
      // Its keys go straight into `json`: a raw value, or a text quoted.
      auto add = [&json, object](std::string_view key, std::string_view value) {
        json += json.size() == object ? "{\"" : ", \"";
        json += key;
        json += "\": ";
        json += value;
      };
      auto addText = [&json, object](std::string_view key, std::string_view text) {
        json += json.size() == object ? "{\"" : ", \"";
        json += key;
        json += "\": ";
        AppendJsonString(&json, text);
      };
      // An embedded message's entry shows its subject in place of its name.
      const std::string &fileName = entries.FileName(at);
      // With neither a file name nor a subject the "name" key is left out.
      const std::string &name = fileName.empty() ? entries.Subject(at) : fileName;
      if (!name.empty()) addText("name", name);
      // An embedded message gets no size, even when it has data; its content is shown under
      // "message" instead.
      if ((r.flags & VW_ATTACH_HAS_DATA) != 0 && r.method != VW_ATTACH_EMBEDDED_MESSAGE) {
        add("size", std::to_string(r.dataSize));
      }
      if (!entries.MimeType(at).empty()) addText("mime", entries.MimeType(at));
      if (!entries.ContentId(at).empty()) addText("content_id", entries.ContentId(at));
      const std::string &location = attachments_[a].location;
      if (!location.empty()) addText("content_location", location);
      if (const char *method = MethodName(r.method)) addText("method", method);
      bool referred = false;
      // The body is searched only for an attachment that has something to be referred to by, so a
      // message whose attachments have neither id nor location is spared the work. Without a shown
      // body nothing counts as referred to.
      if (shown_ != nullptr && (!entries.ContentId(at).empty() || !location.empty())) {
        // At the first attachment that may be referred to by each.
        FindReferences(shown_, !entries.ContentId(at).empty(), !location.empty());
        referred = BodyRefersTo(*shown_, entries.ContentId(at), location);
      }
      // Either sign is enough: the hidden flag stored with the attachment, or a reference to it in
      // the shown body.
      const bool isInline = (r.flags & VW_ATTACH_HIDDEN) != 0 || referred;
      add("inline", isInline ? "true" : "false");
      // The text is the object an embedded renderer made, already complete with its braces, and so
      // nests unquoted.
      if (attachments_[a].message) add("message", *attachments_[a].message);
      json += '}';
    }
    json += "]";
  }
  if (!headers.empty()) {
    // An array of name and value pairs, not one object, because a header name can occur more than
    // once and its order matters.
    json += ", \"headers\": [";
    for (std::size_t h = 0; h < headers.size(); ++h) {
      json += h == 0 ? "{\"name\": " : ", {\"name\": ";
      AppendJsonString(&json, headers[h].name);
      json += ", \"value\": ";
      AppendJsonString(&json, headers[h].value);
      json += '}';
    }
    json += "]";
  }
  return json;
}

}  // namespace msgview
