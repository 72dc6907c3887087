// Embedded messages (attachments of method 5) rendered as documents of their
// own, through the same filter, for the json format's "message" key.
#ifndef MSGVIEW_EMBEDDED_H
#define MSGVIEW_EMBEDDED_H

#include <optional>
#include <string>
#include <vector>

#include "msgfilter/entry.h"
#include "msgfilter/extended.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

namespace msgview {

// How deep messages nest in messages before the host stops rendering them:
// an attachment beyond it has no "message".
inline constexpr int kMaxEmbeddedDepth = 8;
// How many embedded messages one document renders in all, whatever their
// depth: a damaged directory can let many attachments share one storage.
inline constexpr int kMaxEmbeddedMessages = 256;

// The json object (without "file" and without a newline) of the embedded
// message whose storage is at `path` ('/'-separated, as
// AttachmentRecord.data gives it, at most VW_ATTACH_PATH_SIZE bytes) from
// `document`; `depth` is its nesting, 1 for an attachment of the top
// message. Its notices join *details, naming the path. *budget counts the
// renders left to the whole document (kMaxEmbeddedMessages at first); each
// takes one. Nullopt when the storage does not open, the filter refuses it,
// the depth is too great or the budget is spent.
std::optional<std::string> RenderEmbeddedJson(const FilterRtns &rtns, Storage &document,
                                              const char *path, int depth, int *budget,
                                              std::vector<std::string> *details);

// The same in the format of `options` (the whole document, as the top
// message's format writes one), the renderer reading its own streams and
// embedded messages through a StorageAccess of at most `sizeLimit` bytes.
// Null `options`: the json object, as RenderEmbeddedJson. With `damage`,
// the first damage met in the message or below it (a storage or stream
// that is there but cannot be read, naming where) goes into *damage unless
// it holds one already, and a damaged message gives nullopt.
std::optional<std::string> RenderEmbedded(const FilterRtns &rtns, Storage &document,
                                          const char *path, int depth, int *budget,
                                          std::vector<std::string> *details,
                                          const RenderOptions *options, std::size_t sizeLimit,
                                          std::string *damage);

}  // namespace msgview

#endif  // MSGVIEW_EMBEDDED_H
