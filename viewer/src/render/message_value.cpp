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

void MessageValue::Run(const uint32_t *codes, std::size_t count) {
  if (!inField_ || count == 0) return;
  // The party's string the run goes to beside the field's text, as Text
  // finds it for each code point (the spans change between runs only): the
  // innermost name or address, and with an address the name around it.
  std::string *party = nullptr;
  std::string *name = nullptr;
  if (inParty_ && !field_.parties.empty()) {
    for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
      if (*it == VW_SPAN_NAME) {
        party = &field_.parties.back().name;
        break;
      }
      if (*it == VW_SPAN_ADDRESS) {
        party = &field_.parties.back().address;
        for (++it; it != spans_.rend(); ++it) {
          if (*it != VW_SPAN_NAME) continue;
          // Two names around one address take each code point twice in
          // turn: Text's way, one at a time.
          if (name != nullptr) {
            for (std::size_t i = 0; i < count; ++i) Text(codes[i]);
            return;
          }
          name = &field_.parties.back().name;
        }
        break;
      }
      if (*it == VW_SPAN_FILE_NAME || *it == VW_SPAN_SUBJECT || *it == VW_SPAN_MIME_TYPE ||
          *it == VW_SPAN_CONTENT_ID) {
        break;
      }
    }
  }
  // The run's UTF-8 once into the field's text (ASCII as its byte, what
  // AppendUtf8 gives it), then the same bytes to the party's strings.
  std::string &text = field_.text;
  const std::size_t start = text.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (codes[i] < 0x80) {
      text.push_back(static_cast<char>(codes[i]));
    } else {
      AppendUtf8(&text, codes[i]);
    }
  }
  const std::string_view added(text.data() + start, text.size() - start);
  if (party != nullptr) party->append(added);
  if (name != nullptr) name->append(added);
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
