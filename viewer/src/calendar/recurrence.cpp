/*
 * Decodes a stored recurrence: the pattern, then, when bytes remain, the appointment part with its
 * exceptions. DecodeRecurrence runs ReadPattern and ReadAppointment over one Decoder, whose cursor
 * moves strictly forward, so the readers must take the fields in their stored order and skip even
 * those they do not keep. Every reader returns false at the first fault, and the Decoder keeps
 * that fault as the notice. What was read before a fault can still be returned: the pattern once
 * it is whole, the appointment once its times are known.
 */
#include "calendar/recurrence.h"

#include <array>
#include <utility>

namespace msgview::calendar {
namespace {

// The versions a blob must carry exactly, or it is refused: the pattern's is 16 bits wide, the
// appointment part's 32.
constexpr std::uint16_t kReaderVersion = 0x3004;
constexpr std::uint32_t kReaderVersion2 = 0x3006;
// From this writer on, each ExtendedException starts with a ChangeHighlight.
constexpr std::uint32_t kWriterWithHighlight = 0x3009;

constexpr std::uint32_t kEndOnDate = 0x2021;
constexpr std::uint32_t kEndAfterCount = 0x2022;
constexpr std::uint32_t kEndNever = 0x2023;
// A second stored value for a series without end; both become EndType::kNever.
constexpr std::uint32_t kEndNeverToo = 0xFFFFFFFF;

constexpr std::uint32_t kMinutesPerDay = 24 * 60;
// The smallest ExceptionInfo: three dates and the flags.
constexpr std::size_t kExceptionInfoMin = 3 * 4 + 2;
// The smallest ExtendedException of a writer with a ChangeHighlight: its
// size and ReservedBlockEE1Size (without one, ReservedBlockEE1Size alone).
constexpr std::size_t kExtendedMin = 4 + 4;

struct PatternTypeRow {
  PatternType type;
  std::string_view name;
};
// Serves both as the names and as the list of types the decoder accepts. A type added here also
// needs its case in ReadPattern, which decides the bytes that follow.
constexpr std::array<PatternTypeRow, 8> kPatternTypes = {{
    {PatternType::kDay, "day"},
    {PatternType::kWeek, "week"},
    {PatternType::kMonth, "month"},
    {PatternType::kMonthNth, "month-nth"},
    {PatternType::kMonthEnd, "month-end"},
    {PatternType::kHijriMonth, "hijri-month"},
    {PatternType::kHijriMonthNth, "hijri-month-nth"},
    {PatternType::kHijriMonthEnd, "hijri-month-end"},
}};

struct CalendarTypeRow {
  std::uint16_t type;
  std::string_view name;
};
// Used for names only: ReadPattern takes any calendar type, and one without a row gets an empty
// name, as 0xFFFF does.
constexpr std::array<CalendarTypeRow, 22> kCalendarTypes = {{
    {0x0000, "default"},
    {0x0001, "gregorian"},
    {0x0002, "gregorian-us"},
    {0x0003, "japanese-emperor"},
    {0x0004, "taiwan"},
    {0x0005, "korean-tangun"},
    {0x0006, "hijri"},
    {0x0007, "thai"},
    {0x0008, "hebrew"},
    {0x0009, "gregorian-middle-east-french"},
    {0x000A, "gregorian-arabic"},
    {0x000B, "gregorian-transliterated-english"},
    {0x000C, "gregorian-transliterated-french"},
    {0x000E, "japanese-lunar"},
    {0x000F, "chinese-lunar"},
    {0x0010, "saka"},
    {0x0011, "lunar-eto-chinese"},
    {0x0012, "lunar-eto-korean"},
    {0x0013, "lunar-rokuyou"},
    {0x0014, "korean-lunar"},
    {0x0017, "umm-al-qura"},
    {0xFFFF, ""},
}};

// Tests the raw number before it is cast, so that pattern_type holds only types listed in the
// table.
bool KnownPatternType(std::uint16_t raw) {
  for (const PatternTypeRow &row : kPatternTypes) {
    if (static_cast<std::uint16_t>(row.type) == raw) return true;
  }
  return false;
}

// The decoder's state: the cursor, and the first fault as the notice.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {}

  Cursor &in() { return in_; }

  // False with the notice "the blob ends at byte N (its size), in WHAT"
  // when `read` failed.
  bool Need(bool read, std::string_view what) {
    // The read has already run as the argument, so the cursor is where it stopped. The notice
    // gives the blob's size, not the offset of the field.
    if (!read)
      Fail("the blob ends at byte " + std::to_string(in_.size()) + ", in " + std::string(what));
    return read;
  }
  // Only the first fault is kept, as later ones tend to follow from it. It always returns false,
  // so that a reader can end with "return d.Fail(...)".
  bool Fail(std::string detail) {
    if (notice_.empty()) notice_ = "recurrence: " + std::move(detail);
    return false;
  }
  // A count of `count` items of at least `each` bytes must fit in the bytes
  // left.
  bool Fits(std::uint64_t count, std::size_t each, std::string_view what) {
    // Run before any reserve, so a count the blob cannot hold allocates nothing: 1000 dates need
    // 4000 bytes and fail with 40 left. The product is 64 bits wide, so a u32 count times these
    // small sizes cannot wrap.
    if (count * each <= in_.left()) return true;
    return Fail(std::to_string(count) + " " + std::string(what) + " declared, with " +
                std::to_string(in_.left()) + " bytes left");
  }
  // A u32 count, then as many dates.
  bool Dates(std::string_view what, std::vector<std::chrono::year_month_day> *dates) {
    std::uint32_t count = 0;
    if (!Need(in_.U32(&count), std::string(what) + " count")) return false;
    if (!Fits(count, 4, what)) return false;
    dates->reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t minutes = 0;
      in_.U32(&minutes);  // within the bytes counted above
      dates->push_back(DateOf(FromMinutes1601(minutes)));
    }
    return true;
  }
  // u16 length + 1, u16 length, that many bytes.
  bool Text8(std::string_view what, std::optional<std::string> *text) {
    std::uint16_t length_plus_one = 0;
    std::uint16_t length = 0;
    if (!Need(in_.U16(&length_plus_one) && in_.U16(&length), what)) return false;
    // The sum is an int, so a length of 0xFFFF would need 0x10000 before it, which no u16 holds,
    // and is refused. A length of 5 must come after a 6.
    if (length_plus_one != length + 1) {
      return Fail(std::string(what) + " lengths " + std::to_string(length_plus_one) + " and " +
                  std::to_string(length) + " disagree");
    }
    std::string bytes;
    // The bytes are kept as stored, with no code page applied.
    if (!Need(in_.Bytes(length, &bytes), what)) return false;
    *text = std::move(bytes);
    return true;
  }
  // u16 count + that many UTF-16 units.
  bool Text16(std::string_view what, std::optional<std::string> *text) {
    std::uint16_t count = 0;
    std::string utf8;
    // The count is of units, not bytes: 3 takes six bytes. A count of 0 sets an empty string,
    // which differs from a text that was not there.
    if (!Need(in_.U16(&count) && in_.Utf16(count, &utf8), what)) return false;
    *text = std::move(utf8);
    return true;
  }
  // u32 size + that many bytes, skipped.
  bool Block(std::string_view what) {
    std::uint32_t size = 0;
    return Need(in_.U32(&size) && in_.Skip(size), what);
  }
  bool Field(std::uint16_t flags, std::uint16_t flag, std::string_view what,
             std::optional<std::uint32_t> *value) {
    // An unset flag means that the field takes no bytes in the blob: the cursor stays, the value
    // stays unset, and this is a success.
    if ((flags & flag) == 0) return true;
    std::uint32_t raw = 0;
    if (!Need(in_.U32(&raw), what)) return false;
    *value = raw;
    return true;
  }

  std::string TakeNotice() { return std::move(notice_); }

 private:
  Cursor in_;
  std::string notice_;
};

// The unit follows the pattern type: a day pattern counts minutes, a week
// pattern weeks (a daily series on weekdays is one), the others months.
void SetInterval(RecurrencePattern *p) {
  p->interval = p->period;
  switch (p->pattern_type) {
    case PatternType::kDay:
      // A period of 2880 is 2 days; 90 is no whole number of days and stays 90 minutes.
      if (p->period % kMinutesPerDay == 0) {
        p->interval = p->period / kMinutesPerDay;
        p->unit = IntervalUnit::kDays;
      } else {
        p->unit = IntervalUnit::kMinutes;
      }
      return;
    case PatternType::kWeek:
      p->unit = IntervalUnit::kWeeks;
      return;
    default:
      // A yearly period of 24 months is 2 years; 18 stays 18 months, so no part of a year is lost.
      if (p->frequency == Frequency::kYearly && p->period % 12 == 0) {
        p->interval = p->period / 12;
        p->unit = IntervalUnit::kYears;
      } else {
        p->unit = IntervalUnit::kMonths;
      }
      return;
  }
}

// On false the notice is set and *p may be half filled, so the caller must not use it.
bool ReadPattern(Decoder &d, RecurrencePattern *p) {
  Cursor &in = d.in();
  std::uint16_t reader = 0;
  if (!d.Need(in.U16(&reader), "the reader version")) return false;
  if (reader != kReaderVersion) return d.Fail("reader version " + Hex16(reader) + ", not 0x3004");
  std::uint16_t frequency = 0;
  std::uint16_t type = 0;
  if (!d.Need(in.U16(&p->writer_version) && in.U16(&frequency) && in.U16(&type) &&
                  in.U16(&p->calendar_type),
              "the pattern's header")) {
    return false;
  }
  // Checked as a number before the cast, so that the enum holds only a known frequency.
  if (frequency < static_cast<std::uint16_t>(Frequency::kDaily) ||
      frequency > static_cast<std::uint16_t>(Frequency::kYearly)) {
    return d.Fail("unknown frequency " + Hex16(frequency));
  }
  if (!KnownPatternType(type)) return d.Fail("unknown pattern type " + Hex16(type));
  p->frequency = static_cast<Frequency>(frequency);
  p->pattern_type = static_cast<PatternType>(type);
  if (!d.Need(in.U32(&p->first_date_time) && in.U32(&p->period) && in.U32(&p->sliding_flag),
              "the pattern's header")) {
    return false;
  }
  // Needs the frequency, the pattern type and the period, all read by now.
  SetInterval(p);

  // The type decides how many bytes come next: none for a day pattern, four for a week or a month
  // day, eight for month-nth. A wrong size here would shift every later field.
  switch (p->pattern_type) {
    case PatternType::kDay:
      break;
    case PatternType::kWeek:
      if (!d.Need(in.U32(&p->day_mask), "the day mask")) return false;
      break;
    case PatternType::kMonth:
    case PatternType::kMonthEnd:
    case PatternType::kHijriMonth:
    case PatternType::kHijriMonthEnd:
      if (!d.Need(in.U32(&p->day_of_month), "the day of the month")) return false;
      if (p->day_of_month < 1 || p->day_of_month > 31) {
        return d.Fail("day of the month " + std::to_string(p->day_of_month) + " outside 1 to 31");
      }
      break;
    case PatternType::kMonthNth:
    case PatternType::kHijriMonthNth:
      if (!d.Need(in.U32(&p->day_mask) && in.U32(&p->nth), "the month-nth days")) return false;
      if (p->nth < 1 || p->nth > 5) {
        return d.Fail("week of the month " + std::to_string(p->nth) + " outside 1 to 5");
      }
      break;
  }
  // Bits above the seven days are refused for every type; an empty mask only for the types that
  // store one, since a weekly or month-nth series without a day would have no occurrence.
  if (p->day_mask > kAllDays) return d.Fail("day mask " + Hex32(p->day_mask) + " names no day");
  if ((p->pattern_type == PatternType::kWeek || p->pattern_type == PatternType::kMonthNth ||
       p->pattern_type == PatternType::kHijriMonthNth) &&
      p->day_mask == 0) {
    return d.Fail("the day mask names no day");
  }

  std::uint32_t end_type = 0;
  if (!d.Need(in.U32(&end_type), "the end type")) return false;
  switch (end_type) {
    case kEndOnDate:
      p->end_type = EndType::kOnDate;
      break;
    case kEndAfterCount:
      p->end_type = EndType::kAfterCount;
      break;
    case kEndNever:
    case kEndNeverToo:
      p->end_type = EndType::kNever;
      break;
    default:
      return d.Fail("unknown end type " + Hex32(end_type));
  }
  // The count is stored for every end type, so it is read even for a series that ends on a date or
  // never.
  if (!d.Need(in.U32(&p->occurrence_count) && in.U32(&p->first_day_of_week),
              "the occurrence count")) {
    return false;
  }
  if (p->first_day_of_week > 6) {
    return d.Fail("first day of the week " + std::to_string(p->first_day_of_week) +
                  " outside 0 to 6");
  }
  if (!d.Dates("deleted instance dates", &p->deleted)) return false;
  if (!d.Dates("modified instance dates", &p->modified)) return false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  if (!d.Need(in.U32(&start) && in.U32(&end), "the start and end dates")) return false;
  // Stored as minutes like the other dates; DateOf keeps only the day.
  p->start = DateOf(FromMinutes1601(start));
  p->end = DateOf(FromMinutes1601(end));
  return true;
}

bool ReadException(Decoder &d, RecurrenceException *e) {
  Cursor &in = d.in();
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t original = 0;
  if (!d.Need(in.U32(&start) && in.U32(&end) && in.U32(&original) && in.U16(&e->override_flags),
              "an exception's dates")) {
    return false;
  }
  e->start = FromMinutes1601(start);
  e->end = FromMinutes1601(end);
  e->original_start = FromMinutes1601(original);
  const std::uint16_t flags = e->override_flags;
  // The && chain follows the stored order of the optional fields and stops at the first failure,
  // so its terms must not be reordered. The flags alone tell which fields are there.
  return ((flags & kOverrideSubject) == 0 || d.Text8("an exception's subject", &e->subject_8bit)) &&
         d.Field(flags, kOverrideMeetingType, "an exception's meeting type", &e->meeting_type) &&
         d.Field(flags, kOverrideReminderDelta, "an exception's reminder", &e->reminder_delta) &&
         d.Field(flags, kOverrideReminderSet, "an exception's reminder", &e->reminder_set) &&
         ((flags & kOverrideLocation) == 0 ||
          d.Text8("an exception's location", &e->location_8bit)) &&
         d.Field(flags, kOverrideBusyStatus, "an exception's busy status", &e->busy_status) &&
         d.Field(flags, kOverrideAttachment, "an exception's attachment", &e->attachment) &&
         d.Field(flags, kOverrideSubType, "an exception's sub-type", &e->sub_type) &&
         d.Field(flags, kOverrideColour, "an exception's colour", &e->colour);
}

bool ReadExtended(Decoder &d, std::uint32_t writer, RecurrenceException *e) {
  Cursor &in = d.in();
  if (writer >= kWriterWithHighlight) {
    std::uint32_t size = 0;
    if (!d.Need(in.U32(&size), "an extended exception's highlight")) return false;
    // With this check passed, the reads below cannot run out of bytes, so their results are not
    // looked at. A size of 6 gives a four-byte value and two skipped bytes; a size under 4 is
    // skipped and sets no highlight.
    if (!d.Need(in.left() >= size, "an extended exception's highlight")) return false;
    if (size >= 4) {
      std::uint32_t value = 0;
      in.U32(&value);
      in.Skip(size - 4);
      e->change_highlight = value;
    } else {
      in.Skip(size);
    }
  }
  if (!d.Block("an extended exception's first reserved block")) return false;
  // The dates, the wide texts and the second reserved block are stored only when the subject or
  // the location is overridden; otherwise this entry ends here.
  if ((e->override_flags & (kOverrideSubject | kOverrideLocation)) == 0) return true;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t original = 0;
  if (!d.Need(in.U32(&start) && in.U32(&end) && in.U32(&original),
              "an extended exception's dates")) {
    return false;
  }
  // The entry repeats the dates of the exception it belongs to. A difference means that the two
  // lists do not line up, and the texts would go to the wrong exception.
  if (FromMinutes1601(start) != e->start || FromMinutes1601(end) != e->end ||
      FromMinutes1601(original) != e->original_start) {
    return d.Fail("an extended exception's dates differ from its exception's");
  }
  return ((e->override_flags & kOverrideSubject) == 0 ||
          d.Text16("an extended exception's subject", &e->subject)) &&
         ((e->override_flags & kOverrideLocation) == 0 ||
          d.Text16("an extended exception's location", &e->location)) &&
         d.Block("an extended exception's second reserved block");
}

// *times is set once the versions and the time offsets were read.
bool ReadAppointment(Decoder &d, AppointmentPart *a, bool *times) {
  Cursor &in = d.in();
  std::uint32_t reader = 0;
  if (!d.Need(in.U32(&reader), "the appointment's reader version")) return false;
  if (reader != kReaderVersion2) {
    return d.Fail("appointment reader version " + Hex32(reader) + ", not 0x00003006");
  }
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint16_t count = 0;
  if (!d.Need(in.U32(&a->writer_version) && in.U32(&start) && in.U32(&end),
              "the appointment's times") ||
      !d.Need(in.U16(&count), "the exception count")) {
    return false;
  }
  // Offsets in minutes, not dates since 1601 like the exceptions' times.
  a->start_offset = std::chrono::minutes{start};
  a->end_offset = std::chrono::minutes{end};
  *times = true;
  if (!d.Fits(count, kExceptionInfoMin, "exceptions")) return false;
  a->exceptions.reserve(count);
  for (std::uint16_t k = 0; k < count; ++k) {
    RecurrenceException e;
    if (!ReadException(d, &e)) return false;
    // Added only when read whole, so after a fault the list holds the complete exceptions before
    // it.
    a->exceptions.push_back(std::move(e));
  }
  if (!d.Block("the first reserved block")) return false;
  // From writer 0x3009 on, an entry has at least two sizes, so 3 exceptions need 24 bytes; before
  // it, one size each and 12 bytes.
  const std::size_t each = a->writer_version >= kWriterWithHighlight ? kExtendedMin : 4;
  if (!d.Fits(count, each, "extended exceptions")) return false;
  // The extended entries have no count of their own: one follows for each exception, in the same
  // order. A fault midway leaves the later exceptions without their wide texts.
  for (RecurrenceException &e : a->exceptions) {
    if (!ReadExtended(d, a->writer_version, &e)) return false;
  }
  return d.Block("the second reserved block");
}

}  // namespace

// `ok` means that there was no notice. With ok false the pattern and the appointment may still be
// set, so a caller should look at each by itself.
DecodedRecurrence DecodeRecurrence(std::string_view bytes) {
  DecodedRecurrence out;
  Decoder d(bytes);
  RecurrencePattern pattern;
  if (!ReadPattern(d, &pattern)) {
    out.notice = d.TakeNotice();
    return out;
  }
  out.pattern = std::move(pattern);
  // A task's recurrence is the pattern alone.
  if (d.in().left() == 0) {
    out.ok = true;
    return out;
  }
  AppointmentPart appointment;
  bool times = false;
  const bool whole = ReadAppointment(d, &appointment, &times);
  // The times and the exceptions read whole, even when a later part failed.
  if (times) out.appointment = std::move(appointment);
  // Bytes left over are a fault only after a whole read; after a failed one they are expected, and
  // the notice already names the cause.
  if (whole && d.in().left() != 0) {
    d.Fail(std::to_string(d.in().left()) + " bytes after the end");
  }
  out.notice = d.TakeNotice();
  out.ok = out.notice.empty();
  return out;
}

// A value outside the enum falls through to the empty name. With no default case, a compiler can
// warn about an enumerator that is added but not named.
std::string_view FrequencyName(Frequency frequency) {
  switch (frequency) {
    case Frequency::kDaily:
      return "daily";
    case Frequency::kWeekly:
      return "weekly";
    case Frequency::kMonthly:
      return "monthly";
    case Frequency::kYearly:
      return "yearly";
  }
  return "";
}

std::string_view PatternTypeName(PatternType type) {
  for (const PatternTypeRow &row : kPatternTypes) {
    if (row.type == type) return row.name;
  }
  return "";
}

std::string_view CalendarTypeName(std::uint16_t type) {
  for (const CalendarTypeRow &row : kCalendarTypes) {
    if (row.type == type) return row.name;
  }
  return "";
}

}  // namespace msgview::calendar
