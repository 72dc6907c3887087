/*
 * Renders one attachment per call. Its property stream is walked once to learn the method, the
 * hidden flag and which strings it stores; then a record goes to the host, followed by the text
 * line. What the walk notes in a Presence guides the later string lookups, so the walk has to come
 * first. An attachment without a stored method is classified by probing its children. Children are
 * opened and closed one at a time, because they share the one read position. The caller counts the
 * index up until false comes back.
 */
#include "attachments.h"

#include <cstring>
#include <initializer_list>

#include "../host/file_ops.h"
#include "../layout.h"
#include "../render/render.h"
#include "extended.h"
#include "extended_calls.h"
#include "parties.h"
#include "path.h"
#include "property_records.h"
#include "string_open.h"
#include "text_output.h"

namespace msgfilter::extended {

namespace {

// A full tag holds the property id in its high 16 bits and the type in its low 16: 0x37010102 is
// id 0x3701 with the binary type 0x0102. The string properties below are bare ids, because a
// document may store them as 8-bit or as UTF-16 text.
constexpr uint32_t kTagMethod = 0x37050003u;
constexpr uint32_t kTagHidden = 0x7FFE000Bu;
constexpr uint32_t kTagData = 0x37010102u;
constexpr uint16_t kLongFileName = 0x3707;
constexpr uint16_t kFileName = 0x3704;
constexpr uint16_t kDisplayName = 0x3001;
constexpr uint16_t kMimeType = 0x370E;
constexpr uint16_t kContentId = 0x3712;
constexpr uint16_t kContentLocation = 0x3713;
constexpr uint16_t kSubject = 0x0037;

// Copies at most VW_ATTACH_PATH_SIZE - 1 characters and always terminates, so a longer path is cut
// short. The destination must have room for VW_ATTACH_PATH_SIZE bytes.
void CopyPath(char *destination, const char *source) {
  const std::size_t n = std::strlen(source);
  const std::size_t take = n < VW_ATTACH_PATH_SIZE - 1 ? n : VW_ATTACH_PATH_SIZE - 1;
  std::memcpy(destination, source, take);
  destination[take] = '\0';
}

// The first of the string properties `ids` that holds text, or 0.
uint16_t FirstText(FilterProc *proc, const Path &base, std::initializer_list<uint16_t> ids,
                   uint16_t *type, const Presence *presence) {
  // The order of the list is the order of preference: a later id is tried only when the earlier
  // ones hold no text.
  for (const uint16_t id : ids) {
    if (HasText(proc, base, id, type, presence)) return id;
  }
  return 0;
}

// `type` must be the one HasText reported for this id, since the string is opened a second time
// here to be emitted.
void EmitSpan(FilterProc *proc, const Path &base, uint32_t kind, uint16_t id, uint16_t type,
              uint16_t &stop) {
  SoSpanBegin(proc, kind, 0);
  EmitString(proc, base, id, type, stop);
  SoSpanEnd(proc, kind);
}

// Null tells the caller to show the byte count instead.
const char *MethodText(uint32_t method) {
  switch (method) {
    case VW_ATTACH_BY_REFERENCE:
    case VW_ATTACH_BY_REF_RESOLVE:
    case VW_ATTACH_BY_REF_ONLY:
      return "by reference";
    case VW_ATTACH_OLE:
      return "OLE object";
    default:
      return nullptr;
  }
}

// The method of an attachment that stores none, by its data: a message
// storage is an embedded message, a data stream an attachment by value.
uint32_t MethodOfData(FilterProc *proc, const Path &base, const Path &message) {
  // The message storage is probed first, so it wins when both are there. Each probe closes what it
  // opened, leaving nothing open for the caller.
  if (OpenProperties(proc, message)) {
    CloseChild(proc);
    return VW_ATTACH_EMBEDDED_MESSAGE;
  }
  char name[kPathRoom];
  base.WithTag(kTagData, name);
  if (OpenChild(proc, proc->storage, name)) {
    CloseChild(proc);
    return VW_ATTACH_BY_VALUE;
  }
  return VW_ATTACH_NONE;
}

// Names the stream of the attachment's content location (the URL by which an
// HTML body may show it) by a VW_PART_CONTENT_LOCATION record; nothing when
// it stores none.
void EmitContentLocation(FilterProc *proc, const Path &base, const Presence *presence) {
  const uint16_t type = OpenString(proc, base, kContentLocation, presence);
  if (type == 0) return;
  PartRecord record{};
  record.size = sizeof record;
  record.kind = VW_PART_CONTENT_LOCATION;
  // The size is that of the open child, so it is taken before the close.
  record.dataSize = proc->position.childSize;
  CloseChild(proc);
  if (record.dataSize == 0) return;
  if (type == layout::kTypeUnicode) {
    // The host gets the path of the raw stream, not decoded text, so the record must say how its
    // bytes are to be read.
    record.flags = VW_PART_WIDE;
  } else {
    record.codePage = AreaOf(proc)->codePage;
  }
  char name[kPathRoom];
  base.WithTag(layout::TagOf(kContentLocation, type), name);
  CopyPath(record.path, name);
  SoPart(proc, &record);
}

}  // namespace

bool EmitAttachment(FilterProc *proc, uint32_t index, uint16_t &stop) {
  const State *state = StateOf(proc);
  Path base;
  base.Under(layout::kAttachmentPrefix, index);
  if (index >= kMaxAttachments) {
    // Told only when there is one more to leave out.
    if (OpenProperties(proc, base)) {
      CloseChild(proc);
      SoNotice(proc, VW_NOTICE_ATTACHMENTS_CUT, kMaxAttachments);
    }
    return false;
  }
  AttachmentRecord record{};
  record.size = sizeof record;
  record.index = index;
  if (!OpenProperties(proc, base)) {
    // Numbered from 0 without gaps: one missing below the declared count is
    // damage, and ends the list either way.
    if (index < state->attachmentCount) SoNotice(proc, VW_NOTICE_ATTACHMENT, index);
    return false;
  }
  bool hidden = false;
  bool methodStored = false;
  Presence presence;
  // The walk also closes the stream, so other children can be opened after it. The first stored
  // method counts, while a later hidden entry overrides an earlier one. A boolean is read from the
  // low 16 bits of its value, hence the mask.
  ForEachEntry(proc, layout::kObjectHeaderSize, nullptr, [&](uint32_t tag, uint64_t value) {
    if (tag == kTagMethod && !methodStored) {
      record.method = static_cast<uint32_t>(value);
      methodStored = true;
    }
    if (tag == kTagHidden) hidden = (value & 0xFFFFu) != 0;
    presence.Note(tag);
  });
  // Set only after the walk: before that, an id that was not noted could still be further on in
  // the stream.
  presence.known = true;

  Path message = base;
  message.UnderTag(layout::kTagEmbeddedMessage);
  if (!methodStored) record.method = MethodOfData(proc, base, message);
  const bool embedded = record.method == VW_ATTACH_EMBEDDED_MESSAGE;
  char name[kPathRoom];
  Presence messagePresence;
  if (embedded) {
    CopyPath(record.data, message.text());
    record.data[std::strlen(record.data) - 1] = '\0';  // the storage, without its '/'
    // A stored method can name a message whose storage does not open. The path is still reported
    // then, but the data flag stays clear and the presence stays unknown.
    if (OpenProperties(proc, message)) {
      ForEachEntry(proc, layout::kEmbeddedHeaderSize, nullptr,
                   [&](uint32_t tag, uint64_t) { messagePresence.Note(tag); });
      messagePresence.known = true;
      record.flags |= VW_ATTACH_HAS_DATA;
    }
  } else {
    base.WithTag(kTagData, name);
    if (OpenChild(proc, proc->storage, name)) {
      record.dataSize = proc->position.childSize;
      CloseChild(proc);
      record.flags |= VW_ATTACH_HAS_DATA;
      CopyPath(record.data, name);
    }
  }
  CopyPath(record.storage, base.text());
  record.storage[std::strlen(record.storage) - 1] = '\0';

  uint16_t cidType = 0;
  const bool hasCid = HasText(proc, base, kContentId, &cidType, &presence);
  if (hidden) record.flags |= VW_ATTACH_HIDDEN;
  // A content id alone sets the inline flag, but the word "inline" in the text below is shown only
  // for a hidden attachment.
  if (hidden || hasCid) record.flags |= VW_ATTACH_INLINE;

  uint16_t nameType = 0;
  const uint16_t nameId =
      FirstText(proc, base, {kLongFileName, kFileName, kDisplayName}, &nameType, &presence);
  uint16_t mimeType = 0;
  const bool hasMime = HasText(proc, base, kMimeType, &mimeType, &presence);

  // The record is complete by now and goes out ahead of the span. The span carries the same index
  // as the record, which ties the two together.
  EmitFieldHeader(proc, VW_XLABEL_ATTACHMENT);
  SoAttachment(proc, &record);
  SoSpanBegin(proc, VW_SPAN_ATTACHMENT, index);
  if (embedded) {
    uint16_t subjectType = 0;
    const bool hasSubject = HasText(proc, message, kSubject, &subjectType, &messagePresence);
    if (hasSubject) {
      EmitSpan(proc, message, VW_SPAN_SUBJECT, kSubject, subjectType, stop);
    } else if (nameId != 0) {
      EmitSpan(proc, base, VW_SPAN_FILE_NAME, nameId, nameType, stop);
    }
    // A subject or name gives "Minutes (message from Ann)"; without either, the bracket opens the
    // entry with no space before it.
    EmitAscii(proc, hasSubject || nameId != 0 ? " (message" : "(message");
    const Party sender = FindSender(proc, message, &messagePresence);
    if (!sender.Empty()) {
      EmitAscii(proc, " from ");
      EmitParty(proc, message, sender, VW_ROLE_FROM, stop);
    }
  } else {
    if (nameId != 0) EmitSpan(proc, base, VW_SPAN_FILE_NAME, nameId, nameType, stop);
    // A file a.pdf of 1200 bytes with a MIME type gives "a.pdf (1200 bytes, application/pdf)";
    // without a name the entry starts at the bracket.
    EmitAscii(proc, nameId != 0 ? " (" : "(");
    const char *method = MethodText(record.method);
    if (method != nullptr) {
      EmitAscii(proc, method);
    } else {
      EmitDecimal(proc, record.dataSize);
      EmitAscii(proc, " bytes");
    }
  }
  if (hasMime) {
    EmitAscii(proc, ", ");
    EmitSpan(proc, base, VW_SPAN_MIME_TYPE, kMimeType, mimeType, stop);
  }
  // Hidden is inline whatever body is shown; whether the shown body refers
  // to it is the host's to tell, which chooses the body.
  if (hidden) EmitAscii(proc, ", inline");
  if (hasCid) {
    EmitAscii(proc, ", cid:");
    EmitSpan(proc, base, VW_SPAN_CONTENT_ID, kContentId, cidType, stop);
  }
  EmitAscii(proc, ")");
  EmitContentLocation(proc, base, &presence);
  SoSpanEnd(proc, VW_SPAN_ATTACHMENT);
  // The answer to this line break replaces any earlier one in `stop`; the pass takes up the next
  // attachment only when it is 0.
  stop = SoBreak(proc, VW_BREAK_LINE);
  return true;
}

}  // namespace msgfilter::extended
