// The transport headers as fields: lines, unfolding, encoded words through
// the filter's code-page tables, and address lists.
#include "header_fields.h"

#include <cstdint>

#include "byte_scan.h"
#include "codepages/codepage.h"
#include "codepages/iso2022jp.h"
#include "mime.h"
#include "msgunicode/utf8.h"

namespace msgview::mime {
namespace {

namespace text = msgfilter::codepages;

// The most mailboxes one address header gives, and how deep comments nest.
constexpr std::size_t kMaxMailboxes = 1000;
constexpr int kMaxCommentDepth = 32;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decoded character: controls as spaces, surrogate pairs joined.
void Put(std::string *out, const text::DecodedChar &d) {
  std::uint32_t code = d.unit[0];
  if (d.units == 2) code = 0x10000 + ((code - 0xD800u) << 10) + (d.unit[1] - 0xDC00u);
  if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) code = ' ';
  msgunicode::AppendUtf8(out, code);
}

// `bytes` in code page `codePage` (ISO-2022-JP through its own decoder) as
// UTF-8; false when the tables do not know the page.
bool DecodeBytes(std::string_view bytes, std::uint32_t codePage, std::string *out) {
  const bool jis = text::IsIso2022JpCodePage(codePage);
  const text::CodePage *page = text::FindCodePage(jis ? 932 : codePage);
  if (page == nullptr) return false;
  text::Iso2022JpState state;
  const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
  for (std::size_t at = 0; at < bytes.size();) {
    if (!jis) {
      // Printable ASCII is itself on every other page: a run at a time,
      // found sixteen bytes at a time.
      const std::size_t run = FindControlHighOrAnyOf<'\x7F'>(bytes.data(), at, bytes.size());
      out->append(bytes.data() + at, run - at);
      at = run;
      if (at == bytes.size()) break;
    }
    const text::DecodedChar d =
        jis ? text::DecodeIso2022Jp(state, data + at, bytes.size() - at, true)
            : text::Decode(*page, data + at, bytes.size() - at, true);
    if (d.consumed == 0) break;
    at += d.consumed;
    if (d.units != 0) Put(out, d);
  }
  return true;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {  // ASCII without a call, a run at once
      at = FindHighOrAnyOf<>(bytes.data(), at, bytes.size());
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = msgunicode::DecodeUtf8(bytes.substr(at), &code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Plain header text: UTF-8 when it is, else Windows-1252.
void AppendPlain(std::string_view bytes, std::string *out) {
  DecodeBytes(bytes, IsUtf8(bytes) ? 65001 : 1252, out);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool QDecode(std::string_view encoded, std::string *bytes) {
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '_') {
      *bytes += ' ';
    } else if (c == '=') {
      if (i + 2 >= encoded.size()) return false;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return false;
      *bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      *bytes += c;
    }
  }
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool BDecode(std::string_view encoded, std::string *bytes) {
  std::uint32_t group = 0;
  int bits = 0;
  std::size_t at = 0;
  for (; at < encoded.size() && encoded[at] != '='; ++at) {
    const int value = Base64Value(encoded[at]);
    if (value < 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  for (; at < encoded.size(); ++at) {
    if (encoded[at] != '=') return false;
  }
  return true;
}

// The encoded word at the start of `text` ("=?charset?e?payload?="), decoded
// into `*out`; its length, or 0 when it is none that decodes.
std::size_t EncodedWord(std::string_view text, std::string *out) {
  if (text.size() < 8 || text[0] != '=' || text[1] != '?') return 0;
  const std::size_t q1 = text.find('?', 2);
  if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?') return 0;
  const std::size_t end = text.find("?=", q1 + 3);
  if (end == std::string_view::npos) return 0;
  std::string_view charset = text.substr(2, q1 - 2);
  const std::string_view payload = text.substr(q1 + 3, end - q1 - 3);
  if (payload.find_first_of(" \t") != std::string_view::npos) return 0;
  charset = charset.substr(0, charset.find('*'));  // RFC 2231 language
  const char encoding = Lower(text[q1 + 1]);
  std::string bytes;
  if (encoding == 'q' ? !QDecode(payload, &bytes) : encoding != 'b' || !BDecode(payload, &bytes)) {
    return 0;
  }
  // Japanese mail's own charset, which the labels of HTML do not name.
  const std::uint32_t codePage = EqualsIgnoringCase(charset, "iso-2022-jp")
                                     ? 50220
                                     : text::CodePageOfCharset(charset.data(), charset.size());
  std::string decoded;
  if (codePage == 0 || !DecodeBytes(bytes, codePage, &decoded)) return 0;
  *out += decoded;
  return end + 2;
}

}  // namespace

std::string DecodeHeaderText(std::string_view value) {
  // Most values are printable ASCII without an encoded word: such a value
  // is valid UTF-8, and decoding it as UTF-8 gives every byte as it is, so
  // it is its own text.
  if (FindControlHighOrAnyOf<'\x7F'>(value.data(), 0, value.size()) == value.size() &&
      value.find("=?") == std::string_view::npos) {
    return std::string(value);
  }
  std::string out;
  std::size_t plainStart = 0;
  // Where the white space after the last encoded word began, while only
  // white space followed it.
  bool afterWord = false;
  std::size_t i = 0;
  while (i < value.size()) {
    if (!afterWord) {
      // Only a '=' can begin an encoded word: on to the next one.
      i = value.find('=', i);
      if (i == std::string_view::npos) break;
    }
    if (value[i] == '=' && i + 1 < value.size() && value[i + 1] == '?') {
      std::string word;
      const std::size_t length = EncodedWord(value.substr(i), &word);
      if (length != 0) {
        const std::string_view between = value.substr(plainStart, i - plainStart);
        // White space between two encoded words is dropped.
        if (!(afterWord && Trim(between).empty())) AppendPlain(between, &out);
        out += word;
        i += length;
        plainStart = i;
        afterWord = true;
        continue;
      }
    }
    if (!IsWhiteSpace(value[i])) afterWord = false;
    ++i;
  }
  AppendPlain(value.substr(plainStart), &out);
  return out;
}

std::vector<HeaderField> HeaderFields(std::string_view stored, bool *cut) {
  std::vector<HeaderField> fields;
  std::size_t total = 0;
  bool lost = false;
  std::string name, raw;
  std::string cleaned;  // a line without its NULs
  bool open = false;
  const auto finish = [&] {
    if (!open) return;
    open = false;
    if (fields.size() >= kMaxHeaderFields || total >= kMaxHeaderBytes) {
      lost = true;
      return;
    }
    std::string unfolded(Trim(raw));
    std::string value = DecodeHeaderText(unfolded);
    if (value.size() > kMaxHeaderValue) {
      std::size_t at = kMaxHeaderValue;
      while (at > 0 && (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80) --at;
      value.resize(at);
      lost = true;
    }
    if (unfolded.size() > kMaxHeaderValue) unfolded.resize(kMaxHeaderValue);
    total += name.size() + value.size() + unfolded.size();
    fields.push_back({std::move(name), std::move(value), std::move(unfolded)});
  };
  while (!stored.empty()) {
    // The next line, without its line end and without NUL bytes: one scan
    // for the line end or a NUL, sixteen bytes at a time, and a copy only
    // of a line that holds NULs.
    std::size_t end = FindAnyOf<'\r', '\n', '\0'>(stored.data(), 0, stored.size());
    std::string_view line = stored.substr(0, end);
    if (end < stored.size() && stored[end] == '\0') {
      end = FindAnyOf<'\r', '\n'>(stored.data(), end, stored.size());
      cleaned.clear();
      for (char c : stored.substr(0, end)) {
        if (c != '\0') cleaned += c;
      }
      line = cleaned;
    }
    if (end == stored.size()) {
      stored.remove_prefix(stored.size());
    } else {
      const bool crlf = stored[end] == '\r' && end + 1 < stored.size() && stored[end + 1] == '\n';
      stored.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (line.empty()) break;
    if (IsWhiteSpace(line.front())) {
      // A continuation: unfolding keeps its white space.
      if (open && raw.size() <= kMaxHeaderValue * 4) raw += line;
      continue;
    }
    finish();
    const std::size_t colon = line.find(':');
    bool named = colon != std::string_view::npos && colon != 0;
    for (std::size_t k = 0; named && k < colon; ++k) {
      const auto byte = static_cast<unsigned char>(line[k]);
      named = byte >= 33 && byte <= 126;
    }
    if (!named) continue;
    name.assign(line.substr(0, colon));
    raw.assign(line.substr(colon + 1));
    open = true;
  }
  finish();
  if (cut != nullptr) *cut = lost;
  return fields;
}

std::vector<std::pair<std::string, std::string>> HeaderMailboxes(std::string_view value) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string phrase, angle;
  bool inAngle = false, hadAngle = false;
  const auto finish = [&] {
    std::string name, address;
    if (hadAngle) {
      // White space collapsed.
      for (char c : Trim(phrase)) {
        if (IsWhiteSpace(c) && !name.empty() && name.back() == ' ') continue;
        name += IsWhiteSpace(c) ? ' ' : c;
      }
      name = std::string(Trim(DecodeHeaderText(name)));
      address = std::string(Trim(angle));
    } else {
      for (char c : phrase) {
        if (!IsWhiteSpace(c)) address += c;
      }
    }
    if ((!name.empty() || !address.empty()) && out.size() < kMaxMailboxes) {
      out.emplace_back(std::move(name), std::move(address));
    }
    phrase.clear();
    angle.clear();
    inAngle = hadAngle = false;
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (inAngle) {
      if (c == '>') {
        inAngle = false;
      } else {
        angle += c;
      }
      continue;
    }
    switch (c) {
      case '"':
        for (++i; i < value.size() && value[i] != '"'; ++i) {
          if (value[i] == '\\' && i + 1 < value.size()) ++i;
          phrase += value[i];
        }
        break;
      case '(': {
        int depth = 1;
        for (++i; i < value.size() && depth > 0; ++i) {
          if (value[i] == '\\') {
            ++i;
          } else if (value[i] == '(') {
            if (++depth > kMaxCommentDepth) depth = kMaxCommentDepth;
          } else if (value[i] == ')') {
            --depth;
          }
        }
        --i;
        phrase += ' ';
        break;
      }
      case '<':
        inAngle = hadAngle = true;
        angle.clear();
        break;
      case ':':
        // A group's name is no mailbox.
        phrase.clear();
        break;
      case ',':
      case ';':
        finish();
        break;
      default:
        phrase += c;
        break;
    }
  }
  finish();
  return out;
}

std::string AddressFromHeaders(const std::vector<HeaderField> &fields, std::string_view name,
                               std::string_view storedAddress) {
  std::string_view wanted = Trim(name);
  if (wanted.size() >= 2 && (wanted.front() == '"' || wanted.front() == '\'') &&
      wanted.back() == wanted.front()) {
    wanted = Trim(wanted.substr(1, wanted.size() - 2));
  }
  std::string exchange;
  if (IsX500Address(storedAddress)) {
    exchange = ExchangeAddress(storedAddress);
    exchange.resize(exchange.size() - std::string_view("@invalid").size());
  }
  std::string found;
  for (const HeaderField &field : fields) {
    if (!EqualsIgnoringCase(field.name, "from") && !EqualsIgnoringCase(field.name, "sender") &&
        !EqualsIgnoringCase(field.name, "to") && !EqualsIgnoringCase(field.name, "cc")) {
      continue;
    }
    for (const auto &[mailboxName, address] : HeaderMailboxes(field.unfolded)) {
      if (!IsInternetAddress(address)) continue;
      std::string_view candidate = Trim(mailboxName);
      if (candidate.size() >= 2 && candidate.front() == '\'' && candidate.back() == '\'') {
        candidate = Trim(candidate.substr(1, candidate.size() - 2));
      }
      const std::size_t at = address.rfind('@');
      const bool sameName = !wanted.empty() && EqualsIgnoringCase(candidate, wanted);
      const bool sameDn = !exchange.empty() &&
                          EqualsIgnoringCase(address.substr(0, at), exchange) &&
                          !EqualsIgnoringCase(address.substr(at + 1), "invalid");
      if (!sameName && !sameDn) continue;
      if (!found.empty() && !EqualsIgnoringCase(found, address)) return {};
      if (found.empty()) found = address;
    }
  }
  return found;
}

std::string KnownExchangeAddress(const std::vector<std::pair<std::string, std::string>> &known,
                                 std::string_view x500) {
  if (!IsX500Address(x500)) return {};
  for (const auto &[dn, address] : known) {
    if (EqualsIgnoringCase(dn, x500)) return address;
  }
  return {};
}

}  // namespace msgview::mime
