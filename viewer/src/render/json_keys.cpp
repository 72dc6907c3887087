#include "json_keys.h"

#include "body/shown_body.h"

#include <cstring>
#include <string_view>

#include "escape.h"
#include "msgfilter/output.h"

namespace msgview {
namespace {

enum class Type { kString, kLower, kParty, kParties, kList, kTrue, kNumber, kEmail };

struct Key {
  std::string_view name;
  uint32_t label;
  Type type;
};

// The keys in the order of the output; a label may appear once.
// clang-format off
constexpr Key kKeys[] = {
  {"subject",          VW_LABEL_SUBJECT,            Type::kString},
  {"from",             VW_XLABEL_FROM,              Type::kParty},
  {"sent",             VW_XLABEL_SENT,              Type::kString},
  {"received",         VW_XLABEL_RECEIVED,          Type::kString},
  {"to",               VW_LABEL_TO,                 Type::kParties},
  {"cc",               VW_LABEL_CC,                 Type::kParties},
  {"bcc",              VW_XLABEL_BCC,               Type::kParties},
  {"importance",       VW_LABEL_IMPORTANCE,         Type::kString},
  {"sensitivity",      VW_LABEL_SENSITIVITY,        Type::kString},
  {"categories",       VW_LABEL_CATEGORIES,         Type::kList},
  {"follow_up",        VW_LABEL_FOLLOW_UP,          Type::kString},
  {"flag_status",      VW_LABEL_FLAG_STATUS,        Type::kString},
  {"location",         VW_LABEL_LOCATION,           Type::kString},
  {"start",            VW_XLABEL_START,             Type::kString},
  {"end",              VW_XLABEL_END,               Type::kString},
  {"all_day",          VW_XLABEL_ALL_DAY,           Type::kTrue},
  {"recurrence",       VW_XLABEL_RECURRENCE,        Type::kString},
  {"due",              VW_XLABEL_DUE,               Type::kString},
  {"status",           VW_XLABEL_STATUS,            Type::kLower},
  {"percent_complete", VW_XLABEL_PERCENT_COMPLETE,  Type::kNumber},
  {"display_name",     VW_LABEL_FULL_NAME,          Type::kString},
  {"display_name",     VW_XLABEL_DISPLAY_NAME,      Type::kString},
  {"given_name",       VW_XLABEL_GIVEN_NAME,        Type::kString},
  {"middle_name",      VW_XLABEL_MIDDLE_NAME,       Type::kString},
  {"surname",          VW_XLABEL_SURNAME,           Type::kString},
  {"title",            VW_XLABEL_TITLE,             Type::kString},
  {"nickname",         VW_XLABEL_NICKNAME,          Type::kString},
  {"company",          VW_LABEL_COMPANY,            Type::kString},
  {"department",       VW_XLABEL_DEPARTMENT,        Type::kString},
  {"job_title",        VW_LABEL_JOB_TITLE,          Type::kString},
  {"emails",           VW_XLABEL_EMAIL1,            Type::kEmail},
  {"emails",           VW_XLABEL_EMAIL2,            Type::kEmail},
  {"emails",           VW_XLABEL_EMAIL3,            Type::kEmail},
  {"business_phone",   VW_LABEL_BUSINESS_PHONE,     Type::kString},
  {"home_phone",       VW_LABEL_HOME_PHONE,         Type::kString},
  {"mobile_phone",     VW_XLABEL_MOBILE_PHONE,      Type::kString},
  {"business_fax",     VW_XLABEL_BUSINESS_FAX,      Type::kString},
  {"work_address",     VW_XLABEL_WORK_ADDRESS,      Type::kString},
  {"home_address",     VW_XLABEL_HOME_ADDRESS,      Type::kString},
  {"web_page",         VW_LABEL_WEB_PAGE,           Type::kString},
  {"birthday",         VW_XLABEL_BIRTHDAY,          Type::kString},
};
// clang-format on
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

std::string_view KindName(uint32_t kind) {
  switch (kind) {
    case VW_XKIND_NOTE:
      return "note";
    case VW_XKIND_APPOINTMENT:
      return "appointment";
    case VW_XKIND_MEETING_REQUEST:
      return "meeting request";
    case VW_XKIND_CONTACT:
      return "contact";
    case VW_XKIND_DISTRIBUTION_LIST:
      return "distribution list";
    case VW_XKIND_TASK:
      return "task";
    case VW_XKIND_TASK_REQUEST:
      return "task request";
    case VW_XKIND_JOURNAL:
      return "journal";
    case VW_XKIND_STICKY_NOTE:
      return "sticky note";
    case VW_XKIND_POST:
      return "post";
    case VW_XKIND_REPORT:
      return "report";
    default:
      return "message";
  }
}

const char *MethodName(uint32_t method) {
  switch (method) {
    case VW_ATTACH_BY_VALUE:
      return "by value";
    case VW_ATTACH_BY_REFERENCE:
    case VW_ATTACH_BY_REF_RESOLVE:
    case VW_ATTACH_BY_REF_ONLY:
      return "by reference";
    case VW_ATTACH_EMBEDDED_MESSAGE:
      return "embedded message";
    case VW_ATTACH_OLE:
      return "OLE object";
    default:
      return nullptr;
  }
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

std::string PartyJson(std::string_view name, std::string_view address) {
  std::string json = "{";
  if (!name.empty()) json += "\"name\": " + JsonString(name);
  if (!address.empty()) {
    if (!name.empty()) json += ", ";
    json += "\"address\": " + JsonString(address);
  }
  return json + "}";
}

// `text` split at `separator`, each piece trimmed, empty ones left out.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t at = text.find(separator);
    const std::string_view piece = Trim(text.substr(0, at));
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return pieces;
}

}  // namespace

void JsonKeys::Set(int key, std::string json) {
  keys_.emplace(key, std::move(json));  // the first line of a label wins
}

void JsonKeys::FieldEnd(const MessageField &field) {
  std::optional<std::string> message = std::move(message_);
  message_.reset();
  if (field.label == VW_XLABEL_ATTACHMENT) {
    if (field.entry) attachments_.push_back({*field.entry, std::move(message)});
    return;
  }
  const std::string_view value = Trim(field.text);
  const std::vector<MessageParty> &parties = field.parties;
  for (int i = 0; i < kKeyCount; ++i) {
    const Key &key = kKeys[i];
    if (key.label != field.label) continue;
    switch (key.type) {
      case Type::kString:
        if (!value.empty()) Set(i, JsonString(value));
        break;
      case Type::kLower: {
        std::string lower(value);
        for (char &c : lower) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (!lower.empty()) Set(i, JsonString(lower));
        break;
      }
      case Type::kParty:
        if (!parties.empty()) {
          Set(i, PartyJson(parties.front().name, parties.front().address));
        } else if (!value.empty()) {
          Set(i, PartyJson(value, {}));
        }
        break;
      case Type::kParties: {
        std::string list;
        if (!parties.empty()) {
          for (const MessageParty &party : parties) {
            list += list.empty() ? "" : ", ";
            list += PartyJson(party.name, party.address);
          }
        } else {
          // A message without a recipient table: its display string.
          for (std::string_view name : Split(value, ";")) {
            list += list.empty() ? "" : ", ";
            list += PartyJson(name, {});
          }
        }
        if (!list.empty()) Set(i, "[" + list + "]");
        break;
      }
      case Type::kList: {
        std::string list;
        for (std::string_view item : Split(value, ", ")) {
          list += list.empty() ? "" : ", ";
          list += JsonString(item);
        }
        if (!list.empty()) Set(i, "[" + list + "]");
        break;
      }
      case Type::kTrue:
        Set(i, "true");
        break;
      case Type::kNumber: {
        std::string digits;
        for (char c : value) {
          if (c < '0' || c > '9') break;
          if (digits.size() < 9) digits += c;
        }
        if (!digits.empty()) Set(i, std::to_string(std::stoul(digits)));
        break;
      }
      case Type::kEmail:
        if (!value.empty()) emails_.emplace_back(value);
        break;
    }
    break;
  }
}

std::string JsonKeys::Json(const MessageValue &value) const {
  const AttachmentEntries &entries = value.attachments();
  std::string json =
      "\"schema\": " + std::to_string(kJsonSchema) + ", \"kind\": " + JsonString(KindName(kind_));
  int emailsAt = kKeyCount;
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].type == Type::kEmail && emailsAt == kKeyCount) emailsAt = i;
  }
  auto emit = [&](int i) {
    const auto it = keys_.find(i);
    if (it == keys_.end()) return;
    json += ", \"" + std::string(kKeys[i].name) + "\": " + it->second;
  };
  for (int i = 0; i < kKeyCount; ++i) {
    if (i == emailsAt && !emails_.empty()) {
      json += ", \"emails\": [";
      for (std::size_t e = 0; e < emails_.size(); ++e) {
        json += (e == 0 ? "" : ", ") + JsonString(emails_[e]);
      }
      json += "]";
    }
    emit(i);
  }
  if (!attachments_.empty()) {
    json += ", \"attachments\": [";
    for (std::size_t a = 0; a < attachments_.size(); ++a) {
      const std::size_t at = attachments_[a].entry;
      const AttachmentRecord &r = entries.entries()[at].record;
      std::string object;
      auto add = [&object](std::string_view key, const std::string &value) {
        object += object.empty() ? "{" : ", ";
        object += "\"" + std::string(key) + "\": " + value;
      };
      // An embedded message's entry shows its subject in place of its name.
      const std::string &fileName = entries.FileName(at);
      const std::string &name = fileName.empty() ? entries.Subject(at) : fileName;
      if (!name.empty()) add("name", JsonString(name));
      if ((r.flags & VW_ATTACH_HAS_DATA) != 0 && r.method != VW_ATTACH_EMBEDDED_MESSAGE) {
        add("size", std::to_string(r.dataSize));
      }
      if (!entries.MimeType(at).empty()) add("mime", JsonString(entries.MimeType(at)));
      if (!entries.ContentId(at).empty()) add("content_id", JsonString(entries.ContentId(at)));
      if (const char *method = MethodName(r.method)) add("method", JsonString(method));
      bool referred = false;
      for (const std::string &reference : references_) {
        referred = referred || ContentIdMatches(entries.ContentId(at), reference);
      }
      const bool isInline = (r.flags & VW_ATTACH_HIDDEN) != 0 || referred;
      add("inline", isInline ? "true" : "false");
      if (attachments_[a].message) add("message", *attachments_[a].message);
      json += (a == 0 ? "" : ", ") + object + "}";
    }
    json += "]";
  }
  return json;
}

}  // namespace msgview
