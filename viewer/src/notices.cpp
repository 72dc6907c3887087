#include "notices.h"

#include "msgfilter/extended.h"
#include "msgview/viewer.h"

namespace msgview {

std::string NoticeText(uint32_t kind, uint32_t index) {
  const std::string n = std::to_string(index);
  std::string text;
  switch (kind) {
    case VW_NOTICE_RECIPIENT:
      text = "skipped recipient " + n + ": its storage is missing or damaged";
      break;
    case VW_NOTICE_ATTACHMENT:
      text = "skipped attachment " + n + ": its storage is missing or damaged";
      break;
    case VW_NOTICE_NAMED_MAP:
      text = "named properties left out: the named-property map is damaged";
      break;
    case VW_NOTICE_RECIPIENTS_CUT:
      text = "more than " + n + " recipients: the rest left out";
      break;
    case VW_NOTICE_ATTACHMENTS_CUT:
      text = "more than " + n + " attachments: the rest left out";
      break;
    case VW_NOTICE_TEXT:
      text = index == 0 ? std::string("the body could not be read whole")
                        : "the text of the " + LabelText(index) + " field could not be read whole";
      break;
    case VW_NOTICE_PROPERTIES_CUT:
      text = index == VW_PROPERTY_MAX_VALUES
                 ? "more than " + n +
                       " values of multi-valued properties in one part: the rest left out"
                 : "more than " + n + " properties in one part: the rest left out";
      break;
    case VW_NOTICE_ATTENDEE:
      text = "recipient " + n +
             ": its attendee flags or response are damaged: shown by its type, without an answer";
      break;
    default:
      text = "notice " + std::to_string(kind) + " about part " + n;
      break;
  }
  return text;
}

}  // namespace msgview
