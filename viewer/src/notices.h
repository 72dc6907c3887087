// The texts that the notices of an extended document (routine 103) add to a
// render's diagnostics.
#ifndef MSGVIEW_NOTICES_H
#define MSGVIEW_NOTICES_H

#include <cstdint>
#include <string>

namespace msgview {

// What was left out, e.g. "skipped attachment 3: its storage is missing or
// damaged".
std::string NoticeText(uint32_t kind, uint32_t index);

}  // namespace msgview

#endif  // MSGVIEW_NOTICES_H
