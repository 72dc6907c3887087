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
  // (Asked for every run of text and every \'hh byte, mostly in one font:
  // the last answer is kept.)
  std::uint32_t PageOf(std::int32_t font, std::uint32_t document) const {
    if (!cached_ || font != cached_font_) {
      const auto it = pages_.find(font);
      cached_page_ = it == pages_.end() ? 0 : it->second;
      cached_font_ = font;
      cached_ = true;
    }
    return cached_page_ == 0 ? document : cached_page_;
  }

 private:
  void Set(std::uint32_t page) {
    cached_ = false;
    if (pages_.size() < kMaxFonts || pages_.count(current_) != 0) pages_[current_] = page;
  }
  std::int32_t current_ = 0;
  std::unordered_map<std::int32_t, std::uint32_t> pages_;
  mutable bool cached_ = false;
  mutable std::int32_t cached_font_ = 0;
  mutable std::uint32_t cached_page_ = 0;
};

}  // namespace msgview::rtf

#endif
