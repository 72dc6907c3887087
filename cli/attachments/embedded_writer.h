// The EmbeddedWriter (saver.h) of --attachments: an embedded message written
// as internet mail, the bytes that -f eml gives it as a message/rfc822 part
// (msgview/embedded_message.h).
#ifndef MSGVIEW_CLI_ATTACHMENTS_EMBEDDED_WRITER_H
#define MSGVIEW_CLI_ATTACHMENTS_EMBEDDED_WRITER_H

#include <string>
#include <vector>

#include "msgview/viewer.h"
#include "options.h"
#include "saver.h"

namespace msgview::cli {

// Renders each embedded message through `filter` as -f eml would, with the
// eml options of `options` (--bcc, --keep-headers) and its storage reader.
// Its notices ("left out ...") and storage warnings join *diagnostics. The
// writer's renders share one budget (msgview::EmbeddedBudget): make one
// writer per message. A message that
// cannot be rendered gives false and the reason: "it does not open as a
// message", or what was found damaged ("cannot read stream X").
EmbeddedWriter MakeEmlWriter(const Filter &filter, const Options &options,
                             Diagnostics *diagnostics);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ATTACHMENTS_EMBEDDED_WRITER_H
