// The stored transport headers kept with --keep-headers: split into lines,
// grouped into headers, each header written or left out by its name's rule.
#include "kept_headers.h"

#include <vector>

#include "mime.h"

namespace msgview::mime {
namespace {

enum class Rule {
  kKeep,
  kDrop,   // written again by the message writer, or never kept
  kBcc,    // kept with --bcc only
  kOneId,  // a single msg-id
  kIds,    // msg-ids
};

struct NameRule {
  std::string_view name;  // lower case
  bool prefix;            // every name that begins with it
  Rule rule;
};

constexpr NameRule kRules[] = {
    {"mime-version", false, Rule::kDrop}, {"content-", true, Rule::kDrop},
    {"bcc", false, Rule::kBcc},           {"resent-bcc", false, Rule::kBcc},
    {"message-id", false, Rule::kOneId},  {"resent-message-id", false, Rule::kOneId},
    {"in-reply-to", false, Rule::kIds},   {"references", false, Rule::kIds},
};

Rule RuleOf(std::string_view name) {
  std::string lower(name);
  for (char &c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const NameRule &row : kRules) {
    if (row.prefix ? lower.rfind(row.name, 0) == 0 : lower == row.name) return row.rule;
  }
  return Rule::kKeep;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t'; }

// The next line of `*rest`, without its line end (CR LF, CR or LF) and
// without NUL bytes.
std::string NextLine(std::string_view *rest) {
  std::size_t end = rest->find_first_of("\r\n");
  std::string line;
  for (char c : rest->substr(0, end)) {
    if (c != '\0') line += c;
  }
  if (end == std::string_view::npos) {
    rest->remove_prefix(rest->size());
  } else {
    const bool crlf = (*rest)[end] == '\r' && end + 1 < rest->size() && (*rest)[end + 1] == '\n';
    rest->remove_prefix(end + (crlf ? 2 : 1));
  }
  return line;
}

// `line` with its line end appended to `*out`, a line beyond kMaxHeaderLine
// cut before white space that follows a word; false, `*out` as it was, when
// a stretch without such white space is longer.
bool AppendFolded(std::string_view line, std::string *out) {
  if (line.size() > kMaxHeaderLine) {
    while (!line.empty() && IsWhiteSpace(line.back())) line.remove_suffix(1);
    // A continuation of white space only: nothing to keep (an empty line
    // would end the headers).
    if (line.empty()) return true;
  }
  std::string folded;
  while (line.size() > kMaxHeaderLine) {
    std::size_t cut = 0;
    for (std::size_t i = kMaxHeaderLine; i > 0; --i) {
      if (IsWhiteSpace(line[i]) && !IsWhiteSpace(line[i - 1])) {
        cut = i;
        break;
      }
    }
    if (cut == 0) return false;
    folded.append(line.substr(0, cut));
    folded += '\n';
    line.remove_prefix(cut);
  }
  folded.append(line);
  folded += '\n';
  *out += folded;
  return true;
}

// One header, its first line and its continuations, as it is kept: "" when
// it is left out.
std::string Kept(const std::vector<std::string> &lines, bool bcc) {
  const std::string &first = lines.front();
  const std::size_t colon = first.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  const std::string_view name(first.data(), colon);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 33 || byte > 126) return "";
  }
  const Rule rule = RuleOf(name);
  if (rule == Rule::kDrop || (rule == Rule::kBcc && !bcc)) return "";
  if (rule == Rule::kOneId || rule == Rule::kIds) {
    std::string value = first.substr(colon + 1);
    for (std::size_t i = 1; i < lines.size(); ++i) value += lines[i];
    bool clean = false;
    std::vector<std::string> ids = MessageIds(value, &clean);
    if (rule == Rule::kOneId && ids.size() > 1) {
      ids.resize(1);
      clean = false;
    }
    if (!clean) return IdHeaderLine(name, ids);
  }
  std::string out;
  for (const std::string &line : lines) {
    if (!AppendFolded(line, &out)) return "";
  }
  return out;
}

}  // namespace

std::string KeptHeaders(std::string_view stored, bool bcc) {
  std::string out;
  std::vector<std::string> header;  // the lines of the header being read
  while (!stored.empty()) {
    std::string line = NextLine(&stored);
    if (line.empty()) break;
    if (IsWhiteSpace(line.front())) {
      // A continuation; one of nothing is left out.
      if (!header.empty()) header.push_back(std::move(line));
      continue;
    }
    if (!header.empty()) out += Kept(header, bcc);
    header.clear();
    header.push_back(std::move(line));
  }
  if (!header.empty()) out += Kept(header, bcc);
  return out;
}

}  // namespace msgview::mime
