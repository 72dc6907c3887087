// Quoted-printable and base64 bodies.
#include "mime.h"

namespace msgview::mime {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string &out, unsigned char byte) {
  out += '=';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Quoted-printable of one line (without its line end) into `out`.
void QpLine(std::string_view line, std::string &out) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    const bool atStart = column == 0;
    bool literal = byte >= 33 && byte <= 126 && byte != '=';
    if (byte == ' ' || byte == '\t') literal = !last;
    // "From " at a line's start is mangled by mbox tools, a lone '.' by SMTP.
    if (atStart && (byte == '.' || (byte == 'F' && line.substr(i, 5) == "From "))) literal = false;
    const std::size_t width = literal ? 1 : 3;
    // Room for the soft break's '=' unless this is the line's last unit.
    const std::size_t room = last ? kLineLimit : kLineLimit - 1;
    if (column + width > room) {
      out += "=\n";
      column = 0;
      // After the soft break the unit may start a line: '.' and "From "
      // again, so decide once more.
      if (byte == '.' || (byte == 'F' && line.substr(i, 5) == "From ")) {
        AppendHex(out, byte);
        column = 3;
        continue;
      }
    }
    if (literal) {
      out += static_cast<char>(byte);
    } else {
      AppendHex(out, byte);
    }
    column += width;
  }
}

}  // namespace

std::string QuotedPrintable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16 + 8);
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    const bool hasEnd = end != std::string_view::npos;
    if (!hasEnd) end = bytes.size();
    std::string_view line = bytes.substr(0, end);
    if (hasEnd && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    QpLine(line, out);
    out += '\n';
    bytes.remove_prefix(hasEnd ? end + 1 : end);
  }
  return out;
}

std::string Base64Lines(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 + 2);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += n > 2 ? kAlphabet[group & 0x3F] : '=';
    column += 4;
    if (column == kLineLimit) {
      out += '\n';
      column = 0;
    }
  }
  if (column != 0) out += '\n';
  return out;
}

}  // namespace msgview::mime
