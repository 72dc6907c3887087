// Header lines: encoded words, folding, mailboxes, file-name parameters and
// dates.
#include <array>
#include <cstdio>

#include "mime.h"

namespace msgview::mime {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// Encoded words are at most 75 characters: "=?utf-8?b?" and "?=" take 12.
constexpr std::size_t kWordPayload = 75 - 12;
// The first word of an encoded text is shorter, to fit after a header's name
// ("In-Reply-To: ", "Subject: Re: ") on the first line.
constexpr std::size_t kFirstWordPayload = kWordPayload - 20;

// The length of the UTF-8 sequence that begins with `lead` (1 for a byte
// that begins none, so a stray byte is a character of its own).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Splits UTF-8 text into its characters' byte ranges (whole sequences only).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    if (i + n > text.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
    }
    characters.push_back(text.substr(i, n));
    i += n;
  }
  return characters;
}

// Q encoding of one character (RFC 2047 5(3): safe in a phrase too).
std::string QChar(std::string_view character) {
  std::string out;
  for (char c : character) {
    const auto byte = static_cast<unsigned char>(c);
    const bool safe = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '!' || byte == '*' || byte == '+' ||
                      byte == '-' || byte == '/';
    if (byte == ' ') {
      out += '_';
    } else if (safe) {
      out += c;
    } else {
      out += '=';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string B64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += n > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return out;
}

// `text` as encoded words joined by spaces (which decoders drop between
// encoded words), never splitting a character.
std::string EncodedWords(std::string_view text) {
  const std::vector<std::string_view> characters = Characters(text);
  std::size_t qLength = 0;
  for (std::string_view c : characters) qLength += QChar(c).size();
  // Q, which stays readable, unless B is markedly shorter.
  const std::size_t bLength = (text.size() + 2) / 3 * 4;
  const bool useQ = qLength <= bLength + bLength / 2;
  std::string out;
  std::string word;  // the current word's raw bytes (b) or encoded text (q)
  const auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += useQ ? "=?utf-8?q?" + word + "?=" : "=?utf-8?b?" + B64(word) + "?=";
    word.clear();
  };
  for (std::string_view c : characters) {
    const std::size_t limit = out.empty() ? kFirstWordPayload : kWordPayload;
    if (useQ) {
      const std::string q = QChar(c);
      if (word.size() + q.size() > limit) flush();
      word += q;
    } else {
      if ((word.size() + c.size() + 2) / 3 * 4 > limit) flush();
      word += c;
    }
  }
  flush();
  return out;
}

bool NeedsEncoding(std::string_view word) {
  // A plain word cannot be longer than a line may be (998), nor look like an
  // encoded word.
  return !IsPlainAscii(word) || word.find("=?") != std::string_view::npos || word.size() > 900;
}

// Control characters (line breaks included) as spaces.
std::string Sanitized(std::string_view value) {
  std::string out(value);
  for (char &c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return out;
}

// The unfolded text of a header value: its words as they are, those that need
// it as encoded words; words that need encoding and are separated by spaces
// alone are encoded together with those spaces.
std::string EncodeText(std::string_view value) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t space = value.find(' ', start);
    words.push_back(value.substr(start, space == std::string_view::npos ? space : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < words.size();) {
    if (i > 0) out += ' ';
    if (!NeedsEncoding(words[i])) {
      out += words[i];
      ++i;
      continue;
    }
    std::string run(words[i]);
    std::size_t next = i + 1;
    while (true) {
      std::size_t m = next;
      while (m < words.size() && words[m].empty()) ++m;
      if (m >= words.size() || !NeedsEncoding(words[m])) break;
      run.append(m - next + 1, ' ');
      run += words[m];
      next = m + 1;
    }
    out += EncodedWords(run);
    i = next;
  }
  return out;
}

// Folds "Name: value" at its spaces to keep lines within kLineLimit, never
// before the value's first word and never leaving a line of spaces only.
std::string Fold(std::string_view line, std::size_t valueStart) {
  std::string out;
  std::size_t lineStart = 0;  // in `line`, where the current output line began
  std::size_t lastBreak = std::string_view::npos;
  std::size_t copied = 0;
  for (std::size_t i = valueStart; i < line.size(); ++i) {
    if (line[i] == ' ' && i > valueStart && line[i - 1] != ' ' && i + 1 < line.size() &&
        line[i + 1] != ' ') {
      if (i - lineStart > kLineLimit && lastBreak != std::string_view::npos) {
        out.append(line.substr(copied, lastBreak - copied));
        out += '\n';
        copied = lastBreak;
        lineStart = lastBreak;
        lastBreak = std::string_view::npos;
      }
      if (i > lineStart) lastBreak = i;
    }
  }
  if (line.size() - lineStart > kLineLimit && lastBreak != std::string_view::npos) {
    out.append(line.substr(copied, lastBreak - copied));
    out += '\n';
    copied = lastBreak;
  }
  out.append(line.substr(copied));
  out += '\n';
  return out;
}

bool IsAtext(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// A display name as a phrase: atoms, a quoted string, or encoded words
// (`*encoded` tells which).
std::string Phrase(std::string_view name, bool *encoded) {
  std::string clean = Sanitized(name);
  // Not ASCII, looking like an encoded word, or too long for a line.
  *encoded = !IsPlainAscii(clean) || clean.find("=?") != std::string::npos || clean.size() > 900;
  if (*encoded) return EncodedWords(clean);
  bool atoms = !clean.empty() && clean.front() != ' ' && clean.back() != ' ' &&
               clean.find("  ") == std::string::npos;
  for (char c : clean) atoms = atoms && (c == ' ' || IsAtext(static_cast<unsigned char>(c)));
  if (atoms) return clean;
  std::string quoted = "\"";
  for (char c : clean) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

bool IsPlainAscii(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) return false;
  }
  return true;
}

std::string HeaderLine(std::string_view name, std::string_view value) {
  const std::string line = std::string(name) + ": " + EncodeText(Sanitized(value));
  return Fold(line, name.size() + 2);
}

bool IsInternetAddress(std::string_view addr) {
  const std::size_t at = addr.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == addr.size()) return false;
  if (addr.size() > 254) return false;
  const std::string_view local = addr.substr(0, at);
  const std::string_view domain = addr.substr(at + 1);
  // A dot-atom on both sides: atext, single dots, none at either end.
  const auto dotAtom = [](std::string_view part) {
    if (part.empty() || part.front() == '.' || part.back() == '.') return false;
    if (part.find("..") != std::string_view::npos) return false;
    for (char c : part) {
      if (c != '.' && !IsAtext(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  return dotAtom(local) && dotAtom(domain);
}

bool IsX500Address(std::string_view addr) {
  return addr.size() > 3 && addr[0] == '/' && (addr[1] == 'o' || addr[1] == 'O') && addr[2] == '=';
}

std::string ExchangeAddress(std::string_view x500) {
  std::string local = "IMCEAEX-";
  for (std::size_t i = 0; i < x500.size(); ++i) {
    const auto byte = static_cast<unsigned char>(x500[i]);
    // A dot-atom holds no ".." and ends with no '.'.
    const bool loneDot = byte == '.' && local.back() != '.' && i + 1 < x500.size();
    if (byte == '/') {
      local += '_';
    } else if ((byte != '+' && byte != '.' && IsAtext(byte)) || loneDot) {
      local += static_cast<char>(byte);
    } else {
      local += '+';
      local += kHex[byte >> 4];
      local += kHex[byte & 0xF];
    }
  }
  return local + "@invalid";
}

bool NameIsAddress(std::string_view name, std::string_view addr) {
  const auto trim = [](std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  name = trim(name);
  // Exchange writes a bare address as its display name in quotes.
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front()) {
    name = trim(name.substr(1, name.size() - 2));
  }
  addr = trim(addr);
  if (name.size() != addr.size() || addr.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(name[i]) != lower(addr[i])) return false;
  }
  return true;
}

std::string Mailbox(std::string_view name, std::string_view addr) {
  const std::string trimmedName = Sanitized(name);
  const bool hasName = trimmedName.find_first_not_of(' ') != std::string::npos;
  bool encoded = false;
  if (IsInternetAddress(addr)) {
    if (!hasName || NameIsAddress(trimmedName, addr)) return std::string(addr);
    return Phrase(name, &encoded) + " <" + std::string(addr) + ">";
  }
  if (IsX500Address(addr) && addr.size() <= kMaxExchangeDn) {
    std::string exchange = ExchangeAddress(addr);
    if (!hasName) return exchange;
    return Phrase(name, &encoded) + " <" + exchange + ">";
  }
  if (!hasName) return "";
  // An encoded word ends where white space follows it (RFC 2047 5(3)).
  const std::string phrase = Phrase(name, &encoded);
  return phrase + (encoded ? " :;" : ":;");
}

std::string AddressHeaderLine(std::string_view name,
                              const std::vector<std::pair<std::string, std::string>> &parties) {
  std::string value;
  for (const auto &[partyName, addr] : parties) {
    const std::string mailbox = Mailbox(partyName, addr);
    if (mailbox.empty()) continue;
    if (!value.empty()) value += ", ";
    value += mailbox;
  }
  if (value.empty()) return "";
  return FoldedLine(name, value);
}

std::string FoldedLine(std::string_view name, std::string_view value) {
  return Fold(std::string(name) + ": " + std::string(value), name.size() + 2);
}

std::string FileNameParameter(std::string_view parameter, std::string_view fileName) {
  const std::string clean = Sanitized(fileName);
  const std::string name(parameter);
  // Readers decode an encoded word even inside a quoted string: a name that
  // holds one would reach them as the text it encodes.
  const std::size_t word = clean.find("=?");
  const bool holdsEncodedWord =
      word != std::string::npos && clean.find("?=", word + 2) != std::string::npos;
  if (IsPlainAscii(clean) && clean.size() + name.size() <= 60 && !holdsEncodedWord) {
    std::string quoted = ";\n " + name + "=\"";
    for (char c : clean) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  // RFC 2231: percent-encoded UTF-8 in pieces that each fit a line.
  std::vector<std::string> pieces(1, "UTF-8''");
  for (std::string_view c : Characters(clean)) {
    std::string encoded;
    for (char ch : c) {
      const auto byte = static_cast<unsigned char>(ch);
      const bool attrChar = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') ||
                            std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos;
      if (attrChar) {
        encoded += ch;
      } else {
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0xF];
      }
    }
    if (pieces.back().size() + encoded.size() > 56) pieces.emplace_back();
    pieces.back() += encoded;
  }
  if (pieces.size() == 1) return ";\n " + name + "*=" + pieces[0];
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out += ";\n " + name + "*" + std::to_string(i) + "*=" + pieces[i];
  }
  return out;
}

std::optional<std::string> Rfc5322Date(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS, optional fraction, Z.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':' ||
      (text.back() != 'Z' && text.back() != 'z')) {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n, int *value) {
    *value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      *value = *value * 10 + (text[i] - '0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day) ||
      !number(11, 2, &hour) || !number(14, 2, &minute) || !number(17, 2, &second)) {
    return std::nullopt;
  }
  if (text.size() > 20 && text[19] != '.') return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      year < 1900) {
    return std::nullopt;
  }
  // Days since 1970-01-01 (Howard Hinnant's days_from_civil), for the weekday.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  static constexpr std::array<const char *, 7> kDays = {"Thu", "Fri", "Sat", "Sun",
                                                        "Mon", "Tue", "Wed"};
  static constexpr std::array<const char *, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[96];
  std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                kDays[static_cast<std::size_t>(((days % 7) + 7) % 7)], day,
                kMonths[static_cast<std::size_t>(month - 1)], year, hour, minute, second);
  return std::string(out);
}

}  // namespace msgview::mime
