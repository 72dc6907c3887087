// sanitize_fuzz: arbitrary bytes through SanitizeHtml, with small bounds so
// that the fuzzer reaches them. Checks what the output promises: valid
// UTF-8, and a fixed point: sanitized again it is the same, so it holds
// nothing the allow-list would drop, no element left open and no reading of
// it that differs from the one it was written from. The first input byte
// picks the options: small bounds, so that the fuzzer reaches them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "msgview/sanitize.h"

namespace {

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view html(reinterpret_cast<const char *>(data + 1), size - 1);
  msgview::SanitizeOptions options;
  options.max_depth = (flags & 1) != 0 ? 8 : 256;
  options.max_attribute = (flags & 2) != 0 ? 16 : 64 * 1024;
  options.max_data_image = (flags & 2) != 0 ? 64 : 16 * 1024 * 1024;
  options.max_style_sheet = (flags & 4) != 0 ? 32 : 1024 * 1024;
  options.whole_document = (flags & 8) != 0;
  if ((flags & 16) != 0) {
    // A data: image stays as it is when sanitized again (a blob: one would
    // not: in a message's own HTML it is not the message's).
    options.resolve_image = [](std::string_view url) -> std::string {
      return url.size() % 2 == 0 ? "data:image/png;base64,AAAA" : "javascript:alert(1)";
    };
  }
  if ((flags & 32) != 0) options.style_scope = "msgview-body";
  // Absolute URLs asked for too, as an attachment's content location may be.
  options.resolve_absolute = (flags & 64) != 0;
  msgview::SanitizeReport report;
  const std::string once = msgview::SanitizeHtml(html, options, &report);
  if (!ValidUtf8(once)) abort();
  // The document wrapper is read as html, head and body, which are
  // unwrapped: the second pass takes the fragment. What was kept may have
  // grown in its writing (a CSS '<' is "\3c "): the second pass has room.
  options.whole_document = false;
  options.style_scope.clear();  // the rules scoped once stay as they are
  options.max_attribute = options.max_data_image = options.max_style_sheet = 1 << 30;
  std::string fragment = once;
  if ((flags & 8) != 0) {
    static constexpr std::string_view kHead =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>";
    static constexpr std::string_view kTail = "</body></html>";
    if (!std::string_view(once).starts_with(kHead) || !std::string_view(once).ends_with(kTail)) {
      abort();
    }
    fragment = once.substr(kHead.size(), once.size() - kHead.size() - kTail.size());
  }
  msgview::SanitizeReport again;
  if (msgview::SanitizeHtml(fragment, options, &again) != fragment) abort();
  return 0;
}
