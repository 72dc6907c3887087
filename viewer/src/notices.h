// The lines that the notices of an extended document (routine 103) add to a
// session's details.
#ifndef MSGVIEW_NOTICES_H
#define MSGVIEW_NOTICES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace msgview {

// kNoticePrefix and what was left out, e.g. "notice: skipped attachment 3:
// its storage is missing or damaged".
std::string NoticeText(uint32_t kind, uint32_t index);

// The lines of details one message keeps at most: a damaged directory can
// make every embedded render leave out every sibling, each with a notice.
inline constexpr std::size_t kMaxNotices = 1000;

// Adds `line` to *details (when given) while they hold fewer than
// kMaxNotices lines; past that, one more line counts the notices left out
// ("notice: 12 more notices left out"), rewritten as each one comes.
void AddNotice(std::vector<std::string> *details, std::string line);

}  // namespace msgview

#endif  // MSGVIEW_NOTICES_H
