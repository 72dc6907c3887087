// The extended rendering: what the filter knows of an extended document
// beyond the classic block, and the units that render it.
//
//   extended.h            the document-wide state in the block's reserved
//                         area; the steps the entry points call
//   open.cpp              the host's request, the message class in full
//   named_map.cpp         named properties: (property set, LID) -> tag id
//   scan.cpp              fixed-size values of the property streams, and
//                         which strings the message's own stream lists
//   path.cpp              paths of children below the message
//   property_records.cpp  a property stream's entries, fixed-size records
//   string_open.cpp       a string property opened by its listed type
//   text_output.cpp       a child's text, decoded, through the extended rules
//   text_decoders.h       the extended policy and unit decoders
//   sequence.h            the extended field sequence, as data
//   fields.cpp            the sequence's steps
//   parties.cpp           sender, recipients and Reply-To
//   attendees.cpp         an appointment's attendees by role, with their
//                         answers; a meeting item's answer
//   one_off.cpp           one-off entry ids and entry lists, in memory
//   attachments.cpp       one entry per attachment
//   parts.cpp             the streams a converting host copies, the bodies
//                         in the order they are shown
//   html_charset.cpp      the HTML body's encoding, by its declaration first
//   structure_parts.cpp   the streams a host decodes: references, calendar
//   html_body.cpp         a body from the HTML one
//   time_text.cpp         FILETIME as RFC 3339 text
//   property_dump.cpp     every stored property as a record, in place of
//                         the sequence (VW_EXTENDED_PROPERTIES)
//
// All state that VwStreamRead changes stays in the ReadPosition; what lives
// here is fixed once VwStreamSection returns.
#ifndef MSGFILTER_SRC_EXTENDED_EXTENDED_H
#define MSGFILTER_SRC_EXTENDED_EXTENDED_H

#include <msgfilter/extended.h>
#include <msgfilter/instance.h>

#include <cstdint>

namespace msgfilter::extended {

// Named properties the extended rendering resolves through the message's
// map, one slot each.
enum Named : uint8_t {
  kNamedLocation,
  kNamedStart,
  kNamedEnd,
  kNamedAllDay,
  kNamedRecurring,
  kNamedRecurrenceText,
  kNamedTaskStatus,
  kNamedTaskPercent,
  kNamedTaskDue,
  kNamedFileUnder,
  kNamedEmail1,
  kNamedEmail2,
  kNamedEmail3,
  kNamedWorkAddress,
  kNamedHomeAddress,
  kNamedWebPage,
  kNamedFlagRequest,
  kNamedKeywords,  // PS_PUBLIC_STRINGS "Keywords", a string name
  kNamedLocalBirthday,
  kNamedLocalAnniversary,
  kNamedRecurrence,
  kNamedZone,
  kNamedZoneText,
  kNamedZoneStart,
  kNamedZoneEnd,
  kNamedVerbs,
  kNamedVerbResponse,
  kNamedCount
};

// Fixed-size values the scan keeps, one slot each.
enum Fixed : uint8_t {
  kFixedSent,
  kFixedReceived,
  kFixedFlagStatus,
  kFixedCodePage,
  kFixedLocale,
  kFixedInternetCodePage,
  kFixedBirthday,
  kFixedStart,
  kFixedEnd,
  kFixedAllDay,
  kFixedRecurring,
  kFixedTaskStatus,
  kFixedTaskPercent,
  kFixedTaskDue,
  kFixedCreated,
  kFixedModified,
  kFixedAnniversary,
  kFixedLocalBirthday,
  kFixedLocalAnniversary,
  kFixedNativeBody,
  kFixedRtfInSync,
  kFixedCount
};

// The most top-level string properties the state lists.
inline constexpr uint32_t kMaxPresent = 96;
// The most recipients whose types the state keeps.
inline constexpr uint32_t kKnownRecipients = 96;

// The document-wide state, in FilterProc.reserved0 behind the public area.
struct State {
  uint32_t headerSize;       // of the top-level property stream: 32, or 24 embedded
  uint32_t recipientCount;   // declared in that header
  uint32_t attachmentCount;  // declared in that header
  uint32_t fixedPresent;     // bit n: fixed[n] was stored
  uint64_t fixed[kFixedCount];
  uint16_t namedId[kNamedCount];  // the tag id (0x8000 up) of each, or 0
  uint8_t mapDamaged;             // the named map was damaged (once noticed)
  uint8_t hasRecipientTable;      // recipient storages exist
  uint8_t presenceKnown;          // the lists below are what the stream holds
  uint8_t presentCount;
  // The string and binary properties of the top-level property stream that
  // the rendering shows: ids and types, in stream order.
  uint16_t presentId[kMaxPresent];
  uint16_t presentType[kMaxPresent];
  // The recipients' types as one walk of their storages found them, so that
  // each recipient line (To, Cc, Bcc) opens only the streams of its own:
  // recipientType[id] for id < recipientsKnown (0xFF for a type beyond
  // 0xFE, which no line shows). recipientsEnd: the walk ended because
  // storage recipientsKnown does not open; else the walk stopped at the
  // room here, and the lines walk on from there as they would without it.
  uint16_t recipientsKnown;
  uint8_t recipientsEnd;
  uint8_t recipientType[kKnownRecipients];
};

// The most recipients and attachments one message shows; beyond them a
// notice tells that the rest is left out.
inline constexpr uint32_t kMaxRecipients = 8192;
inline constexpr uint32_t kMaxAttachments = 8192;

inline constexpr uint32_t kStateOffset = VW_EXTENDED_AREA_SIZE;
static_assert(kStateOffset + sizeof(State) <= sizeof(FilterProc::reserved0));
static_assert(kStateOffset % alignof(State) == 0);

// The public words: what the host asked for and what the filter answers.
inline VwExtendedArea *AreaOf(FilterProc *proc) {
  return reinterpret_cast<VwExtendedArea *>(proc->reserved0 + VW_EXTENDED_AREA_OFFSET);
}
inline const VwExtendedArea *AreaOf(const FilterProc *proc) {
  return reinterpret_cast<const VwExtendedArea *>(proc->reserved0 + VW_EXTENDED_AREA_OFFSET);
}

inline State *StateOf(FilterProc *proc) {
  return reinterpret_cast<State *>(proc->reserved0 + kStateOffset);
}
inline const State *StateOf(const FilterProc *proc) {
  return reinterpret_cast<const State *>(proc->reserved0 + kStateOffset);
}

// Whether the open document renders in the extended mode.
inline bool IsExtended(const FilterProc *proc) { return AreaOf(proc)->accepted != 0; }

// The size of the header of the document's property stream: an embedded
// message's is shorter than a message's own.
inline uint32_t PropertyHeaderSize(const FilterProc *proc) { return StateOf(proc)->headerSize; }

inline bool HasFixed(const FilterProc *proc, Fixed slot) {
  return (StateOf(proc)->fixedPresent >> slot & 1u) != 0;
}

// VwStreamOpen's part: latches the host's request, before the host is asked
// anything; then, once the storage is accepted and the classic kind read,
// reads the whole class.
void LatchRequest(FilterProc *proc);
void ReadKind(FilterProc *proc);

// VwStreamSection's part, after the classic scan: the named map, the
// fixed-size values, the code page.
void PrepareDocument(FilterProc *proc);

// Resolves the named properties into State::namedId.
void ResolveNamedMap(FilterProc *proc);

// Scans the top-level property stream for State::fixed.
void ScanFixedValues(FilterProc *proc);

// One pass over the extended sequence; returns the answer to its closing
// break.
uint16_t ReadExtendedPass(FilterProc *proc);

// Whether the host asked for the property dump in place of the fields, and
// one pass over it (property_dump.cpp), answered like ReadExtendedPass.
bool IsPropertyDump(const FilterProc *proc);
uint16_t ReadPropertyPass(FilterProc *proc);

}  // namespace msgfilter::extended

#endif
