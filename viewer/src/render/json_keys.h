// The keys of an extended document's json object that its header lines and
// attachments give (docs/json.md): "kind", "subject", "from", the
// recipients, the kind's own keys and "attachments", gathered from the
// decoded fields, their spans and the attachment records.
#ifndef MSGVIEW_RENDER_JSON_KEYS_H
#define MSGVIEW_RENDER_JSON_KEYS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "msgfilter/extended.h"

namespace msgview {

class JsonKeys {
 public:
  void SetKind(uint32_t kind) { kind_ = kind; }
  void FieldBegin(uint32_t label);
  // One code point of the field's value.
  void Text(uint32_t code);
  void SpanBegin(uint32_t kind, uint32_t value);
  void SpanEnd(uint32_t kind);
  // `message`: the embedded message's own object, when it rendered.
  void Attachment(const AttachmentRecord &record, std::optional<std::string> message);
  void FieldEnd();
  // "kind" and the keys found, joined by ", " in a fixed order, without
  // braces.
  std::string Json() const;

 private:
  struct Party {
    std::string name, address;
  };
  struct Attached {
    AttachmentRecord record;  // copied from the call
    std::string name, subject, mime, contentId;
    std::optional<std::string> message;
  };

  void Set(int key, std::string json);
  std::string *SpanText();

  uint32_t kind_ = VW_XKIND_MESSAGE;
  uint32_t label_ = 0;
  bool inField_ = false;
  std::string value_;
  std::vector<uint32_t> spans_;
  std::vector<Party> parties_;
  bool inParty_ = false;
  std::optional<Attached> attached_;
  std::vector<Attached> attachments_;
  std::vector<std::string> emails_;
  // Key index (the order of the output) to its json value.
  std::map<int, std::string> keys_;
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_JSON_KEYS_H
