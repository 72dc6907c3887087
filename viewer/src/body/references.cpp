/*
 * Decides whether a body refers to an attachment, by content id or by content location.
 * ReadContentLocation fetches an attachment's location from its stream, SourceUrls collects the
 * URLs in the body's src and background attributes, and BodyRefersTo compares the two through
 * LocationMatches. The HTML is scanned for '=' signs and not parsed, so text that merely looks
 * like such an attribute is collected too. Lengths and the number of URLs are bounded by
 * constants.
 */
#include "references.h"

#include <optional>
#include <unordered_set>

#include "render/document_access.h"
#include "shown_body.h"

namespace msgview {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Whether `url` begins with a scheme ("http:", "file:") or a "/": it is not
// relative to a base.
bool IsAbsolute(std::string_view url) {
  if (!url.empty() && url.front() == '/') return true;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A colon counts only after at least one scheme character: "http:" is absolute, ":a" is not,
    // and "a/b:c" already failed at the slash.
    if (c == ':') return i > 0;
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return false;
}

// The URL without its query and fragment.
std::string_view PathPart(std::string_view url) {
  const std::size_t end = url.find_first_of("?#");
  return end == std::string_view::npos ? url : url.substr(0, end);
}

// The value of the attribute whose '=' is at `at` or after spaces from it;
// `*end` is where it ends.
std::optional<std::string> AttributeValue(std::string_view html, std::size_t at, std::size_t *end) {
  while (at < html.size() && IsSpace(html[at])) ++at;
  if (at >= html.size() || html[at] != '=') return std::nullopt;
  ++at;
  while (at < html.size() && IsSpace(html[at])) ++at;
  if (at >= html.size()) return std::nullopt;
  std::size_t begin = at;
  std::size_t stop;
  if (html[at] == '"' || html[at] == '\'') {
    begin = at + 1;
    stop = html.find(html[at], begin);
    // A quote that never closes gives no value, and `*end` stays as the caller set it.
    if (stop == std::string_view::npos) return std::nullopt;
    *end = stop + 1;
  } else {
    stop = at;
    while (stop < html.size() && !IsSpace(html[stop]) && html[stop] != '>') ++stop;
    *end = stop;
  }
  const std::string_view raw = html.substr(begin, stop - begin);
  // Measured before decoding, so an overlong value is not copied at all.
  if (raw.size() > kMaxContentLocation) return std::nullopt;
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only this entity is decoded, and once: "a&amp;b" becomes "a&b". The loop's own step skips
    // the fifth character.
    if (raw.substr(i, 5) == "&amp;") {
      value += '&';
      i += 4;
    } else {
      value += raw[i];
    }
  }
  return std::string(Trimmed(value));
}

}  // namespace

std::string ReadContentLocation(DocumentAccess &access,
                                const AttachmentEntries::LocationPart &part) {
  if (part.path.empty()) return {};
  // Twice the room: a UTF-16LE location of kMaxContentLocation characters.
  std::optional<std::string> bytes = access.ReadStream(part.path, 2 * kMaxContentLocation + 2);
  if (!bytes) return {};
  std::string text = DecodeBody(*bytes, part.codePage, part.wide);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  const std::string_view trimmed = Trimmed(text);
  // The stream limit counts bytes before decoding; this one counts the decoded, trimmed text.
  if (trimmed.size() > kMaxContentLocation) return {};
  return std::string(trimmed);
}

bool LocationMatches(std::string_view location, std::string_view url) {
  location = Trimmed(location);
  url = Trimmed(url);
  if (location.empty() || url.empty()) return false;
  if (url == location) return true;
  // An absolute location matches only the identical URL, tested just above; only a relative one
  // may match the end of a path.
  if (IsAbsolute(location)) return false;
  while (location.substr(0, 2) == "./") location.remove_prefix(2);
  const std::string_view path = PathPart(url);
  // "./" alone leaves nothing to compare. The size test also keeps the subtractions below from
  // wrapping around.
  if (location.empty() || path.size() < location.size()) return false;
  // Location "logo.png" matches "x/logo.png?v=2", as a '/' stands before it in the path, but not
  // "biglogo.png", where a 'g' does.
  if (path.substr(path.size() - location.size()) != location) return false;
  // On a segment's start: the whole path, or after a '/'.
  return path.size() == location.size() || path[path.size() - location.size() - 1] == '/';
}

std::vector<std::string> SourceUrls(std::string_view html) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (std::size_t at = 0; at < html.size() && out.size() < kMaxSourceUrls;) {
    const std::size_t eq = html.find('=', at);
    if (eq == std::string_view::npos) break;
    // Moves past this '=' before any `continue`, so every round advances and the loop ends.
    at = eq + 1;
    // The attribute's name before the '=' (and the spaces before it).
    std::size_t nameEnd = eq;
    while (nameEnd > 0 && IsSpace(html[nameEnd - 1])) --nameEnd;
    std::size_t nameStart = nameEnd;
    // Ten letters are enough for "background", the longest name looked for. A longer run of
    // letters stops here and fails the next test, as a letter stands before it.
    while (nameStart > 0 && nameEnd - nameStart < 10) {
      const char c = Lower(html[nameStart - 1]);
      if (c < 'a' || c > 'z') break;
      --nameStart;
    }
    const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
    // Without a separator before it the name is only the tail of another, as "src" in "data-src".
    // A name at the very start of the text has no tag before it and is passed over too.
    if (nameStart == 0 || !(IsSpace(html[nameStart - 1]) || html[nameStart - 1] == '"' ||
                            html[nameStart - 1] == '\'' || html[nameStart - 1] == '/')) {
      continue;
    }
    if (!(name.size() == 3 && StartsWithNoCase(name, "src")) &&
        !(name.size() == 10 && StartsWithNoCase(name, "background"))) {
      continue;
    }
    // Starts at the '=' so that, when no value is found, `at` stays just behind it.
    std::size_t end = eq;
    std::optional<std::string> value = AttributeValue(html, eq, &end);
    // Going on after the value keeps an '=' inside it, as in a query, from being taken for another
    // attribute.
    if (end > at) at = end;
    // "cid:" URLs are matched by content id instead, and "data:" URLs carry their own bytes.
    if (!value || value->empty() || StartsWithNoCase(*value, "cid:") ||
        StartsWithNoCase(*value, "data:")) {
      continue;
    }
    // The set receives a copy first, so moving the value afterwards is fine; the URLs keep the
    // order of their first appearance.
    if (seen.insert(*value).second) out.push_back(std::move(*value));
  }
  return out;
}

bool BodyRefersTo(const std::vector<std::string> &cids, const std::vector<std::string> &urls,
                  std::string_view contentId, std::string_view location) {
  // Content ids are tried first, and one match is enough; locations count only when no id matched.
  for (const std::string &reference : cids) {
    if (ContentIdMatches(contentId, reference)) return true;
  }
  if (Trimmed(location).empty()) return false;
  for (const std::string &url : urls) {
    if (LocationMatches(location, url)) return true;
  }
  return false;
}

bool BodyRefersTo(const ShownBody &shown, std::string_view contentId, std::string_view location) {
  return BodyRefersTo(shown.references, shown.urls, contentId, location);
}

}  // namespace msgview
