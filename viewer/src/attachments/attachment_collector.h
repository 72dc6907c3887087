// The renderer behind ReadAttachments (msgview/attachments.h): it shows
// nothing, and at the end hands what the renderer's attachment entries
// (attachment_entries.h) kept over as the message's attachments: each
// attachment's record, the text of its file-name and subject spans, and the
// notices about attachments.
#ifndef MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H
#define MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H

#include <cstdint>
#include <vector>

#include "../renderer.h"
#include "msgview/attachments.h"

namespace msgview {

class AttachmentCollector final : public Renderer {
 public:
  AttachmentCollector(OutputSink &sink, MessageAttachments &out) : Renderer(sink), out_(out) {}

 protected:
  // The characters and the labels reach the entries through the trampolines.
  std::vector<int16_t> HandledRoutines() const override { return {VW_SO_CHAR, VW_SO_LABEL}; }
  void WriteEnd() override;

 private:
  MessageAttachments &out_;
};

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H
