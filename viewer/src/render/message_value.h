// The message that an extended document's calls describe, decoded once for
// the formats that work on its values rather than on its text (json's keys,
// eml's headers and parts): each field's label and text, the parties of a
// field with their names and addresses, and each attachment field's entry
// (its record, file name, subject, MIME type and content id) from the
// renderer's one collector of the attachment calls (attachment_entries.h).
// The decoding renderer (call_decoder.h) feeds it the decoded events before
// the format sees them, once a format asked for it (Collect), so a format
// reads the field that has just ended in its own FieldEnd.
#ifndef MSGVIEW_RENDER_MESSAGE_VALUE_H
#define MSGVIEW_RENDER_MESSAGE_VALUE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../attachments/attachment_entries.h"
#include "msgfilter/extended.h"

namespace msgview {

struct MessageParty {
  std::string name, address;  // UTF-8, as the spans hold them
  // What kind of address it is (the address span's VW_ADDRESS_*).
  uint32_t addressKind = VW_ADDRESS_STORED;
  // An Exchange party shown by its SMTP address: the stream of its X.500
  // address (a VW_PART_X500 record within the party), for a format to read.
  std::string x500Path;
  bool x500Wide = false;
  std::string x500;  // its text, once a format has read it
  // The party span's VW_ROLE_*, and an attendee's answer (the
  // VW_SPAN_RESPONSE after it: VW_RESPONSE_*).
  uint32_t role = VW_ROLE_FROM;
  uint32_t response = VW_RESPONSE_NONE;
};

struct MessageField {
  uint32_t label = 0;
  std::string text;  // UTF-8, the whole value as the field shows it
  // The parties of its VW_SPAN_PARTY spans (a party within an attachment's
  // entry is its embedded message's sender, no party of the field).
  std::vector<MessageParty> parties;
  // An attachment field's entry in attachments(), when its record came.
  std::optional<std::size_t> entry;
};

class MessageValue {
 public:
  explicit MessageValue(const AttachmentEntries &attachments) : attachments_(attachments) {}

  // Whether the events reach it: off until a format asks.
  bool collecting() const { return collecting_; }
  void Collect() { collecting_ = true; }

  // The field open now, or the last that ended.
  const MessageField &field() const { return field_; }
  // The attachment entries, fed by the renderer's trampolines: an entry's
  // texts are there before the field that holds it ends.
  const AttachmentEntries &attachments() const { return attachments_; }

  // The decoded events.
  void FieldBegin(uint32_t label);
  // One code point of the field's value.
  void Text(uint32_t code);
  // A run of code points, as Text of each in turn gives them.
  void Run(const uint32_t *codes, std::size_t count);
  void SpanBegin(uint32_t kind, uint32_t value = 0);
  // A part record: a party's X.500 address is the party's.
  void Part(const PartRecord &record);
  void SpanEnd(uint32_t kind);
  // An attachment's record: the entry just begun is the field's (of
  // VW_XLABEL_ATTACHMENT only).
  void Attachment();
  void FieldEnd() { inField_ = false; }

 private:
  static constexpr std::size_t kMaxSpans = 16;

  const AttachmentEntries &attachments_;
  bool collecting_ = false;
  bool inField_ = false;
  bool inParty_ = false;
  MessageField field_;
  std::vector<uint32_t> spans_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_MESSAGE_VALUE_H
