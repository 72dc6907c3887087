#include "text_writer.h"

#include <array>

#include "byte_scan.h"
#include "msgunicode/utf8.h"

namespace msgview::rtf {
namespace {

// Bytes added at a time to a sequence that waits, enough to complete any
// (the longest, UTF-8's, is four bytes).
constexpr std::size_t kCompleting = 8;

// The ASCII bytes Put writes as themselves, by Escape.
constexpr bool PlainByte(Escape escape, std::uint8_t byte) {
  if (escape == Escape::kNone) return true;
  if (byte < 0x20 && byte != '\t' && byte != '\n') return false;
  return escape != Escape::kHtml || HtmlReference(byte) == nullptr;
}
constexpr std::array<bool, 128> PlainBytes(Escape escape) {
  std::array<bool, 128> plain{};
  for (std::uint8_t byte = 0; byte < 128; ++byte) plain[byte] = PlainByte(escape, byte);
  return plain;
}
constexpr std::array<bool, 128> kPlain[] = {PlainBytes(Escape::kNone), PlainBytes(Escape::kText),
                                            PlainBytes(Escape::kHtml)};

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
  jis_ = text::IsIso2022JpCodePage(code_page);
  jis_state_ = text::Iso2022JpState{};
  const std::uint32_t table = text::IsIso2022JpCodePage(code_page) ? 932
                              : code_page == kSymbolCodePage       ? 1252
                                                                   : code_page;
  page_ = text::FindCodePage(table);
  if (page_ == nullptr) page_ = text::FindCodePage(1252);
}

void TextWriter::DecodeRun(std::string_view bytes, std::uint32_t code_page) {
  if (high_ != 0) {
    high_ = 0;
    Put(text::kReplacement);
  }
  if (code_page != page_id_ || page_ == nullptr) {
    if (!pending_.empty()) DecodePending(true);
    SelectPage(code_page);
  }
  while (!bytes.empty()) {
    if (pending_.empty()) {
      // Decoded where they lie; only a sequence that later bytes complete
      // waits in pending_.
      const std::size_t used =
          DecodeBytes(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), false);
      pending_.assign(bytes.data() + used, bytes.size() - used);
      return;
    }
    // A sequence earlier bytes began: a few more bytes complete it.
    const std::size_t take = bytes.size() < kCompleting ? bytes.size() : kCompleting;
    pending_.append(bytes.data(), take);
    bytes.remove_prefix(take);
    DecodePending(false);
  }
}

void TextWriter::DecodePending(bool end) {
  const std::size_t used =
      DecodeBytes(reinterpret_cast<const std::uint8_t *>(pending_.data()), pending_.size(), end);
  pending_.erase(0, used);
}

std::size_t TextWriter::DecodeBytes(const std::uint8_t *data, std::size_t size, bool end) {
  const bool jis = jis_;
  const bool symbol = page_id_ == kSymbolCodePage;
  const std::array<bool, 128> &plain = kPlain[static_cast<std::size_t>(escape_)];
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t byte = data[at];
    if (byte < 0x80 && !jis) {
      // A run of bytes that Put writes as themselves goes out at once: most
      // of a body is such runs.
      std::size_t run = at;
      if (escape_ == Escape::kNone) {  // every ASCII byte: the fast scan
        run = FindHighOrAnyOf<>(reinterpret_cast<const char *>(data), at, size);
      } else {
        while (run < size && data[run] < 0x80 && plain[data[run]]) ++run;
      }
      if (run > at) {
        out_->append(reinterpret_cast<const char *>(data + at), run - at);
        at = run;
        continue;
      }
      Put(byte);
      ++at;
      continue;
    }
    if (symbol && byte == 0xB7) {  // the Symbol font's bullet
      Put(0x2022);
      ++at;
      continue;
    }
    const text::DecodedChar d = jis ? text::DecodeIso2022Jp(jis_state_, data + at, size - at, end)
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
  return at;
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
