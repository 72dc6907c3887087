// The text description format of msgfixture.
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

#include "msgfixture/builder.h"

namespace msgfixture {
namespace {

// Turns a text description into calls on a MessageBuilder, and holds the help text for that
// format. ParseDescription makes a Parser, whose constructor cuts the text into numbered lines;
// Run then feeds them in order to Command, which calls the builder at once. Text moves the same
// line cursor forward when a value spans several lines. A stack of open attachments and messages
// decides which builder receives a command, and a list collects its values until Flush hands them
// over.
constexpr std::string_view kHelp =
    R"(A description holds one command per line; '#' starts a comment line.
Numbers are decimal or 0x-hexadecimal; TAGs are 8 hexadecimal digits
(identifier, then type), with or without 0x. TEXT is the rest of the line,
with the escapes \r \n \t \0 \\ and \xHH; TEXT may instead be <<WORD, which
takes the following lines up to a line WORD, joined with CR LF.

  class TEXT                  the message class (string 001A001E)
  string TAG TEXT             an 8-bit string property and its stream
  unicode TAG TEXT            a UTF-16LE string property from UTF-8 text
  int TAG NUMBER              a 32-bit integer property
  filetime TAG NUMBER         a time property: 100 ns ticks since 1601
  bool TAG 0|1                a boolean property
  double TAG NUMBER           a double property (decimal, as strtod reads it)
  binary TAG TEXT             a binary property and its stream
  list TAG                    a multi-valued 8-bit string; its values follow
  value TEXT                    as value lines
  entry TAG FLAGS NUMBER      a raw property entry (no stream)
  stream NAME TEXT            a raw top-level stream (no entry)
  named public|mapi NAME      a string-named property of PS_PUBLIC_STRINGS or
                              PS_MAPI in the top message's named-property
                              map: tag id 0x8000, 0x8001, ... in the order
                              of these lines
  recipient [to|cc|bcc] NAME <EMAIL>
                              a recipient storage
  properties none             write no property stream
  properties TEXT             write these bytes as the property stream
  attachment                  an attachment storage: the commands up to its
                              'end' describe its properties and streams
  message                     in an attachment: its embedded message, up to
                              its 'end' (with recipients and attachments)
  end                         closes the last attachment or message opened
)";

// Holds a view into the description without its line ending, and the position counted from 1 that
// error messages quote.
struct Line {
  std::size_t number;
  std::string_view text;
};

// Takes digits alone: no sign, space or trailing text, since from_chars must stop exactly at the
// end. A value past 64 bits fails too.
bool ParseNumber(std::string_view text, uint64_t *value, bool hexOnly) {
  int base = hexOnly ? 16 : 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // from_chars does not accept a 0x prefix itself, so the prefix is cut off and only switches
    // the base.
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return code == std::errc() && end == text.data() + text.size();
}

bool ParseTag(std::string_view text, uint32_t *tag) {
  uint64_t value = 0;
  // The value is parsed in 64 bits so that one too large for a tag is refused here, not truncated
  // by the cast.
  if (!ParseNumber(text, &value, true) || value > UINT32_MAX) return false;
  *tag = static_cast<uint32_t>(value);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends to *out without clearing it, which lets Text join several lines in one string. On
// failure *out keeps what was decoded before the bad escape.
bool Unescape(std::string_view text, std::string *out, std::string *error) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (++i == text.size()) {
      *error = "a lone \\ at the end";
      return false;
    }
    switch (text[i]) {
      case 'r':
        out->push_back('\r');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 't':
        out->push_back('\t');
        break;
      case '0':
        // Takes no further digits: \012 gives a zero byte followed by the characters 1 and 2.
        out->push_back('\0');
        break;
      case '\\':
        out->push_back('\\');
        break;
      case 'x': {
        // The index is on the x here, so both digits are bounds-checked before they are read. For
        // \x4F, hi is 4 and lo is 15, giving 4 * 16 + 15 = 79, the letter O.
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *error = "\\x needs two hexadecimal digits";
          return false;
        }
        out->push_back(static_cast<char>(hi * 16 + lo));
        // Stops on the second digit; the loop's own increment then steps past it.
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + text[i];
        return false;
    }
  }
  return true;
}

// Splits off the first space-separated word of *rest.
std::string_view Word(std::string_view *rest) {
  const std::size_t space = rest->find(' ');
  std::string_view word = rest->substr(0, space);
  *rest = space == std::string_view::npos ? std::string_view() : rest->substr(space + 1);
  return word;
}

class Parser {
 public:
  // The stored lines are views, so the text must outlive the parser. A newline at the very end of
  // the text starts no extra line, while blank lines are kept and counted.
  Parser(std::string_view text, MessageBuilder *builder) : builder_(builder) {
    std::size_t number = 1;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back({number++, line});
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  }

  // An error carries the number of the command's line, even when the fault lies in a later line
  // that Text consumed for it.
  bool Run(std::string *error) {
    while (next_ < lines_.size()) {
      const Line &line = lines_[next_++];
      if (!Command(line)) {
        *error = "line " + std::to_string(line.number) + ": " + error_;
        return false;
      }
    }
    if (!open_.empty()) {
      *error = "an attachment or message has no 'end'";
      return false;
    }
    // A list at the end of the description has no following command to close it, so it is handed
    // over here.
    return Flush();
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // TEXT, or <<WORD and the lines up to WORD.
  bool Text(std::string_view rest, std::string *out) {
    // The word is the whole remainder after <<, spaces included. A bare << is too short for this
    // form and stands for itself.
    if (rest.size() > 2 && rest.substr(0, 2) == "<<") {
      const std::string_view word = rest.substr(2);
      bool first = true;
      while (next_ < lines_.size()) {
        // Advancing the shared cursor keeps Run from executing these lines as commands; blank
        // lines and lines starting with # are therefore text here.
        const Line &line = lines_[next_++];
        // Compared before unescaping, so the end line must match the word as written.
        if (line.text == word) return true;
        // Tested with a flag rather than by whether *out is empty, so a blank first line still
        // counts: a blank line and then b give CR LF b.
        if (!first) out->append("\r\n");
        first = false;
        if (!Unescape(line.text, out, &error_)) return false;
      }
      return Fail("no line " + std::string(word) + " ends the text");
    }
    return Unescape(rest, out, &error_);
  }

  bool Flush() {
    // The flag, not the number of values, marks an open list, so a list without values is still
    // added.
    if (listOpen_) builder_->AddMultiString(listTag_, listValues_);
    listOpen_ = false;
    listValues_.clear();
    return true;
  }

  bool Command(const Line &line) {
    std::string_view rest = line.text;
    if (rest.empty() || rest[0] == '#') return true;
    const std::string_view command = Word(&rest);
    if (command == "value") {
      if (!listOpen_) return Fail("value outside a list");
      std::string text;
      if (!Text(rest, &text)) return false;
      listValues_.push_back(std::move(text));
      return true;
    }
    // Must run before any other command acts: the list then keeps its place among the entries and
    // reaches the builder it was opened on, before attachment, message or end switches builder_.
    // Blank and comment lines return earlier and leave the list open.
    Flush();
    uint32_t tag = 0;
    std::string text;
    if (command == "attachment" || command == "message") {
      const bool message = command == "message";
      // The innermost open object must be an attachment, so a message directly inside a message is
      // refused.
      if (message && (open_.empty() || open_.back().message)) {
        return Fail("a message belongs in an attachment");
      }
      // Each builder has its own heap allocation, so builder_ and the parent pointers stay valid
      // when the vector grows.
      open_.push_back({std::make_unique<MessageBuilder>(), builder_, message});
      builder_ = open_.back().builder.get();
    } else if (command == "end") {
      if (open_.empty()) return Fail("end without an attachment or message");
      // Moved out before the pop, which would otherwise destroy the builder that the parent is
      // about to receive.
      Open closed = std::move(open_.back());
      open_.pop_back();
      builder_ = closed.parent;
      if (closed.message) {
        builder_->SetEmbeddedMessage(*closed.builder);
      } else {
        builder_->AddAttachment(*closed.builder);
      }
    } else if (command == "class") {
      if (!Text(rest, &text)) return false;
      builder_->SetClass(text);
    } else if (command == "string" || command == "unicode") {
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      if (!Text(rest, &text)) return false;
      if (command == "string") {
        builder_->AddString(tag, text);
      } else {
        builder_->AddUnicodeString(tag, text);
      }
    } else if (command == "int") {
      uint64_t value = 0;
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      // No minus sign is accepted, so -1 has to be written as 0xFFFFFFFF.
      if (!ParseNumber(rest, &value, false) || value > UINT32_MAX) return Fail("bad number");
      builder_->AddInt32(tag, static_cast<uint32_t>(value));
    } else if (command == "filetime" || command == "bool") {
      uint64_t value = 0;
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      if (!ParseNumber(rest, &value, false)) return Fail("bad number");
      if (command == "bool" && value > 1) return Fail("a boolean is 0 or 1");
      if (command == "bool") {
        builder_->AddBoolean(tag, value != 0);
      } else {
        builder_->AddFileTime(tag, value);
      }
    } else if (command == "double") {
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      // strtod needs a terminating zero, which a view into the description does not have.
      const std::string number(rest);
      char *end = nullptr;
      const double value = std::strtod(number.c_str(), &end);
      // For an empty string, end equals the end of the text as well, so emptiness needs its own
      // test.
      if (number.empty() || end != number.c_str() + number.size()) return Fail("bad number");
      builder_->AddDouble(tag, value);
    } else if (command == "binary") {
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      if (!Text(rest, &text)) return false;
      builder_->AddBinary(tag, text);
    } else if (command == "list") {
      if (!ParseTag(rest, &listTag_)) return Fail("bad tag");
      listOpen_ = true;
    } else if (command == "entry") {
      uint64_t flags = 0;
      uint64_t value = 0;
      if (!ParseTag(Word(&rest), &tag)) return Fail("bad tag");
      if (!ParseNumber(Word(&rest), &flags, false) || flags > UINT32_MAX) return Fail("bad flags");
      if (!ParseNumber(rest, &value, false)) return Fail("bad number");
      builder_->AddEntry(tag, static_cast<uint32_t>(flags), value);
    } else if (command == "stream") {
      const std::string_view name = Word(&rest);
      if (name.empty()) return Fail("stream needs a name");
      if (!Text(rest, &text)) return false;
      builder_->AddStream(name, text);
    } else if (command == "named") {
      const std::string_view set = Word(&rest);
      if (!open_.empty()) return Fail("named properties belong to the top message");
      if (set != "public" && set != "mapi") return Fail("named takes public or mapi");
      if (rest.empty()) return Fail("named needs a name");
      names_.AddString(set == "public" ? NameIdMap::kPsPublicStrings : NameIdMap::kPsMapi, rest);
      // The map gathers names across commands and is set again after each one, so the builder has
      // the names given so far.
      builder_->SetNameIdMap(names_);
    } else if (command == "recipient") {
      Recipient recipient;
      // The first word is split off a copy, so a name that does not start with to, cc or bcc stays
      // whole and the type keeps its default of 1.
      std::string_view words = rest;
      const std::string_view kind = Word(&words);
      if (kind == "to" || kind == "cc" || kind == "bcc") {
        recipient.type = kind == "to" ? 1 : kind == "cc" ? 2 : 3;
        rest = words;
      }
      // Searching from the right lets the name itself contain " <". For "Ann <a>", size 7, open is
      // 3: the name is the first 3 characters, and the email starts at 5 with length 7 - 3 - 3 =
      // 1.
      const std::size_t open = rest.rfind(" <");
      if (open == std::string_view::npos || rest.back() != '>')
        return Fail("expected NAME <EMAIL>");
      recipient.displayName = std::string(rest.substr(0, open));
      recipient.email = std::string(rest.substr(open + 2, rest.size() - open - 3));
      builder_->AddRecipient(recipient);
    } else if (command == "properties") {
      // Compared before unescaping, so a stream of exactly these four bytes can still be written
      // as \x6Eone.
      if (rest == "none") {
        builder_->OmitPropertyStream();
      } else {
        if (!Text(rest, &text)) return false;
        builder_->SetPropertyStream(text);
      }
    } else {
      return Fail("unknown command '" + std::string(command) + "'");
    }
    return true;
  }

  // An attachment or embedded message being described, and the builder it
  // joins at its end.
  struct Open {
    std::unique_ptr<MessageBuilder> builder;
    // Not owned: either the caller's builder or the one held by the entry below on the stack.
    MessageBuilder *parent;
    bool message;
  };

  // The builder that commands currently apply to: the caller's when open_ is empty, otherwise the
  // one in its last entry.
  MessageBuilder *builder_;
  std::vector<Open> open_;
  std::vector<Line> lines_;
  std::size_t next_ = 0;
  std::string error_;
  bool listOpen_ = false;
  uint32_t listTag_ = 0;
  std::vector<std::string> listValues_;
  NameIdMap names_;
};

}  // namespace

// Commands take effect as they are read, so after a failure *builder keeps the changes of the
// lines before it. *error is written only on failure.
bool ParseDescription(std::string_view text, MessageBuilder *builder, std::string *error) {
  return Parser(text, builder).Run(error);
}

std::string_view DescriptionHelp() { return kHelp; }

}  // namespace msgfixture
