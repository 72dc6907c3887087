/*
 * Builds the callback that saves an embedded message: it renders the message as EML into the sink
 * it is given and turns a failed render into a reason text.
 */
#include "embedded_writer.h"

#include <memory>

#include "msgview/embedded_message.h"

namespace msgview::cli {

EmbeddedWriter MakeEmlWriter(const Filter &filter, const Options &options,
                             Diagnostics *diagnostics) {
  RenderOptions eml;
  eml.format = Format::kEml;
  eml.storage = options.storage;
  eml.bcc = options.bcc;
  eml.keepHeaders = options.keepHeaders;
  // One budget for the message's attachments: copies of the writer share it.
  auto budget = std::make_shared<EmbeddedBudget>();
  // The filter is held by reference and diagnostics as a plain pointer, so both must outlive every
  // copy of the writer.
  return [&filter, eml, diagnostics, budget](Storage &document, const AttachmentInfo &attachment,
                                             OutputSink &out, std::string *reason) {
    Error error;
    if (RenderEmbeddedMessage(filter, document, attachment.dataPath, eml, out, &error, diagnostics,
                              budget.get())) {
      return true;
    }
    *reason = error.kind == ErrorKind::kDamaged ? error.detail : "it does not open as a message";
    return false;
  };
}

}  // namespace msgview::cli
