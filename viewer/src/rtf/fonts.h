// The font table (\fonttbl) as far as the text needs it: the code page of
// each font, from its \fcharset or \cpg. At most kMaxFonts fonts are kept;
// a font beyond them, or one without a page of its own, is read in the
// document's page (\ansicpg).
#ifndef MSGVIEW_RTF_FONTS_H
#define MSGVIEW_RTF_FONTS_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "keywords.h"

namespace msgview::rtf {

inline constexpr std::size_t kMaxFonts = 4096;

class FontTable {
 public:
  // \fN inside the table: the entry the next words describe.
  void Select(std::int32_t font) { current_ = font; }
  void Charset(std::int32_t charset) { Set(CodePageOfFontCharset(charset)); }
  void CodePage(std::int32_t page) {
    if (page > 0) Set(static_cast<std::uint32_t>(page));
  }
  // The page text in `font` is in; `document` for a font without one.
  std::uint32_t PageOf(std::int32_t font, std::uint32_t document) const {
    const auto it = pages_.find(font);
    return it == pages_.end() || it->second == 0 ? document : it->second;
  }

 private:
  void Set(std::uint32_t page) {
    if (pages_.size() < kMaxFonts || pages_.count(current_) != 0) pages_[current_] = page;
  }
  std::int32_t current_ = 0;
  std::unordered_map<std::int32_t, std::uint32_t> pages_;
};

}  // namespace msgview::rtf

#endif
