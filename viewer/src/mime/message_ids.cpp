// Message ids: the msg-ids of a stored Message-ID, In-Reply-To or References
// value, each written again from what was parsed, and content ids.
#include "mime.h"

namespace msgview::mime {
namespace {

// Ids longer than this would not fit a header line with its name.
constexpr std::size_t kIdLimit = 900;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAtext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// dot-atom-text: atext in runs joined by single dots.
bool IsDotAtomText(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  if (text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    if (c != '.' && !IsAtext(c)) return false;
  }
  return true;
}

// no-fold-literal: "[" *dtext "]", dtext being printable ASCII but [ ] and \.
bool IsNoFoldLiteral(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  for (char c : text.substr(1, text.size() - 2)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 33 || byte > 126 || c == '[' || c == ']' || c == '\\') return false;
  }
  return true;
}

// What stands between a msg-id's brackets: id-left "@" id-right. An id
// that holds "=?" is refused: readers decode an encoded word even there.
bool IsIdInside(std::string_view id) {
  if (id.size() > kIdLimit || id.find("=?") != std::string_view::npos) return false;
  const std::size_t at = id.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view right = id.substr(at + 1);
  return IsDotAtomText(id.substr(0, at)) && (IsDotAtomText(right) || IsNoFoldLiteral(right));
}

bool AllWhiteSpace(std::string_view text) {
  for (char c : text) {
    if (!IsWhiteSpace(c) && c != '\0') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> MessageIds(std::string_view stored, bool *clean) {
  std::vector<std::string> ids;
  bool onlyIds = true;
  if (stored.find('<') == std::string_view::npos) {
    // A bare id, as some messages store their own: the whole value.
    while (!stored.empty() && (IsWhiteSpace(stored.front()) || stored.front() == '\0'))
      stored.remove_prefix(1);
    while (!stored.empty() && (IsWhiteSpace(stored.back()) || stored.back() == '\0'))
      stored.remove_suffix(1);
    if (IsIdInside(stored)) ids.push_back("<" + std::string(stored) + ">");
    if (clean != nullptr) *clean = false;
    return ids;
  }
  std::size_t at = 0;
  while (at < stored.size()) {
    const std::size_t open = stored.find('<', at);
    if (!AllWhiteSpace(stored.substr(at, open == std::string_view::npos ? open : open - at))) {
      onlyIds = false;  // text between the ids: left out
    }
    if (open == std::string_view::npos) break;
    const std::size_t close = stored.find('>', open + 1);
    if (close == std::string_view::npos) {
      onlyIds = false;
      break;
    }
    const std::string_view inside = stored.substr(open + 1, close - open - 1);
    if (IsIdInside(inside)) {
      ids.push_back("<" + std::string(inside) + ">");
    } else {
      onlyIds = false;
    }
    at = close + 1;
  }
  if (clean != nullptr) *clean = onlyIds && !ids.empty();
  return ids;
}

std::string IdHeaderLine(std::string_view name, const std::vector<std::string> &ids) {
  if (ids.empty()) return "";
  std::string value;
  for (const std::string &id : ids) {
    if (!value.empty()) value += ' ';
    value += id;
  }
  return FoldedLine(name, value);
}

std::optional<std::string> MessageIdValue(std::string_view stored) {
  while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t'))
    stored.remove_prefix(1);
  while (!stored.empty() &&
         (stored.back() == ' ' || stored.back() == '\t' || stored.back() == '\0' ||
          stored.back() == '\r' || stored.back() == '\n')) {
    stored.remove_suffix(1);
  }
  if (stored.size() >= 2 && stored.front() == '<' && stored.back() == '>') {
    stored = stored.substr(1, stored.size() - 2);
  }
  if (stored.empty() || stored.size() > kIdLimit) return std::nullopt;
  if (stored.find("=?") != std::string_view::npos) return std::nullopt;
  for (char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '<' || c == '>') return std::nullopt;
  }
  return "<" + std::string(stored) + ">";
}

}  // namespace msgview::mime
