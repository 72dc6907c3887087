/*
 * Hands the attachments gathered while the session ran to the caller's MessageAttachments when the
 * document ends. The filter's method numbers and flag bits are translated to the library's own on
 * the way, and the fixed path arrays become strings. Texts come from the accessors of
 * AttachmentEntries, not from the entries' own fields. What `out_` held before is replaced.
 */
#include "attachment_collector.h"

#include <cstring>
#include <string>

namespace msgview {
namespace {

// The bound keeps the read inside the array even when no NUL ends the path.
std::string PathOf(const char (&path)[VW_ATTACH_PATH_SIZE]) {
  return std::string(path, strnlen(path, VW_ATTACH_PATH_SIZE));
}

// The three by-reference methods become one, and a number not listed gives kUnknown.
AttachMethod MethodOf(uint32_t method) {
  switch (method) {
    case VW_ATTACH_NONE:
      return AttachMethod::kNone;
    case VW_ATTACH_BY_VALUE:
      return AttachMethod::kByValue;
    case VW_ATTACH_BY_REFERENCE:
    case VW_ATTACH_BY_REF_RESOLVE:
    case VW_ATTACH_BY_REF_ONLY:
      return AttachMethod::kByReference;
    case VW_ATTACH_EMBEDDED_MESSAGE:
      return AttachMethod::kEmbeddedMessage;
    case VW_ATTACH_OLE:
      return AttachMethod::kOle;
    default:
      return AttachMethod::kUnknown;
  }
}

// Bits without a counterpart here are dropped.
uint32_t FlagsOf(uint32_t flags) {
  uint32_t own = 0;
  if ((flags & VW_ATTACH_INLINE) != 0) own |= kAttachInline;
  if ((flags & VW_ATTACH_HIDDEN) != 0) own |= kAttachHidden;
  if ((flags & VW_ATTACH_HAS_DATA) != 0) own |= kAttachHasData;
  return own;
}

}  // namespace

void AttachmentCollector::WriteEnd() {
  const AttachmentEntries &entries = attachments();
  out_.attachments.clear();
  out_.attachments.reserve(entries.entries().size());
  // Goes by index because the accessors also give the texts of an entry still open at the end.
  for (std::size_t i = 0; i < entries.entries().size(); ++i) {
    const AttachmentRecord &record = entries.entries()[i].record;
    AttachmentInfo info;
    info.index = record.index;
    info.method = MethodOf(record.method);
    info.flags = FlagsOf(record.flags);
    info.dataSize = record.dataSize;
    info.storagePath = PathOf(record.storage);
    info.dataPath = PathOf(record.data);
    info.fileName = entries.FileName(i);
    info.subject = entries.Subject(i);
    info.mimeType = entries.MimeType(i);
    out_.attachments.push_back(std::move(info));
  }
  out_.damaged = entries.damaged();
  out_.cutAfter = entries.cutAfter();
}

}  // namespace msgview
