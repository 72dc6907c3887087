// html_fuzz: arbitrary UTF-16LE units through HtmlText. Lone surrogates in
// the input become 'x' first, so that any unpaired surrogate in the output is
// one the converter made. Checks what the output promises: surrogates only in
// pairs, no control unit through Char(), never more than two breaks in a row,
// none before the first text or after the last;
// and that a second body after Finish() gives the same calls. The same bytes
// go through the prescan for a declared charset, which reads only its prefix:
// the answer for the whole input is the answer for its first 1024 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "html/html_text.h"
#include "html/meta_charset.h"

namespace {

struct CheckingSink {
  enum : uint8_t { kChar, kTab, kBreak };
  std::vector<uint32_t> calls;  // kind << 16 | unit
  void Char(uint16_t unit) { calls.push_back(unit); }
  void Tab() { calls.push_back(uint32_t{kTab} << 16); }
  void LineBreak() { calls.push_back(uint32_t{kBreak} << 16); }
};

bool IsHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void Check(const std::vector<uint32_t> &calls) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const uint32_t kind = calls[i] >> 16;
    const uint32_t unit = calls[i] & 0xFFFF;
    if (kind == CheckingSink::kBreak) {
      if (i == 0 || ++breaks > 2) std::abort();
      if (i + 1 == calls.size()) std::abort();
      continue;
    }
    breaks = 0;
    if (kind == CheckingSink::kTab) continue;
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) std::abort();
    if (IsHigh(unit) && (i + 1 == calls.size() || !IsLow(calls[i + 1]))) std::abort();
    if (IsLow(unit) && (i == 0 || !IsHigh(calls[i - 1]))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  const std::size_t prefix =
      size < msgfilter::html::kPrescanBytes ? size : msgfilter::html::kPrescanBytes;
  if (msgfilter::html::DeclaredCodePage(data, size) !=
      msgfilter::html::DeclaredCodePage(data, prefix)) {
    std::abort();
  }
  std::vector<uint16_t> units(size / 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
      ++i;
    } else if (IsHigh(units[i]) || IsLow(units[i])) {
      units[i] = 'x';
    }
  }

  CheckingSink sink;
  msgfilter::html::HtmlText<CheckingSink> html(sink);
  for (const uint16_t unit : units) html.Feed(unit);
  html.Finish();
  Check(sink.calls);

  const std::vector<uint32_t> first = sink.calls;
  sink.calls.clear();
  html.Feed(units.data(), units.size());
  html.Finish();
  if (sink.calls != first) std::abort();
  return 0;
}
