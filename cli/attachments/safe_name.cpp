#include "safe_name.h"

#include <msgunicode/utf8.h>

#include <array>
#include <cstdint>

#include "utf8.h"

namespace msgview::cli {
namespace {

// Longer tails after the last dot are not taken for an extension.
constexpr size_t kMaxExtensionBytes = 32;

bool Dropped(int32_t code) {
  // -1 (a byte that is not UTF-8) is below 0x20 too.
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

bool Replaced(int32_t code) {
  switch (code) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// The characters of `name` that may stand in a file name.
std::string CleanCharacters(std::string_view name) {
  std::string clean;
  clean.reserve(name.size());
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t start = pos;
    const int32_t code = NextCodePoint(name, &pos);
    if (Dropped(code)) continue;
    if (Replaced(code)) {
      clean += '_';
    } else {
      clean.append(name.substr(start, pos - start));
    }
  }
  return clean;
}

void TrimDots(std::string *name) {
  const size_t first = name->find_first_not_of('.');
  name->erase(0, first == std::string::npos ? name->size() : first);
  const size_t last = name->find_last_not_of(". ");
  name->erase(last == std::string::npos ? 0 : last + 1);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) c = AsciiLower(c);
  return lower;
}

// Windows opens a device for these names, whatever follows the first dot:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT with one digit, 0 to
// 9 or a superscript one, two or three (U+00B9, U+00B2, U+00B3).
bool ReservedOnWindows(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string lower = Lower(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul" || lower == "conin$" ||
      lower == "conout$")
    return true;
  if (!lower.starts_with("com") && !lower.starts_with("lpt")) return false;
  const std::string_view digit = std::string_view(lower).substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Where the extension of `name` begins: its last dot, unless that is the
// first character or leaves too long a tail; else the end.
size_t ExtensionStart(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    return name.size();
  return dot;
}

// `stem` + `insert` + `extension` within kMaxFileNameBytes: the stem is cut
// at a character boundary and loses the dots and spaces that end it then.
std::string Fit(std::string_view stem, std::string_view insert, std::string_view extension) {
  const size_t room = kMaxFileNameBytes - insert.size() - extension.size();
  std::string cut(stem);
  if (cut.size() > room) {
    size_t end = room;
    while (end > 0 && (static_cast<uint8_t>(cut[end]) & 0xC0) == 0x80) --end;
    cut.erase(end);
    const size_t last = cut.find_last_not_of(". ");
    cut.erase(last == std::string::npos ? 0 : last + 1);
  }
  return cut + std::string(insert) + std::string(extension);
}

}  // namespace

std::string SafeFileName(std::string_view name, std::string_view extension,
                         std::string_view fallback) {
  std::string stem = CleanCharacters(name);
  TrimDots(&stem);
  if (stem.empty()) stem = fallback;
  std::string full = stem + std::string(extension);
  if (ReservedOnWindows(full)) full.insert(0, 1, '_');
  if (full.size() <= kMaxFileNameBytes) return full;
  const size_t dot = extension.empty() ? ExtensionStart(full) : full.size() - extension.size();
  const std::string_view tail = std::string_view(full).substr(dot);
  std::string fitted = Fit(std::string_view(full).substr(0, dot), "", tail);
  // Nothing but dots and spaces within the room: the fallback's name.
  if (fitted.size() == tail.size()) fitted = Fit(fallback, "", tail);
  return fitted;
}

std::string NameSet::Claim(const std::string &name) {
  std::string key = Lower(name);
  if (taken_.insert(key).second) return name;
  // The numbered names of one name, compared as taken_ compares them, are
  // the same sequence for every spelling of it, and a name once taken stays
  // taken: the search goes on from the number after the last one given.
  unsigned &next = nextNumber_.try_emplace(std::move(key), 2).first->second;
  const size_t dot = ExtensionStart(name);
  const std::string_view stem = std::string_view(name).substr(0, dot);
  const std::string_view extension = std::string_view(name).substr(dot);
  for (;; ++next) {
    std::string candidate = Fit(stem, " (" + std::to_string(next) + ")", extension);
    if (taken_.insert(Lower(candidate)).second) {
      ++next;
      return candidate;
    }
  }
}

}  // namespace msgview::cli
