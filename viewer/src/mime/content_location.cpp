// An attachment's content location as a Content-Location header's value
// (RFC 2557): a URL in printable ASCII on one line.
#include "mime.h"

namespace msgview::mime {

std::optional<std::string> ContentLocationValue(std::string_view stored) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t')) {
    stored.remove_prefix(1);
  }
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t'))
    stored.remove_suffix(1);
  if (stored.empty() || stored.find("=?") != std::string_view::npos) return std::nullopt;
  std::string value;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      value += c;
    } else {
      value += '%';
      value += kHex[byte >> 4];
      value += kHex[byte & 15];
    }
    if (value.size() > kMaxContentLocationHeader) return std::nullopt;
  }
  return value;
}

}  // namespace msgview::mime
