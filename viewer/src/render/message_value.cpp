#include "message_value.h"

#include <cstring>

#include "escape.h"

namespace msgview {

void MessageValue::FieldBegin(uint32_t label) {
  field_.label = label;
  field_.text.clear();
  field_.parties.clear();
  field_.attachment.reset();
  spans_.clear();
  inParty_ = false;
  inField_ = true;
}

std::string *MessageValue::SpanText() {
  std::vector<MessageParty> &parties = field_.parties;
  std::optional<MessageAttachment> &attached = field_.attachment;
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    switch (*it) {
      case VW_SPAN_NAME:
        return inParty_ && !parties.empty() ? &parties.back().name : nullptr;
      case VW_SPAN_ADDRESS:
        return inParty_ && !parties.empty() ? &parties.back().address : nullptr;
      case VW_SPAN_FILE_NAME:
        return attached ? &attached->name : nullptr;
      case VW_SPAN_SUBJECT:
        return attached ? &attached->subject : nullptr;
      case VW_SPAN_MIME_TYPE:
        return attached ? &attached->mime : nullptr;
      case VW_SPAN_CONTENT_ID:
        return attached ? &attached->contentId : nullptr;
      default:
        break;
    }
  }
  return nullptr;
}

void MessageValue::Text(uint32_t code) {
  if (!inField_) return;
  AppendUtf8(&field_.text, code);
  if (std::string *text = SpanText()) AppendUtf8(text, code);
}

void MessageValue::SpanBegin(uint32_t kind) {
  if (!inField_ || spans_.size() >= kMaxSpans) return;
  // A party within an attachment's entry is its embedded message's sender.
  if (kind == VW_SPAN_PARTY && !field_.attachment) {
    field_.parties.emplace_back();
    inParty_ = true;
  }
  spans_.push_back(kind);
}

void MessageValue::SpanEnd(uint32_t kind) {
  if (spans_.empty() || spans_.back() != kind) return;
  spans_.pop_back();
  if (kind == VW_SPAN_PARTY) inParty_ = false;
}

void MessageValue::Attachment(const AttachmentRecord &record) {
  if (!inField_ || field_.label != VW_XLABEL_ATTACHMENT) return;
  field_.attachment.emplace();
  std::memcpy(&field_.attachment->record, &record, sizeof record);
}

void MessageValue::FieldEnd() {
  if (!inField_) return;
  inField_ = false;
  if (field_.attachment) attachments_.push_back(*field_.attachment);
}

}  // namespace msgview
