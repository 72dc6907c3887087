#include "message_value.h"

#include <cstring>

#include "escape.h"

namespace msgview {

void MessageValue::FieldBegin(uint32_t label) {
  field_.label = label;
  field_.text.clear();
  field_.parties.clear();
  field_.entry.reset();
  spans_.clear();
  inParty_ = false;
  inField_ = true;
}

void MessageValue::Text(uint32_t code) {
  if (!inField_) return;
  AppendUtf8(&field_.text, code);
  if (!inParty_ || field_.parties.empty()) return;
  // The innermost span of a name or an address takes it; an address within
  // a name (a name that is its address) is both.
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    if (*it == VW_SPAN_NAME) return AppendUtf8(&field_.parties.back().name, code);
    if (*it == VW_SPAN_ADDRESS) {
      AppendUtf8(&field_.parties.back().address, code);
      for (++it; it != spans_.rend(); ++it) {
        if (*it == VW_SPAN_NAME) AppendUtf8(&field_.parties.back().name, code);
      }
      return;
    }
    if (*it == VW_SPAN_FILE_NAME || *it == VW_SPAN_SUBJECT || *it == VW_SPAN_MIME_TYPE ||
        *it == VW_SPAN_CONTENT_ID) {
      return;
    }
  }
}

void MessageValue::SpanBegin(uint32_t kind, uint32_t value) {
  if (!inField_ || spans_.size() >= kMaxSpans) return;
  if (kind == VW_SPAN_ADDRESS && inParty_ && !field_.parties.empty()) {
    field_.parties.back().addressKind = value;
  }
  // A party within an attachment's entry is its embedded message's sender.
  if (kind == VW_SPAN_PARTY && !field_.entry) {
    field_.parties.emplace_back();
    field_.parties.back().role = value;
    inParty_ = true;
  }
  // An attendee's answer follows its party.
  if (kind == VW_SPAN_RESPONSE && !inParty_ && !field_.parties.empty()) {
    field_.parties.back().response = value;
  }
  spans_.push_back(kind);
}

void MessageValue::SpanEnd(uint32_t kind) {
  if (spans_.empty() || spans_.back() != kind) return;
  spans_.pop_back();
  if (kind == VW_SPAN_PARTY) inParty_ = false;
}

void MessageValue::Part(const PartRecord &record) {
  if (!inField_ || !inParty_ || field_.parties.empty() || record.kind != VW_PART_X500) return;
  field_.parties.back().x500Path.assign(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
  field_.parties.back().x500Wide = (record.flags & VW_PART_WIDE) != 0;
}

void MessageValue::Attachment() {
  if (!inField_ || field_.label != VW_XLABEL_ATTACHMENT || attachments_.entries().empty()) return;
  field_.entry = attachments_.entries().size() - 1;
}

}  // namespace msgview
