// The version of the keys' meaning, "schema": raised whenever a key is
// added or changes meaning (docs/json.md).
// The keys of an extended document's json object that its header lines and
// attachments give (docs/json.md): "kind", "subject", "from", the
// recipients, the kind's own keys and "attachments", read from the message
// value (message_value.h) as each field ends.
#ifndef MSGVIEW_RENDER_JSON_KEYS_H
#define MSGVIEW_RENDER_JSON_KEYS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "message_value.h"
#include "msgfilter/extended.h"

namespace msgview {

inline constexpr int kJsonSchema = 2;

class JsonKeys {
 public:
  void SetKind(uint32_t kind) { kind_ = kind; }
  // The embedded message's own object for the attachment of the field open
  // now, when it rendered.
  void SetMessage(std::optional<std::string> message) { message_ = std::move(message); }
  // The content ids the shown body refers to: an attachment is inline when
  // the body refers to it or the message hides it.
  void SetReferences(std::vector<std::string> references) { references_ = std::move(references); }
  // The field that has just ended (MessageValue::field()).
  void FieldEnd(const MessageField &field);
  // "kind" and the keys found, joined by ", " in a fixed order, without
  // braces; the attachments' texts are the entries of `value`.
  std::string Json(const MessageValue &value) const;

 private:
  // An attachment field's entry and its embedded message's object.
  struct Attached {
    std::size_t entry;
    std::optional<std::string> message;
  };

  void Set(int key, std::string json);

  uint32_t kind_ = VW_XKIND_MESSAGE;
  std::optional<std::string> message_;
  std::vector<Attached> attachments_;
  std::vector<std::string> emails_;
  std::vector<std::string> references_;
  // Key index (the order of the output) to its json value.
  std::map<int, std::string> keys_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_JSON_KEYS_H
