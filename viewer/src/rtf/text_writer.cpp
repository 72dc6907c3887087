#include "text_writer.h"

#include "msgunicode/utf8.h"

namespace msgview::rtf {
namespace {

// Bytes decoded at a time: the output passes its bound by little.
constexpr std::size_t kChunk = 4096;

bool IsHigh(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLow(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

void TextWriter::Put(char32_t code) {
  if (escape_ != Escape::kNone && code < 0x20 && code != '\t' && code != '\n') return;
  if (escape_ == Escape::kHtml) {
    if (const char *reference = HtmlReference(code)) {
      out_->append(reference);
      return;
    }
  }
  if (code < 0x80) {
    out_->push_back(static_cast<char>(code));
    return;
  }
  char bytes[4];
  out_->append(bytes, msgunicode::EncodeUtf8(code, bytes));
}

void TextWriter::SelectPage(std::uint32_t code_page) {
  page_id_ = code_page;
  jis_ = text::Iso2022JpState{};
  const std::uint32_t table = text::IsIso2022JpCodePage(code_page) ? 932
                              : code_page == kSymbolCodePage       ? 1252
                                                                   : code_page;
  page_ = text::FindCodePage(table);
  if (page_ == nullptr) page_ = text::FindCodePage(1252);
}

void TextWriter::Bytes(std::string_view bytes, std::uint32_t code_page) {
  if (high_ != 0) {
    high_ = 0;
    Put(text::kReplacement);
  }
  if (code_page != page_id_ || page_ == nullptr) {
    if (!pending_.empty()) DecodePending(true);
    SelectPage(code_page);
  }
  while (!bytes.empty()) {
    const std::size_t take = bytes.size() < kChunk ? bytes.size() : kChunk;
    pending_.append(bytes.data(), take);
    bytes.remove_prefix(take);
    DecodePending(false);
  }
}

void TextWriter::DecodePending(bool end) {
  const auto *data = reinterpret_cast<const std::uint8_t *>(pending_.data());
  const std::size_t size = pending_.size();
  const bool jis = text::IsIso2022JpCodePage(page_id_);
  const bool symbol = page_id_ == kSymbolCodePage;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t byte = data[at];
    if (byte < 0x80 && !jis) {
      Put(byte);
      ++at;
      continue;
    }
    if (symbol && byte == 0xB7) {  // the Symbol font's bullet
      Put(0x2022);
      ++at;
      continue;
    }
    const text::DecodedChar d = jis ? text::DecodeIso2022Jp(jis_, data + at, size - at, end)
                                    : text::Decode(*page_, data + at, size - at, end);
    if (d.consumed == 0) break;  // a sequence the next bytes complete
    at += d.consumed;
    if (d.units == 2) {
      Put(0x10000 + ((static_cast<char32_t>(d.unit[0]) - 0xD800) << 10) +
          (static_cast<char32_t>(d.unit[1]) - 0xDC00));
    } else if (d.units == 1) {
      Put(d.unit[0]);
    }
  }
  pending_.erase(0, at);
}

void TextWriter::Unit(std::uint16_t unit) {
  if (!pending_.empty()) DecodePending(true);
  if (high_ != 0) {
    if (IsLow(unit)) {
      Put(0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
      high_ = 0;
      return;
    }
    high_ = 0;
    Put(text::kReplacement);
  }
  if (IsHigh(unit)) {
    high_ = unit;
    return;
  }
  Put(IsLow(unit) ? text::kReplacement : unit);
}

void TextWriter::Char(char32_t code) {
  Flush();
  Put(code);
}

}  // namespace msgview::rtf
