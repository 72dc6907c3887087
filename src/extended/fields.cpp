// The extended read: passes over the extended sequence (sequence.h).
// Each step is one header line (or none, when its value is empty), taken up
// whole; a pass stops before the next step once the host has answered a line
// break with a nonzero value, as in the classic sequence.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "../host/file_ops.h"
#include "../host/output_calls.h"
#include "../layout.h"
#include "../render/render.h"
#include "attachments.h"
#include "attendees.h"
#include "child_block.h"
#include "extended.h"
#include "extended_calls.h"
#include "html_body.h"
#include "parties.h"
#include "parts.h"
#include "path.h"
#include "sequence.h"
#include "string_open.h"
#include "structure_parts.h"
#include "text_output.h"
#include "time_text.h"

namespace msgfilter::extended {

namespace {

constexpr uint32_t kMaxListValues = 4096;

void EndLine(FilterProc *proc, uint16_t &stop) { stop = SoBreak(proc, VW_BREAK_LINE); }

void LiteralField(FilterProc *proc, uint32_t label, const char *text, uint16_t &stop) {
  EmitFieldHeader(proc, label);
  EmitAscii(proc, text);
  EndLine(proc, stop);
}

// Opens the text before writing the label, so a missing value leaves no bare header. An id of 0 is
// how namedId marks a named property the map did not supply, and it shows nothing.
void StringField(FilterProc *proc, uint32_t label, uint16_t id, uint16_t &stop) {
  if (id == 0) return;
  const uint16_t type = OpenText(proc, Path(), id);
  if (type == 0) return;
  EmitFieldHeader(proc, label);
  EmitOpenText(proc, type, stop);
  EndLine(proc, stop);
}

void TimeField(FilterProc *proc, uint32_t label, Fixed slot, uint16_t &stop) {
  char text[kTimeTextSize];
  if (!HasFixed(proc, slot) || !FormatTime(StateOf(proc)->fixed[slot], text)) return;
  LiteralField(proc, label, text, stop);
}

// The day of the FILETIME `ticks` that is local midnight `biasMinutes` west
// of UTC (UTC = local + bias), as YYYY-MM-DD: the date of the nearest
// midnight, so that a daylight-saving hour either way keeps the day.
bool FormatDay(uint64_t ticks, int64_t biasMinutes, char *out) {
  constexpr int64_t kTicksPerMinute = 600000000;
  constexpr int64_t kHalfDay = 720 * kTicksPerMinute;
  if (ticks == 0 || ticks > (uint64_t{1} << 62)) return false;
  const int64_t local = static_cast<int64_t>(ticks) - biasMinutes * kTicksPerMinute + kHalfDay;
  if (local <= 0) return false;
  return FormatDate(static_cast<uint64_t>(local), out);
}

// A contact's day: the local-date property where stored (kept at local
// midnight), else the UTC one, which Outlook stores as the local midnight
// of the zone it was entered in.
void DateField(FilterProc *proc, uint32_t label, Fixed slot, uint16_t &stop) {
  const Fixed local = slot == kFixedBirthday ? kFixedLocalBirthday : kFixedLocalAnniversary;
  char text[kTimeTextSize];
  const Fixed shown = HasFixed(proc, local) ? local : slot;
  if (!HasFixed(proc, shown) || !FormatDay(StateOf(proc)->fixed[shown], 0, text)) return;
  LiteralField(proc, label, text, stop);
}

// The zone's bias in minutes from the appointment's time zone structure, or
// 0 when it stores none that reads whole.
int64_t ZoneBias(FilterProc *proc) {
  const uint16_t id = StateOf(proc)->namedId[kNamedZone];
  if (id == 0) return 0;
  char name[kPathRoom];
  Path().WithTag(layout::TagOf(id, layout::kTypeBinary), name);
  if (!OpenChild(proc, proc->storage, name)) return 0;
  uint8_t bias[4] = {};
  uint32_t fill = 0;
  while (fill < sizeof bias) {
    uint16_t count = 0;
    FileRead(proc->position.child, bias + fill, static_cast<uint16_t>(sizeof bias - fill), &count);
    if (count == 0) break;
    fill += count;
  }
  EndChild(proc);
  if (fill != sizeof bias) return 0;
  const auto minutes = static_cast<int32_t>(layout::Le32(bias));
  // No zone lies more than 14 hours from UTC.
  return minutes >= -14 * 60 && minutes <= 14 * 60 ? minutes : 0;
}

// An event's start or end: an all-day event's as the day in its own zone
// (the end is the day after its last, as calendars keep it), any other's as
// the time.
void EventTimeField(FilterProc *proc, uint32_t label, Fixed slot, uint16_t &stop) {
  const State *state = StateOf(proc);
  const bool allDay = HasFixed(proc, kFixedAllDay) && (state->fixed[kFixedAllDay] & 0xFFFFu) != 0;
  if (!allDay) {
    TimeField(proc, label, slot, stop);
    return;
  }
  char text[kTimeTextSize];
  if (!HasFixed(proc, slot)) return;
  if (!FormatDay(state->fixed[slot], ZoneBias(proc), text)) return;
  LiteralField(proc, label, text, stop);
}

void FromField(FilterProc *proc, uint32_t label, uint16_t &stop) {
  const Party sender = FindSender(proc, Path());
  if (sender.Empty()) return;
  EmitFieldHeader(proc, label);
  EmitParty(proc, Path(), sender, VW_ROLE_FROM, stop);
  EndLine(proc, stop);
}

// The categories: the values of the "Keywords" named property, in one line.
// (The classic rendering shows the multi-valued list its scan found; this
// one shows only the property that holds categories.)
void CategoriesField(FilterProc *proc, uint32_t label, uint16_t &stop) {
  const uint16_t id = StateOf(proc)->namedId[kNamedKeywords];
  if (id == 0) return;
  // Its lengths' stream, 4 bytes a value, counts the values.
  char name[kPathRoom];
  uint16_t type = 0;
  uint32_t values = 0;
  for (const uint16_t multi : {layout::kTypeMultiUnicode, layout::kTypeMultiString8}) {
    Path().WithTag(layout::TagOf(id, multi), name);
    if (OpenChild(proc, proc->storage, name)) {
      type = multi;
      values = proc->position.childSize / 4;
      CloseChild(proc);
      break;
    }
  }
  if (type == 0) return;
  const bool wide = type == layout::kTypeMultiUnicode;
  const uint32_t count = values < kMaxListValues ? values : kMaxListValues;
  const uint32_t length = static_cast<uint32_t>(std::strlen(name));
  name[length] = '-';
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    AppendHex(i, name + length + 1, 8);
    if (!OpenChild(proc, proc->storage, name)) continue;
    if (proc->position.childSize <= (wide ? 2u : 1u)) {
      CloseChild(proc);
      continue;
    }
    if (!any) {
      EmitFieldHeader(proc, label);
      any = true;
    } else {
      EmitAscii(proc, ", ");
    }
    EmitOpenChild(proc, EncodingOf(proc, wide ? layout::kTypeUnicode : layout::kTypeString8), stop);
  }
  if (any) EndLine(proc, stop);
}

void FlagStatusField(FilterProc *proc, uint32_t label, uint16_t &stop) {
  if (!HasFixed(proc, kFixedFlagStatus)) return;
  switch (StateOf(proc)->fixed[kFixedFlagStatus] & 0xFFFFFFFFu) {
    case 2:
      LiteralField(proc, label, "Flagged", stop);
      return;
    case 1:
      LiteralField(proc, label, "Complete", stop);
      return;
    default:
      return;
  }
}

void TaskStatusField(FilterProc *proc, uint32_t label, uint16_t &stop) {
  static constexpr const char *kStatus[] = {"Not started", "In progress", "Complete",
                                            "Waiting on someone else", "Deferred"};
  if (!HasFixed(proc, kFixedTaskStatus)) return;
  const uint64_t status = StateOf(proc)->fixed[kFixedTaskStatus] & 0xFFFFFFFFu;
  // The value indexes kStatus: 0 gives "Not started" and 4 "Deferred". Anything from 5 up fails
  // the bound check and gives no line.
  if (status < sizeof kStatus / sizeof kStatus[0]) LiteralField(proc, label, kStatus[status], stop);
}

void PercentField(FilterProc *proc, uint32_t label, uint16_t &stop) {
  if (!HasFixed(proc, kFixedTaskPercent)) return;
  double fraction = 0;
  const uint64_t bits = StateOf(proc)->fixed[kFixedTaskPercent];
  static_assert(sizeof fraction == sizeof bits);
  // The slot holds the raw bits of a double. Copying the bytes keeps the value, where converting
  // the integer would yield an unrelated number and a pointer cast would break the aliasing rules.
  __builtin_memcpy(&fraction, &bits, sizeof bits);
  if (!(fraction >= 0.0 && fraction <= 1.0)) return;  // NaN and the impossible
  EmitFieldHeader(proc, label);
  // The range check above keeps the result between 0 and 100, so the unsigned cast loses nothing.
  // lround takes halves away from zero: 0.125 becomes 12.5 and shows as 13%.
  EmitDecimal(proc, static_cast<uint64_t>(std::lround(fraction * 100.0)));
  EmitAscii(proc, "%");
  EndLine(proc, stop);
}

// The plain body; without one, the text of the HTML body.
void BodyField(FilterProc *proc, uint16_t id, uint16_t &stop) {
  const uint16_t type = OpenText(proc, Path(), id);
  if (type == 0) {
    EmitHtmlBody(proc, stop);
    return;
  }
  // The break parts the body from the header lines, and the style has to precede the text it
  // applies to. The text was opened before either, so a message without it goes to the HTML body
  // with no stray break.
  stop = SoBreak(proc, VW_BREAK_LINE);
  SoStyle(proc, VW_STYLE_USE, 0, VW_DEFINITION_BODY, 0);
  EmitOpenText(proc, type, stop);
}

// Shifting a 32-bit value by 32 or more is undefined, so a larger kind matches no row at all, not
// even one marked kAll.
bool Applies(const FilterProc *proc, const Row &row) {
  const uint32_t kind = AreaOf(proc)->kind;
  return kind < 32 && (row.kinds >> kind & 1u) != 0;
}

void TakeUpStep(FilterProc *proc, uint16_t &stop) {
  ReadPosition &pos = proc->position;
  const Row &row = kSequence[pos.fieldState];
  if (!Applies(proc, row)) {
    ++pos.fieldState;
    return;
  }
  const State *state = StateOf(proc);
  switch (row.step) {
    case Step::kFrom:
      FromField(proc, row.label, stop);
      break;
    case Step::kRecipients:
      EmitRecipients(proc, row.arg, row.label, stop);
      break;
    case Step::kTime:
      TimeField(proc, row.label, static_cast<Fixed>(row.arg), stop);
      break;
    case Step::kString:
      StringField(proc, row.label, static_cast<uint16_t>(row.arg), stop);
      break;
    case Step::kNamed:
      StringField(proc, row.label, state->namedId[row.arg], stop);
      break;
    case Step::kFullName: {
      // A contact's display name; a card without one keeps the name in its
      // subject, where the classic rendering shows it too.
      uint16_t type = 0;
      const auto id = static_cast<uint16_t>(row.arg);
      StringField(proc, row.label, HasText(proc, Path(), id, &type) ? id : kSubjectId, stop);
      break;
    }
    case Step::kWebPage: {
      const uint16_t named = state->namedId[kNamedWebPage];
      uint16_t type = 0;
      const bool contactPage = AreaOf(proc)->kind == VW_XKIND_CONTACT && named != 0 &&
                               HasText(proc, Path(), named, &type);
      StringField(proc, row.label, contactPage ? named : kWebPageId, stop);
      break;
    }
    case Step::kImportance:
      if (proc->importance == 0 || proc->importance == 2) {
        LiteralField(proc, row.label, proc->importance == 0 ? "Low" : "High", stop);
      }
      break;
    case Step::kSensitivity: {
      static constexpr const char *kText[] = {nullptr, "Personal", "Private", "Confidential"};
      if (proc->sensitivity >= 1 && proc->sensitivity <= 3) {
        LiteralField(proc, row.label, kText[proc->sensitivity], stop);
      }
      break;
    }
    case Step::kFlagStatus:
      FlagStatusField(proc, row.label, stop);
      break;
    case Step::kCategories:
      CategoriesField(proc, row.label, stop);
      break;
    case Step::kAllDay:
      if (HasFixed(proc, kFixedAllDay) && (state->fixed[kFixedAllDay] & 0xFFFFu) != 0) {
        LiteralField(proc, row.label, "Yes", stop);
      }
      break;
    case Step::kTaskStatus:
      TaskStatusField(proc, row.label, stop);
      break;
    case Step::kPercent:
      PercentField(proc, row.label, stop);
      break;
    case Step::kAttachments:
      // One attachment a step, numbered by valueIndex.
      if (EmitAttachment(proc, pos.valueIndex, stop)) {
        ++pos.valueIndex;
        return;
      }
      pos.valueIndex = 0;
      break;
    case Step::kParts:
      EmitParts(proc);
      break;
    case Step::kStructureParts:
      EmitStructureParts(proc);
      break;
    case Step::kReplyTo:
      EmitReplyTo(proc, row.label, stop);
      break;
    case Step::kDate:
      DateField(proc, row.label, static_cast<Fixed>(row.arg), stop);
      break;
    case Step::kEventTime:
      EventTimeField(proc, row.label, static_cast<Fixed>(row.arg), stop);
      break;
    case Step::kAttendees:
      EmitAttendees(proc, row.arg, row.label, stop);
      break;
    case Step::kMeetingResponse:
      EmitMeetingResponse(proc, row.label, stop);
      break;
    case Step::kBody:
      BodyField(proc, static_cast<uint16_t>(row.arg), stop);
      break;
  }
  ++pos.fieldState;
}

}  // namespace

uint16_t ReadExtendedPass(FilterProc *proc) {
  ReadPosition &pos = proc->position;
  uint16_t stop = 0;
  while (pos.fieldState < kSteps && stop == 0) TakeUpStep(proc, stop);
  if (pos.fieldState >= kSteps) pos.fieldState = VW_EXTENDED_FINISHED;
  return SoBreak(proc, VW_BREAK_PASS);
}

}  // namespace msgfilter::extended
