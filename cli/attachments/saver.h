// Saving one message's attachments into the --attachments folder: each
// by-value attachment's data copied from the stream the filter named, under a
// safe name (safe_name.h), through the output folder (output_dir.h), so that
// every file is complete or absent and nothing lands outside the folder.
#ifndef MSGVIEW_CLI_ATTACHMENTS_SAVER_H
#define MSGVIEW_CLI_ATTACHMENTS_SAVER_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "msgview/attachments.h"
#include "output_dir.h"

namespace msgview::cli {

// Writes the embedded message `attachment` of `document` into `out`; false
// with *error when it cannot.
using EmbeddedWriter = std::function<bool(Storage &document, const AttachmentInfo &attachment,
                                          OutputSink &out, std::string *reason)>;

struct SaveResult {
  // Damaged, or not written for a failure to write (CliErrorKind::kAttachment:
  // '"NAME": damaged (...)').
  std::vector<Error> failures;
  // Listed, not written: 'attachment "NAME": not written: an OLE object'.
  std::vector<std::string> notes;
  size_t saved = 0;
  // Each file written: its path below the folder, and the attachment's
  // position in MessageAttachments::attachments.
  std::vector<std::pair<std::string, size_t>> written;
};

// Saves the attachments of `message` into `folder`
// below `stem` ("a/b/note"). A by-value attachment is written under its file
// name; an embedded message as "<subject>.eml" (else "<file name>.eml",
// else "message.eml") through `embedded` (when
// empty, it is listed in the notes); an OLE object, a by-reference
// attachment or one without a method is listed in the notes. `slot` is the
// worker's slot in the TempRegistry.
void SaveAttachments(MessageAttachments &message, const std::string &stem, OutputFolder &folder,
                     size_t slot, const EmbeddedWriter &embedded, SaveResult *result);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ATTACHMENTS_SAVER_H
