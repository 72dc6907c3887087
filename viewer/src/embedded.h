// Embedded messages (attachments of method 5) rendered as documents of their
// own, through the same filter: each a Session over its sub-storage, with the
// context of its parent one deeper.
#ifndef MSGVIEW_EMBEDDED_H
#define MSGVIEW_EMBEDDED_H

#include <optional>
#include <string>
#include <string_view>

#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "render_context.h"

namespace msgview {

// Why the embedded message of `context` is not rendered: it nests more than
// kMaxEmbeddedDepth deep ("nested more than 8 deep"), or the document spent
// its budget ("more than 256 embedded messages"); "" when it may be. The one
// check of both bounds.
std::string EmbeddedRefusal(const RenderContext &context);

// The message whose storage is at `path` below `document`, rendered in the
// format of `options` (the whole document, as the top message's format
// writes one) with `context` (its parent's Embedded(path)), taking one from
// the budget. Null `options`: the json object (without "file" and without a
// newline) that the json format shows under "message". Nullopt when
// EmbeddedRefusal refuses, when the storage does not open or the filter
// refuses it, and when the document is damaged (context.damageFails) by
// the end of it.
std::optional<std::string> RenderEmbedded(const RenderContext &context, Storage &document,
                                          std::string_view path, const RenderOptions *options);

}  // namespace msgview

#endif  // MSGVIEW_EMBEDDED_H
