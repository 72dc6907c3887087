// msgview: a message's attachments, as the extended rendering announces them,
// for a host that saves them. The filter stays the one place that knows where
// a message keeps them: each comes with the path of its data stream (or, for
// an embedded message, its storage), and the caller copies what that path
// holds from the storage that is handed over with the list.
#ifndef MSGVIEW_ATTACHMENTS_H
#define MSGVIEW_ATTACHMENTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgview/error.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

namespace msgview {

// How an attachment is stored (the filter's VW_ATTACH_* methods, in the
// host's own terms); kUnknown for a method this host does not know.
enum class AttachMethod { kNone, kByValue, kByReference, kEmbeddedMessage, kOle, kUnknown };

// What the filter tells of an attachment beside its method, as bits.
enum AttachFlag : uint32_t {
  kAttachInline = 1u << 0,   // hidden, or referred to by a content id
  kAttachHidden = 1u << 1,   // the message marks it hidden
  kAttachHasData = 1u << 2,  // dataPath names a stream (or storage) that opened
};

// One attachment: the facts of its AttachmentRecord and the text of its spans.
struct AttachmentInfo {
  uint32_t index = 0;  // the number of its storage, "__attach_version1.0_#<index>"
  AttachMethod method = AttachMethod::kNone;
  uint32_t flags = 0;     // AttachFlag bits
  uint32_t dataSize = 0;  // bytes of its data
  std::string storagePath;
  std::string dataPath;  // "" when it has no data
  std::string fileName;  // the text of its VW_SPAN_FILE_NAME (UTF-8), "" when none
  std::string subject;   // an embedded message's VW_SPAN_SUBJECT, "" when none
  std::string mimeType;  // the text of its VW_SPAN_MIME_TYPE, "" when none
};

struct MessageAttachments {
  // The message, open, for reading the data of its attachments. What the
  // storage library logs while it is read stays with it (TakeWarnings), not
  // on standard error.
  std::unique_ptr<Storage> storage;
  std::vector<AttachmentInfo> attachments;  // in the order the message lists them
  // Attachment storages the filter left out as damaged (VW_NOTICE_ATTACHMENT).
  std::vector<uint32_t> damaged;
  // The filter stopped listing after this many (VW_NOTICE_ATTACHMENTS_CUT), or 0.
  uint32_t cutAfter = 0;
};

// Opens the message at `path` with `storage`, has the filter render it in the
// extended rendering and keeps what it announces of its attachments. False
// with *error as RenderMessage gives it when the message does not open. A
// stream found damaged part-way sets *damage (kDamaged) and still gives what
// was announced. The storage library's warnings and the notices go to
// *diagnostics when given.
bool ReadAttachments(const Filter &filter, const std::string &path, StorageKind storage,
                     MessageAttachments *out, Error *error, Error *damage,
                     Diagnostics *diagnostics = nullptr);

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENTS_H
