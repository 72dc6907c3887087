// The version of the keys' meaning, "schema": raised whenever a key is
// added or changes meaning (docs/json.md).
// The keys of an extended document's json object that its header lines,
// attachments and stored parts give (docs/json.md): "kind", "subject",
// "from", the recipients, the kind's own keys, the ids, "attachments" and
// "headers", read from the message value (message_value.h) as each field
// ends and from the parts' streams.
#ifndef MSGVIEW_RENDER_JSON_KEYS_H
#define MSGVIEW_RENDER_JSON_KEYS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message_value.h"
#include "msgfilter/extended.h"

namespace msgview {

struct ShownBody;

inline constexpr int kJsonSchema = 5;

class JsonKeys {
 public:
  void SetKind(uint32_t kind) { kind_ = kind; }
  // The embedded message's own object for the attachment of the field open
  // now, when it rendered.
  void SetMessage(std::optional<std::string> message) { message_ = std::move(message); }
  // The content location of the attachment of the field open now, as read
  // from its stream (body/references.h), or "".
  void SetLocation(std::string location) { location_ = std::move(location); }
  // The shown body, whose content ids and other URLs say which attachments
  // it refers to: an attachment is inline when the body refers to it
  // (body/references.h) or the message hides it. It outlives the keys; its
  // references are found when the first attachment with a content id or
  // location asks (most messages have none).
  void SetShownBody(ShownBody *shown) { shown_ = shown; }
  // The field that has just ended (MessageValue::field()).
  void FieldEnd(const MessageField &field);
  // A stored part's text (UTF-8 or the bytes as stored): the message id,
  // the id it replies to, the transport headers (VW_PART_*).
  void Part(uint32_t kind, std::string text);
  // A stored structure's bytes (VW_PART_RECURRENCE, VW_PART_TIME_ZONE,
  // VW_PART_ZONE_START, VW_PART_ZONE_END, VW_PART_VERBS) decoded; the decoder's notice when
  // they are damaged, else "".
  std::string Structure(uint32_t kind, std::string_view bytes);
  // "kind" and the keys found, joined by ", " in a fixed order, without
  // braces; the attachments' texts are the entries of `value`.
  std::string Json(const MessageValue &value) const;

 private:
  // An attachment field's entry and its embedded message's object.
  struct Attached {
    std::size_t entry;
    std::optional<std::string> message;
    std::string location;
  };

  void Set(int key, std::string json);

  uint32_t kind_ = VW_XKIND_MESSAGE;
  std::optional<std::string> message_;
  std::string location_;
  std::vector<Attached> attachments_;
  std::vector<std::string> emails_;
  // The attendees in the order of their lines, each with its line's label.
  struct Attendee {
    uint32_t label;
    MessageParty party;
  };
  std::vector<Attendee> attendees_;
  // The parties of the party keys, by key index, written at the end, when
  // the transport headers may give their addresses.
  std::map<int, std::vector<MessageParty>> parties_;
  std::string messageId_, inReplyTo_, threadReferences_, transportHeaders_;
  ShownBody *shown_ = nullptr;
  // The decoded structures' json values, empty when not stored or damaged;
  // the zone's text (0x8234) names a TimeZoneStruct without a definition;
  // the end's definition (0x825F) is written where it differs.
  std::string recurrencePattern_, zoneDefinition_, zoneEnd_, zoneStruct_, zoneText_;
  std::string votingOptions_, votingResponse_;
  // Key index (the order of the output) to its json value.
  std::map<int, std::string> keys_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_JSON_KEYS_H
