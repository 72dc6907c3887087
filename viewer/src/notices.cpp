#include "notices.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "msgfilter/extended.h"
#include "msgview/viewer.h"

namespace msgview {
namespace {

constexpr std::string_view kOneLeftOut = " more notice left out";
constexpr std::string_view kMoreLeftOut = " more notices left out";

}  // namespace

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
    default:
      text = "notice " + std::to_string(kind) + " about part " + n;
      break;
  }
  return std::string(kNoticePrefix) + text;
}

void AddNotice(std::vector<std::string> *details, std::string line) {
  if (details == nullptr) return;
  if (details->size() < kMaxNotices) {
    details->push_back(std::move(line));
    return;
  }
  // The count line, when it is the last one: its number, then one more.
  std::size_t count = 0;
  if (details->size() > kMaxNotices) {
    const std::string &last = details->back();
    std::size_t at = kNoticePrefix.size();
    std::size_t number = 0;
    while (last.starts_with(kNoticePrefix) && at < last.size() && last[at] >= '0' &&
           last[at] <= '9') {
      number = number * 10 + static_cast<std::size_t>(last[at++] - '0');
    }
    const std::string_view rest = std::string_view(last).substr(std::min(at, last.size()));
    if (number > 0 && (rest == kOneLeftOut || rest == kMoreLeftOut)) {
      count = number;
      details->pop_back();
    }
  }
  ++count;
  details->push_back(std::string(kNoticePrefix) + std::to_string(count) +
                     std::string(count == 1 ? kOneLeftOut : kMoreLeftOut));
}

}  // namespace msgview
