// The message that an extended document's calls describe, decoded once for
// the formats that work on its values rather than on its text (json's keys,
// eml's headers and parts): each field's label and text, the parties of a
// field with their names and addresses, each attachment with its record,
// file name, subject, MIME type and content id. The decoding renderer
// (call_decoder.h) feeds it the decoded events before the format sees them,
// once a format asked for it (Collect), so a format reads the field that has
// just ended in its own FieldEnd.
#ifndef MSGVIEW_RENDER_MESSAGE_VALUE_H
#define MSGVIEW_RENDER_MESSAGE_VALUE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgfilter/extended.h"

namespace msgview {

struct MessageParty {
  std::string name, address;  // UTF-8, as the spans hold them
};

struct MessageAttachment {
  AttachmentRecord record{};  // copied from the call
  std::string name, subject, mime, contentId;
};

struct MessageField {
  uint32_t label = 0;
  std::string text;  // UTF-8, the whole value as the field shows it
  // The parties of its VW_SPAN_PARTY spans (a party within an attachment's
  // entry is its embedded message's sender, no party of the field).
  std::vector<MessageParty> parties;
  // An attachment field's record and texts.
  std::optional<MessageAttachment> attachment;
};

class MessageValue {
 public:
  // Whether the events reach it: off until a format asks.
  bool collecting() const { return collecting_; }
  void Collect() { collecting_ = true; }

  // The field open now, or the last that ended.
  const MessageField &field() const { return field_; }
  bool inField() const { return inField_; }
  // The attachments of the fields that ended, in order.
  const std::vector<MessageAttachment> &attachments() const { return attachments_; }

  // The decoded events.
  void FieldBegin(uint32_t label);
  // One code point of the field's value.
  void Text(uint32_t code);
  void Run(const uint32_t *codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Text(codes[i]);
  }
  void SpanBegin(uint32_t kind);
  void SpanEnd(uint32_t kind);
  // Kept for a field of VW_XLABEL_ATTACHMENT only.
  void Attachment(const AttachmentRecord &record);
  void FieldEnd();

 private:
  // Where a span's characters go besides the field's text, or null.
  std::string *SpanText();

  static constexpr std::size_t kMaxSpans = 16;

  bool collecting_ = false;
  bool inField_ = false;
  bool inParty_ = false;
  MessageField field_;
  std::vector<uint32_t> spans_;
  std::vector<MessageAttachment> attachments_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_MESSAGE_VALUE_H
