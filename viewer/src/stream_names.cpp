// Stream names as compound files compare them.
#include <glib.h>

#include "msgview/storage.h"

namespace msgview {
namespace {

// Takes the next code point of `text` at `*pos`: UTF-8 where it is valid,
// otherwise the single byte as Latin-1.
gunichar NextCodePoint(std::string_view text, std::size_t *pos) {
  const char *start = text.data() + *pos;
  const std::size_t left = text.size() - *pos;
  const gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(left));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
    *pos += 1;
    return static_cast<unsigned char>(*start);
  }
  *pos += static_cast<std::size_t>(g_utf8_next_char(start) - start);
  return c;
}

}  // namespace

bool StreamNamesEqual(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (g_unichar_toupper(NextCodePoint(a, &i)) != g_unichar_toupper(NextCodePoint(b, &j))) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace msgview
