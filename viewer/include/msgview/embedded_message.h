// msgview: an embedded message (an attachment of method 5) rendered as a
// document of its own, for a host that saves it beside the other
// attachments. The filter names its storage (AttachmentInfo::dataPath,
// AttachmentRecord.data) and renders it; the host reads no property itself.
#ifndef MSGVIEW_EMBEDDED_MESSAGE_H
#define MSGVIEW_EMBEDDED_MESSAGE_H

#include <string>
#include <string_view>
#include <vector>

#include "msgview/error.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

namespace msgview {

// The embedded renders left to one top message (each embedded message
// rendered, at any depth, takes one): the attachments of one message saved
// each as its own file draw on one budget, as its -f eml does.
struct EmbeddedBudget {
  int renders = 256;
};

// Renders the embedded message whose storage is at `path` ('/'-separated,
// from `document`, as the filter named it) in options.format into `out`,
// exactly as a document of that format renders it in place: for eml, the
// bytes of the message/rfc822 part its parent's eml holds, with its own
// attachments and the messages embedded in it as parts, within the same
// bounds (nested 8 deep from the top message, 256 embedded renders and
// 256 MiB of gathered streams). A part beyond them is left out with a notice.
// False with *error when it cannot be rendered: kNotAMessage when the
// storage does not open or the filter refuses it, kDamaged when one of its
// streams was found unreadable part-way (nothing is written to `out` then).
// Its notices, naming the path, join *diagnostics when given (bounded as
// Diagnostics bounds them). Its renders come out of *budget when given (the
// budget of the message it belongs to), else out of a budget of its own; the
// message itself is rendered even when the budget is spent, without the
// messages embedded in it.
bool RenderEmbeddedMessage(const Filter &filter, Storage &document, std::string_view path,
                           const RenderOptions &options, OutputSink &out, Error *error,
                           Diagnostics *diagnostics = nullptr, EmbeddedBudget *budget = nullptr);

}  // namespace msgview

#endif  // MSGVIEW_EMBEDDED_MESSAGE_H
