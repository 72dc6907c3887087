// The language of an html page from the message locale (a Windows LCID).
#ifndef MSGVIEW_RENDER_LANGUAGES_H
#define MSGVIEW_RENDER_LANGUAGES_H

#include <cstdint>
#include <string_view>

namespace msgview {

// The BCP 47 tag of `lcid`: the common locales by their own tag, others by
// their primary language, "en" for 0 and for a language not in the tables.
std::string_view LanguageTag(uint32_t lcid);

}  // namespace msgview

#endif  // MSGVIEW_RENDER_LANGUAGES_H
