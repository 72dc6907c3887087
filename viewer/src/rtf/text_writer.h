// The characters of an RTF body as UTF-8: runs of bytes in a code page
// (literal text and \'hh bytes together, so that a double-byte character
// split between the two still decodes), UTF-16 units of \uN (a surrogate
// pair joined, a lone surrogate U+FFFD) and characters of their own. The
// bytes wait until the next character of another kind or a Flush, and are
// decoded by the freestanding code-page tables of the filter (src/text/),
// the ISO-2022-JP pages by its decoder. An unsupported page is read as 1252.
//
// Escape::kHtml writes & < > " as references and drops C0 controls but tab
// and LF; Escape::kText drops C0 controls but tab and LF; Escape::kNone
// writes every character as it decodes (encapsulated HTML, byte for byte).
#ifndef MSGVIEW_RTF_TEXT_WRITER_H
#define MSGVIEW_RTF_TEXT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codepages/codepage.h"
#include "codepages/iso2022jp.h"

#include "byte_scan.h"
#include "keywords.h"

namespace msgview::rtf {

namespace text = msgfilter::codepages;

enum class Escape : std::uint8_t { kNone, kText, kHtml };

// The character reference HTML text writes for `code` (& < > "), or null.
constexpr const char *HtmlReference(char32_t code) {
  switch (code) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

class TextWriter {
 public:
  TextWriter(std::string *out, Escape escape) : out_(out), escape_(escape) {}

  // `ascii`: the caller knows that no byte is 0x80 or more.
  void Bytes(std::string_view bytes, std::uint32_t code_page, bool ascii = false) {
    // Most runs are ASCII in the page of the run before, with nothing
    // waiting: the bytes up to the first that is not ASCII go out as they
    // are, which is what DecodeBytes would do first with them.
    if (escape_ == Escape::kNone && code_page == page_id_ && page_ != nullptr && !jis_ &&
        high_ == 0 && pending_.empty()) {
      const std::size_t run =
          ascii ? bytes.size() : FindHighOrAnyOf<>(bytes.data(), 0, bytes.size());
      out_->append(bytes.data(), run);
      if (run == bytes.size()) return;
      bytes.remove_prefix(run);
    }
    DecodeRun(bytes, code_page);
  }
  void Byte(std::uint8_t byte, std::uint32_t code_page) {
    Bytes(std::string_view(reinterpret_cast<const char *>(&byte), 1), code_page);
  }
  void Unit(std::uint16_t unit);
  void Char(char32_t code);
  // Writes what waits; call before writing anything else into `out`.
  void Flush() {
    if (!pending_.empty()) DecodePending(true);
    if (high_ != 0) {
      high_ = 0;
      Put(text::kReplacement);
    }
  }

 private:
  void DecodeRun(std::string_view bytes, std::uint32_t code_page);
  void DecodePending(bool end);
  // Decodes and writes bytes of the current page; returns how many it took
  // (all but a sequence that is cut off, unless `end`).
  std::size_t DecodeBytes(const std::uint8_t *data, std::size_t size, bool end);
  void Put(char32_t code);
  void SelectPage(std::uint32_t code_page);

  std::string *out_;
  Escape escape_;
  std::string pending_;
  std::uint32_t page_id_ = 0;
  const text::CodePage *page_ = nullptr;
  bool jis_ = false;  // page_id_ is an ISO-2022-JP page
  text::Iso2022JpState jis_state_;
  std::uint16_t high_ = 0;  // a high surrogate waiting for its low one
};

}  // namespace msgview::rtf

#endif
