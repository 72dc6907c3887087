// The renderer behind ReadAttachments (msgview/attachments.h): it shows
// nothing and keeps, of the extended rendering, each attachment's record,
// the text of its file-name and subject spans, and the notices about
// attachments.
#ifndef MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H
#define MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "../render/utf16.h"
#include "../renderer.h"
#include "msgview/attachments.h"

namespace msgview {

class AttachmentCollector final : public Renderer {
 public:
  AttachmentCollector(OutputSink &sink, MessageAttachments &out) : Renderer(sink), out_(out) {}

  void Char(uint32_t unit) override;
  void SpanBegin(uint32_t kind, uint32_t value) override;
  void SpanEnd(uint32_t kind, uint32_t zero) override;
  void Attachment(const AttachmentRecord *record) override;
  void Notice(uint32_t kind, uint32_t index) override;
  // A new field ends what the last attachment's entry held.
  void Label(uint32_t label) override;

 protected:
  std::vector<int16_t> HandledRoutines() const override { return {VW_SO_CHAR, VW_SO_LABEL}; }

 private:
  // The text the characters go to now, or null.
  std::string *Target();
  void Emit(uint32_t code);

  MessageAttachments &out_;
  Utf16Joiner joiner_;
  bool inEntry_ = false;         // between an attachment's record and the next field
  std::vector<uint32_t> spans_;  // the kinds of the spans open in its entry
};

}  // namespace msgview

#endif  // MSGVIEW_ATTACHMENTS_ATTACHMENT_COLLECTOR_H
