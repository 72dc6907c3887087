// The lines that the notices of an extended document (routine 103) add to a
// session's details.
#ifndef MSGVIEW_NOTICES_H
#define MSGVIEW_NOTICES_H

#include <cstdint>
#include <string>

namespace msgview {

// kNoticePrefix and what was left out, e.g. "notice: skipped attachment 3:
// its storage is missing or damaged".
std::string NoticeText(uint32_t kind, uint32_t index);

}  // namespace msgview

#endif  // MSGVIEW_NOTICES_H
