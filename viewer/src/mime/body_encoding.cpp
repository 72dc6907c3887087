// Quoted-printable and base64 bodies.
#include <algorithm>

#include "mime.h"

namespace msgview::mime {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bytes in a line of base64.
constexpr std::size_t kLineBytes = kLineLimit / 4 * 3;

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
  // Whole lines of 57 bytes (76 characters), then the rest; written into
  // place.
  const std::size_t groups = (bytes.size() + 2) / 3;
  const std::size_t lines = (groups + kLineLimit / 4 - 1) / (kLineLimit / 4);
  std::string out(groups * 4 + lines, '\0');
  char *to = out.data();
  const auto *from = reinterpret_cast<const unsigned char *>(bytes.data());
  std::size_t left = bytes.size();
  std::size_t column = 0;
  while (left >= 3) {
    const std::uint32_t group =
        (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
    to[0] = kAlphabet[group >> 18];
    to[1] = kAlphabet[(group >> 12) & 0x3F];
    to[2] = kAlphabet[(group >> 6) & 0x3F];
    to[3] = kAlphabet[group & 0x3F];
    to += 4;
    from += 3;
    left -= 3;
    if (++column == kLineLimit / 4) {
      *to++ = '\n';
      column = 0;
    }
  }
  if (left > 0) {
    std::uint32_t group = std::uint32_t{from[0]} << 16;
    if (left > 1) group |= std::uint32_t{from[1]} << 8;
    to[0] = kAlphabet[group >> 18];
    to[1] = kAlphabet[(group >> 12) & 0x3F];
    to[2] = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    to[3] = '=';
    to += 4;
    ++column;
  }
  if (column != 0) *to++ = '\n';
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

void Base64Writer::Write(std::string_view bytes) {
  // The bytes left over from the last chunk make a group first.
  while (pendingCount_ > 0 && pendingCount_ < 3 && !bytes.empty()) {
    pending_[pendingCount_++] = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
  }
  if (pendingCount_ == 3) {
    if (kBlock - block_.size() < kLineLimit + 1) Flush();
    pendingCount_ = 0;
    const std::string_view group(reinterpret_cast<const char *>(pending_), 3);
    // One group, through the whole-buffer encoder without its line end.
    block_.append(Base64Lines(group), 0, 4);
    if (++column_ == kLineLimit / 4) {
      block_ += '\n';
      column_ = 0;
    }
  }
  // Whole lines at a line's start (a block at a time), else the groups up
  // to the line's end, each through the whole-buffer encoder.
  constexpr std::size_t kGroupsPerLine = kLineLimit / 4;
  while (bytes.size() >= 3) {
    // Room for a line at least, so that no block grows beyond kBlock.
    if (kBlock - block_.size() < kLineLimit + 1) Flush();
    std::size_t take = 0;
    if (column_ == 0 && bytes.size() >= kLineBytes) {
      const std::size_t lines = (kBlock - block_.size()) / (kLineLimit + 1);
      take = std::min(bytes.size() / kLineBytes, lines) * kLineBytes;
      block_ += Base64Lines(bytes.substr(0, take));
    } else {
      take = std::min((kGroupsPerLine - column_) * 3, bytes.size() / 3 * 3);
      std::string text = Base64Lines(bytes.substr(0, take));
      text.pop_back();  // its line end: the line goes on
      block_ += text;
      column_ += take / 3;
      if (column_ == kGroupsPerLine) {
        block_ += '\n';
        column_ = 0;
      }
    }
    bytes.remove_prefix(take);
  }
  for (char c : bytes) pending_[pendingCount_++] = static_cast<unsigned char>(c);
}

void Base64Writer::Finish() {
  if (kBlock - block_.size() < kLineLimit + 1) Flush();
  if (pendingCount_ > 0) {
    std::string text =
        Base64Lines(std::string_view(reinterpret_cast<const char *>(pending_), pendingCount_));
    block_.append(text, 0, 4);
    ++column_;
    pendingCount_ = 0;
  }
  if (column_ != 0) block_ += '\n';
  column_ = 0;
  Flush();
}

void Base64Writer::Flush() {
  if (!block_.empty()) out_(block_);
  block_.clear();
}

}  // namespace msgview::mime
