// The host's request for the extended rendering, and the message class read
// in full.
#include <cstring>

#include "../layout.h"
#include "extended.h"
#include "string_open.h"

namespace msgfilter::extended {

namespace {

constexpr uint16_t kClassId = 0x001A;
constexpr uint32_t kClassRoom = 48;

// Whether `text` begins with `prefix`, ignoring ASCII case.
bool StartsWith(const char *text, const char *prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    char c = *text;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char p = *prefix;
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 'a' + 'A');
    if (c != p) return false;
  }
  return true;
}

// A class matches an entry when it is the entry or the entry followed by
// a dot: "IPM.Note" and "IPM.Note.SMIME", not "IPM.Notebook".
bool IsClass(const char *text, const char *name) {
  if (!StartsWith(text, name)) return false;
  const char after = text[std::strlen(name)];
  return after == '\0' || after == '.';
}

uint32_t KindOfClass(const char *text) {
  struct Entry {
    const char *name;
    uint32_t kind;
  };
  static constexpr Entry kEntries[] = {
      {"IPM.Note", VW_XKIND_NOTE},
      {"IPM.Appointment", VW_XKIND_APPOINTMENT},
      {"IPM.Schedule.Meeting", VW_XKIND_MEETING_REQUEST},
      {"IPM.Contact", VW_XKIND_CONTACT},
      {"IPM.DistList", VW_XKIND_DISTRIBUTION_LIST},
      {"IPM.Task", VW_XKIND_TASK},
      {"IPM.TaskRequest", VW_XKIND_TASK_REQUEST},
      {"IPM.Activity", VW_XKIND_JOURNAL},
      {"IPM.StickyNote", VW_XKIND_STICKY_NOTE},
      {"IPM.Post", VW_XKIND_POST},
      {"REPORT", VW_XKIND_REPORT},
  };
  for (const Entry &e : kEntries) {
    if (IsClass(text, e.name)) return e.kind;
  }
  // The bare base class is a note too.
  if (std::strcmp(text, "IPM") == 0) return VW_XKIND_NOTE;
  return VW_XKIND_MESSAGE;
}

// What a meeting item is, by the class below "IPM.Schedule.Meeting".
uint32_t MeetingOfClass(const char *text) {
  struct Entry {
    const char *name;
    uint32_t meeting;
  };
  static constexpr Entry kEntries[] = {
      {"IPM.Schedule.Meeting.Request", VW_MEETING_REQUEST},
      {"IPM.Schedule.Meeting.Resp.Pos", VW_MEETING_ACCEPTED},
      {"IPM.Schedule.Meeting.Resp.Tent", VW_MEETING_TENTATIVE},
      {"IPM.Schedule.Meeting.Resp.Neg", VW_MEETING_DECLINED},
      {"IPM.Schedule.Meeting.Canceled", VW_MEETING_CANCELED},
  };
  for (const Entry &e : kEntries) {
    if (IsClass(text, e.name)) return e.meeting;
  }
  return VW_MEETING_OTHER;
}

}  // namespace

void LatchRequest(FilterProc *proc) {
  VwExtendedArea *area = AreaOf(proc);
  if (area->magic != VW_EXTENDED_MAGIC || area->version < 1) {
    // Only a block that rendered an extended document before holds an
    // answer; a classic host's block is never written here.
    if (area->accepted != 0) area->accepted = 0;
    return;
  }
  // The request is for this document only: a later VwStreamOpen on the same
  // block without a new request is classic again.
  area->magic = 0;
  area->accepted = VW_EXTENDED_VERSION;
  area->kind = VW_XKIND_MESSAGE;
  area->codePage = 0;
  area->locale = 0;
  area->meeting = VW_MEETING_NONE;
  std::memset(StateOf(proc), 0, sizeof(State));
  StateOf(proc)->headerSize = (area->flags & VW_EXTENDED_EMBEDDED) != 0
                                  ? layout::kEmbeddedHeaderSize
                                  : layout::kTopHeaderSize;
}

void ReadKind(FilterProc *proc) {
  char text[kClassRoom];
  if (!ReadShortAscii(proc, Path(), kClassId, text, sizeof text)) return;
  VwExtendedArea *area = AreaOf(proc);
  area->kind = KindOfClass(text);
  if (area->kind == VW_XKIND_MEETING_REQUEST) area->meeting = MeetingOfClass(text);
}

}  // namespace msgfilter::extended
