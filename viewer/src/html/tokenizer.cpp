/*
 * Turns the bytes of an HTML text into a stream of tokens: text, start and end tags, comments,
 * doctypes and an end mark. NormalizeInput makes raw bytes into valid UTF-8 with LF line ends, the
 * form the tokenizer's test for white space counts on. Tokenizer::Next hands out what is pending,
 * or has Run drive a state machine over the input from pos_ until a tag is complete, enough text
 * has gathered or the input ends. Text gathered before a tag goes out ahead of it. Tokens view the
 * tokenizer's storage or the input, so treat one as good only until the next call. Names, values
 * and the attribute count are capped.
 */
#include "html/tokenizer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "byte_scan.h"
#include "html/entities.h"
#include "html/utf8.h"

namespace msgview::html {

namespace {

// U+FFFD in UTF-8. It is three bytes long, so replacing a single bad byte makes the text longer,
// which the length checks on names and values have to allow for.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// CR is not in the set, since NormalizeInput leaves none in its output.
constexpr bool IsSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The caller must have checked c with IsDigit or IsHexDigit. 'F' is lowered to 'f' and gives 5 +
// 10 = 15.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  return ToLower(c) - 'a' + 10;
}

// What ends a tag's name, and an attribute's but '='.
constexpr bool EndsTagName(char c) { return IsSpace(c) || c == '/' || c == '>'; }
// The same as tables, for the loops over a name's bytes.
constexpr std::array<bool, 256> NameEnds(bool equals) {
  std::array<bool, 256> table{};
  // The counter is an int because an eight-bit one could not reach 256 and end the loop. The table
  // is indexed by c and not by b, which is negative for the upper half where char is signed.
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    table[static_cast<std::size_t>(c)] = EndsTagName(b) || (equals && b == '=');
  }
  return table;
}
constexpr std::array<bool, 256> kEndsTagName = NameEnds(false);
// ToLower as a table. Bytes from 0x80 up map to themselves, so UTF-8 sequences in a name come
// through unchanged.
constexpr std::array<char, 256> LowerBytes() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    table[static_cast<std::size_t>(c)] =
        b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
  }
  return table;
}
constexpr std::array<char, 256> kLowerBytes = LowerBytes();
constexpr std::array<bool, 256> kEndsAttributeName = NameEnds(true);

// `word` must be given in lower case, since only the bytes of `text` are lowered before they are
// compared.
bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ToLower(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

// Returns how many leading bytes NormalizeInput can copy unchanged: valid, complete UTF-8 without
// a CR. The result falls on a sequence boundary, at the first CR or at the lead byte of the first
// bad sequence.
std::size_t NormalPrefix(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    i = FindHighOrAnyOf<'\r'>(bytes.data(), i, n);  // past the ASCII but CR
    if (i >= n) break;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if (b == '\r') return i;
      ++i;
      continue;
    }
    // The lead byte gives the number of bytes to follow and the range of the second. The narrowed
    // ranges keep out overlong forms (after E0 and F0), surrogates (after ED) and values above
    // U+10FFFF (after F4). So ED A0 80, which would be U+D800, fails because A0 is above 9F.
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      return i;
    }
    // The sequence's last byte would be at i + needed, so equality already means that it is
    // missing. For E2 82 at the very end, i + 2 == n, and the stump is left to NormalizeInput.
    if (i + needed >= n) return i;  // cut off by the end
    for (std::size_t k = 1; k <= needed; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if (c < lower || c > upper) return i;
      // Only the second byte has a special range; those after it take the full 80 to BF.
      lower = 0x80;
      upper = 0xBF;
    }
    i += needed + 1;
  }
  return n;
}

// Turns CR LF and a lone CR into LF and each invalid part into U+FFFD: "a\r\nb\rc" becomes
// "a\nb\nc". Empty input gives an empty string.
std::string NormalizeInput(std::string_view bytes) {
  std::string out;
  // Enough unless something is replaced by the longer U+FFFD, in which case the string may have to
  // grow.
  out.reserve(bytes.size());
  std::size_t i = NormalPrefix(bytes);
  out.append(bytes.substr(0, i));
  const std::size_t n = bytes.size();
  while (i < n) {
    // What is normal goes over whole (an HTML body written with CR LF line
    // ends is normal but for its CRs), the rest a byte or a sequence at a
    // time below.
    const std::size_t normal = NormalPrefix(bytes.substr(i));
    out.append(bytes.substr(i, normal));
    i += normal;
    if (i >= n) break;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if (b == '\r') {
        out.push_back('\n');
        ++i;
        // The LF of a CR LF pair is skipped, as the one pushed for the CR stands for both.
        if (i < n && bytes[i] == '\n') ++i;
        continue;
      }
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // The standard's UTF-8 decoder: the bounds of the second byte depend
    // on the first; each maximal invalid subpart is one U+FFFD.
    std::size_t needed = 0;
    // These bounds must stay the same as NormalPrefix's. That function decides where this slower
    // path starts, and the two have to agree on what is valid.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      out.append(kReplacementUtf8);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t seen = 0;
    while (seen < needed && j < n) {
      const auto c = static_cast<unsigned char>(bytes[j]);
      if (c < lower || c > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++j;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, j - i));
    } else {
      // One replacement covers the lead and the bytes that did fit. E2 82 41 gives U+FFFD and then
      // 'A'. In E0 80 the second byte is out of range at once, so it is read again as a lead and
      // gives a second U+FFFD.
      out.append(kReplacementUtf8);
    }
    // The byte that broke the sequence is not skipped: it may be a CR, plain ASCII or the lead of
    // a good sequence.
    i = j;
  }
  return out;
}

// Text tokens can view the input directly, so its bytes must outlive the tokenizer and the tokens
// taken from it.
Tokenizer::Tokenizer(std::string_view input, std::size_t value_limit, std::size_t src_limit)
    : input_(input), value_limit_(value_limit), src_limit_(src_limit) {}

// Run can leave both text and a finished tag behind. The text is returned first and tag_ready_
// stays set, so the following call drops the text, skips Run and returns the tag. For "a<b>" that
// is the text "a", then the start tag "b".
const Token &Tokenizer::Next() {
  if (text_out_) {  // the text handed out last is done with
    text_out_ = false;
    text_begin_ = 0;
    text_end_ = 0;
    text_buffered_ = false;
    text_buffer_.clear();
  }
  if (!tag_ready_ && !ended_) Run();
  if (TextSize() > 0) {
    token_.kind = TokenKind::kText;
    token_.text = text_buffered_ ? std::string_view(text_buffer_)
                                 : input_.substr(text_begin_, text_end_ - text_begin_);
    text_out_ = true;
    return token_;
  }
  if (tag_ready_) {
    // The tag itself, not a copy: the next call's reading starts the next
    // tag only after the caller is done with this one.
    tag_ready_ = false;
    tag_.kind = ready_kind_;
    if (ready_kind_ != TokenKind::kStartTag && ready_kind_ != TokenKind::kEndTag) {
      tag_.attributes = {};  // a comment or doctype has none
    }
    return tag_;
  }
  // Reached once the input has ended and nothing is pending. ended_ stays set, so further calls
  // return the end token again without running the machine.
  token_.kind = TokenKind::kEnd;
  token_.text = {};
  return token_;
}

// Resets the shared tag for a new one. It also runs for an end tag inside raw content that may
// turn out to be text, which is why the name to match is kept apart in last_start_tag_.
void Tokenizer::StartTag(TokenKind kind) {
  ready_kind_ = kind;
  tag_name_.clear();
  tag_.name_overlong = false;
  tag_.self_closing = false;
  // The attributes' strings are kept for the next tags' (a new string for
  // each value was a fifth of a body's allocations); a long value's room is
  // let go, so what is kept stays small.
  for (std::size_t i = 0; i < attribute_count_; ++i) {
    std::string &value = attributes_[i].value;
    if (value.capacity() > kKeptValueRoom) std::string().swap(value);
  }
  attribute_count_ = 0;
  tag_.attributes = {};
  tag_.attributes_dropped = 0;
  attribute_open_ = false;
  // Until FinishAttributeName accepts a name there is no slot to write to, and this flag makes the
  // value appenders do nothing.
  attribute_dropped_ = true;
}

// Adds one byte in lower case. At kNameLimit the name stops growing and is marked overlong, so a
// cut name can be told from a whole one.
void Tokenizer::AppendName(Name *name, bool *overlong, char c) {
  if (c == '\0') {
    // The three bytes go in together or not at all, so that a name does not end in part of a
    // sequence.
    if (name->size() + kReplacementUtf8.size() > kNameLimit) {
      *overlong = true;
    } else {
      std::copy(kReplacementUtf8.begin(), kReplacementUtf8.end(),
                name->Grow(kReplacementUtf8.size()));
    }
    return;
  }
  if (name->size() >= kNameLimit) {
    *overlong = true;
    return;
  }
  name->push_back(ToLower(c));
}

void Tokenizer::AppendNameRun(Name *name, bool *overlong, std::string_view run) {
  // As AppendName each: what passes kNameLimit is left out. The bytes that
  // fit are lowered in one pass that also looks for a U+0000, which is read
  // the slow way (its replacement is three bytes). One past the room needs
  // no look: the name is full then, and AppendName of any byte only marks it.
  const std::size_t at = name->size();
  const std::size_t room = at < kNameLimit ? kNameLimit - at : 0;
  const std::size_t take = std::min(run.size(), room);
  // The room is taken up front and filled below, so each way out must either fill it or truncate
  // it again.
  char *out = name->Grow(take);
  for (std::size_t i = 0; i < take; ++i) {
    const auto c = static_cast<unsigned char>(run[i]);
    if (c == 0) {
      // Gives back the room just taken, along with the bytes already written to it, before the
      // whole run is added again one byte at a time.
      name->Truncate(at);
      for (const char d : run) AppendName(name, overlong, d);
      return;
    }
    out[i] = kLowerBytes[c];
  }
  if (take < run.size()) *overlong = true;
}

void Tokenizer::StartAttribute() {
  attribute_name_.clear();
  attribute_name_overlong_ = false;
  attribute_open_ = true;
}

// Decides whether the name just read gets a slot. When it does not, attribute_dropped_ stays true
// and the value that follows is read but not stored. The name must be closed before its value is
// read, since that flag and value_room_ are set here.
void Tokenizer::FinishAttributeName() {
  if (!attribute_open_) return;
  attribute_open_ = false;
  attribute_dropped_ = true;
  if (attribute_name_overlong_) return;  // a name longer than any we keep
  const std::string_view name = attribute_name_.view();
  for (std::size_t i = 0; i < attribute_count_; ++i) {
    if (attributes_[i].name == name) return;  // the first of a name wins
  }
  // Only names past the limit are counted as dropped; duplicates and overlong names have returned
  // by now.
  if (attribute_count_ >= kAttributeLimit) {
    ++tag_.attributes_dropped;
    return;
  }
  attribute_dropped_ = false;
  // Slots from earlier tags are reused, so attributes_ may hold more entries than
  // attribute_count_, and those past the count are stale. A reused slot needs its value and flag
  // reset.
  if (attribute_count_ == attributes_.size()) attributes_.emplace_back();
  Attribute &attribute = attributes_[attribute_count_++];
  attribute.value.clear();
  attribute.overlong = false;
  // The slot most often held the same name at the tag before.
  if (attribute.name != name) attribute.name = name;
  // The name is already in lower case, so "SRC" gets the larger or smaller room of src_limit_ too.
  value_room_ = name == "src" ? src_limit_ : value_limit_;
}

void Tokenizer::AppendValue(char c) {
  if (c == '\0') {
    AppendValue(kReplacementUtf8);
    return;
  }
  AppendValue(std::string_view(&c, 1));
}

// Adds a piece whole or not at all. With room for 4 more bytes, a piece of 6 is left out and the
// value marked overlong, yet a later piece of 2 still goes in. An overlong value is therefore not
// necessarily a prefix of the source.
void Tokenizer::AppendValue(std::string_view bytes) {
  if (attribute_dropped_) return;
  // Safe from a count of zero because attribute_dropped_ is false only after a slot was taken.
  Attribute &attribute = attributes_[attribute_count_ - 1];
  if (attribute.value.size() + bytes.size() > value_room_) {
    attribute.overlong = true;
    return;
  }
  attribute.value.append(bytes);
}

// Takes the input from pos_ to end, so it must be called before pos_ moves. Unlike AppendValue of
// a whole piece it cuts the run: with room for 4, a run of 6 gives its first 4 bytes.
void Tokenizer::AppendValueRun(std::size_t end) {
  if (attribute_dropped_) return;
  // AppendValue of each byte takes them while the value is short of the
  // limit, and marks it if any is left over.
  Attribute &attribute = attributes_[attribute_count_ - 1];
  const std::size_t size = attribute.value.size();
  const std::size_t room = size < value_room_ ? value_room_ - size : 0;
  const std::size_t run = end - pos_;
  if (run > room) attribute.overlong = true;
  attribute.value.append(input_.substr(pos_, std::min(run, room)));
}

void Tokenizer::EmitTag() {
  FinishAttributeName();
  tag_.name = tag_name_.view();
  // The span is made only now because adding a slot can move the attributes to new storage.
  tag_.attributes = std::span<const Attribute>(attributes_.data(), attribute_count_);
  if (ready_kind_ == TokenKind::kStartTag) {
    // Remembered for AppropriateEndTag. An overlong name was cut, so it is cleared, and then no
    // end tag matches it.
    last_start_tag_ = tag_name_;
    if (tag_.name_overlong) last_start_tag_.clear();
  }
  tag_ready_ = true;
}

// A comment token carries no content; the kind alone tells the caller that there was one.
void Tokenizer::EmitComment() {
  ready_kind_ = TokenKind::kComment;
  tag_ready_ = true;
}

void Tokenizer::AppendText(char c) {
  if (c == '\0') {
    TextBuffer().append(kReplacementUtf8);
  } else {
    TextBuffer().push_back(c);
  }
}

void Tokenizer::AppendText(std::string_view bytes) { TextBuffer().append(bytes); }

// Keeps the text as a plain view of the input for as long as its pieces adjoin, which saves a
// copy. "a < b" comes as [0,2), [2,3) and [3,5) and ends as the one view [0,5). A gap, such as a
// U+0000 dropped from "a\0b", forces the move to the buffer.
void Tokenizer::AppendInputText(std::size_t begin, std::size_t end) {
  if (text_buffered_) {
    text_buffer_.append(input_.substr(begin, end - begin));
  } else if (text_begin_ == text_end_) {
    text_begin_ = begin;
    text_end_ = end;
  } else if (text_end_ == begin) {
    text_end_ = end;
  } else {
    TextBuffer().append(input_.substr(begin, end - begin));
  }
}

std::size_t Tokenizer::TextSize() const {
  return text_buffered_ ? text_buffer_.size() : text_end_ - text_begin_;
}

// Moves the text from a view to text_buffer_, copying what the view held so that nothing is lost.
// From then on the text stays buffered until Next clears it.
std::string &Tokenizer::TextBuffer() {
  if (!text_buffered_) {
    text_buffer_.assign(input_.substr(text_begin_, text_end_ - text_begin_));
    text_buffered_ = true;
  }
  return text_buffer_;
}

// To be called while pos_ is just past the '<' and the byte after it is still unread.
void Tokenizer::LessThanAsText() {
  // The '<' read just before is the input's own: the text's view goes on
  // over it.
  if (pos_ > 0 && input_[pos_ - 1] == '<') {
    AppendInputText(pos_ - 1, pos_);
  } else {
    AppendText('<');
  }
}

// Raw content is closed only by an end tag with the name of the last start tag. Inside "<title>",
// "</b>" is text and "</TITLE>" closes it, as names are compared in lower case. A cut name is
// refused, as it could match by its first part alone.
bool Tokenizer::AppropriateEndTag() const {
  return !tag_.name_overlong && !last_start_tag_.empty() &&
         tag_name_.view() == last_start_tag_.view();
}

// Called with pos_ just past the '&'. On success it moves pos_ past the reference and adds the
// decoded characters; on false pos_ is unchanged and the caller adds the '&' itself.
bool Tokenizer::ConsumeReference(bool in_attribute) {
  if (AtEnd()) return false;
  std::string decoded;
  const char c = input_[pos_];
  if (IsAlnum(c)) {
    std::size_t length = 0;
    const NamedReference *found = MatchNamedReference(input_.substr(pos_), &length);
    if (found == nullptr) return false;
    const bool semicolon = found->name[length - 1] == ';';
    // This exception holds for attributes only: in text, "&copy=1" is decoded. At the very end of
    // the input there is no byte after the name, and the reference is decoded.
    if (in_attribute && !semicolon && pos_ + length < input_.size()) {
      const char after = input_[pos_ + length];
      // "&copy=1" in a URL stays as it is.
      if (after == '=' || IsAlnum(after)) return false;
    }
    pos_ += length;
    AppendUtf8(&decoded, found->first);
    // Some names stand for two code points; zero means there is no second one.
    if (found->second != 0) AppendUtf8(&decoded, found->second);
  } else if (c == '#') {
    std::size_t p = pos_ + 1;
    bool hex = false;
    if (p < input_.size() && (input_[p] == 'x' || input_[p] == 'X')) {
      hex = true;
      ++p;
    }
    const std::size_t digits = p;
    // For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, which is 'A'. The cap on each step also
    // keeps a long row of digits from overflowing.
    uint64_t value = 0;
    while (p < input_.size() && (hex ? IsHexDigit(input_[p]) : IsDigit(input_[p]))) {
      // Beyond U+10FFFF the value stays there: it is U+FFFD either way.
      value = std::min<uint64_t>(value * (hex ? 16 : 10) + DigitValue(input_[p]), 0x110000);
      ++p;
    }
    if (p == digits) return false;  // "&#" and "&#x" stand for themselves
    // The ';' is optional after a number and is swallowed when present.
    if (p < input_.size() && input_[p] == ';') ++p;
    pos_ = p;
    AppendUtf8(&decoded, NumericReference(value));
  } else {
    return false;
  }
  if (in_attribute) {
    AppendValue(decoded);
  } else {
    AppendText(decoded);
  }
  return true;
}

// The states. `pos_` is the next input byte; "reconsume" is a change of
// state without advancing. Every byte of a multi-byte UTF-8 sequence is
// "anything else" in every state, so the machine reads bytes.
void Tokenizer::Run() {
  // Run stops right after a tag and never goes from kData into kRcdata, kRawtext, kScriptData or
  // kPlaintext by itself. The state for an element's raw content therefore has to be set between
  // calls, before its first byte is read. state_ and pos_ carry over, so a stop for kTextChunk can
  // come in the middle of content.
  while (!tag_ready_ && TextSize() < kTextChunk) {
    if (AtEnd()) {
      // Pays out what a state has consumed but not yet added to the text. States that add their
      // bytes as they read them, such as the double escaped ones, have nothing left to add.
      switch (state_) {
        case State::kTagOpen:
          AppendText('<');
          break;
        case State::kEndTagOpen:
          AppendText("</");
          break;
        case State::kRcdataLessThan:
        case State::kRawtextLessThan:
        case State::kScriptDataLessThan:
        case State::kScriptDataEscapedLessThan:
          AppendText('<');
          break;
        case State::kRcdataEndTagOpen:
        case State::kRawtextEndTagOpen:
        case State::kScriptDataEndTagOpen:
        case State::kScriptDataEscapedEndTagOpen:
          AppendText("</");
          break;
        case State::kRcdataEndTagName:
        case State::kRawtextEndTagName:
        case State::kScriptDataEndTagName:
        case State::kScriptDataEscapedEndTagName:
          AppendText("</");
          AppendText(temporary_);
          break;
        case State::kBogusComment:
        case State::kCommentStart:
        case State::kCommentStartDash:
        case State::kComment:
        case State::kCommentEndDash:
        case State::kCommentEnd:
        case State::kCommentEndBang:
          EmitComment();
          break;
        case State::kDoctype:
          ready_kind_ = TokenKind::kDoctype;
          tag_ready_ = true;
          break;
        default:
          break;  // a tag cut off by the end is no tag
      }
      state_ = State::kData;
      // Set even when text or a comment is still pending; Next hands those out before the end
      // token.
      ended_ = true;
      return;
    }
    const char c = input_[pos_];
    switch (state_) {
      case State::kData: {
        // Plain bytes go over as one run of at most kTextChunk. If the search stops at pos_
        // itself, c is one of the three bytes looked for and is handled alone below.
        const std::size_t end = FindAnyOf<'&', '<', '\0'>(input_.data(), pos_, input_.size());
        if (end > pos_) {
          AppendInputText(pos_, pos_ + std::min(end - pos_, kTextChunk));
          pos_ += std::min(end - pos_, kTextChunk);
          break;
        }
        ++pos_;
        if (c == '&') {
          // ConsumeReference has left pos_ just past the '&', so the bytes after it are read as
          // ordinary text.
          if (!ConsumeReference(false)) AppendText('&');
        } else if (c == '<') {
          state_ = State::kTagOpen;
        }
        // U+0000 in the data state is dropped, as the tree builder drops it.
        break;
      }
      case State::kRcdata: {
        const std::size_t end = FindAnyOf<'&', '<', '\0'>(input_.data(), pos_, input_.size());
        if (end > pos_) {
          AppendInputText(pos_, pos_ + std::min(end - pos_, kTextChunk));
          pos_ += std::min(end - pos_, kTextChunk);
          break;
        }
        ++pos_;
        if (c == '&') {
          if (!ConsumeReference(false)) AppendText('&');
        } else if (c == '<') {
          state_ = State::kRcdataLessThan;
        } else {
          // Becomes U+FFFD, unlike in the data state, where it is dropped.
          AppendText('\0');
        }
        break;
      }
      case State::kRawtext:
      case State::kScriptData:
      case State::kPlaintext: {
        // No '&' is looked for, so references stay as written here. Plaintext does not stop at '<'
        // either, which leaves it no way out but the end of the input.
        const std::size_t end = state_ == State::kPlaintext
                                    ? FindAnyOf<'\0'>(input_.data(), pos_, input_.size())
                                    : FindAnyOf<'<', '\0'>(input_.data(), pos_, input_.size());
        if (end > pos_) {
          AppendInputText(pos_, pos_ + std::min(end - pos_, kTextChunk));
          pos_ += std::min(end - pos_, kTextChunk);
          break;
        }
        ++pos_;
        if (c == '<') {
          state_ = state_ == State::kRawtext ? State::kRawtextLessThan : State::kScriptDataLessThan;
        } else {
          AppendText('\0');
        }
        break;
      }
      case State::kTagOpen:
        if (c == '!') {
          ++pos_;
          state_ = State::kMarkupDeclarationOpen;
        } else if (c == '/') {
          ++pos_;
          state_ = State::kEndTagOpen;
        } else if (IsAlpha(c)) {
          // The letter is not consumed, because kTagName reads the name from its first byte.
          StartTag(TokenKind::kStartTag);
          state_ = State::kTagName;
        } else if (c == '?') {
          state_ = State::kBogusComment;
        } else {
          LessThanAsText();
          state_ = State::kData;
        }
        break;
      case State::kEndTagOpen:
        if (IsAlpha(c)) {
          StartTag(TokenKind::kEndTag);
          state_ = State::kTagName;
        } else if (c == '>') {
          // "</>" disappears: it gives neither text nor a token.
          ++pos_;
          state_ = State::kData;
        } else {
          state_ = State::kBogusComment;
        }
        break;
      case State::kTagName: {
        // The name's characters at once, not a turn of this loop each.
        std::size_t end = pos_;
        while (end < input_.size() && !kEndsTagName[static_cast<unsigned char>(input_[end])]) ++end;
        AppendNameRun(&tag_name_, &tag_.name_overlong, input_.substr(pos_, end - pos_));
        pos_ = end;
        // The name ran to the end of the input. The next turn of the loop sees that in kTagName
        // and drops the tag.
        if (AtEnd()) break;
        const char e = input_[pos_];
        ++pos_;
        if (IsSpace(e)) {
          state_ = State::kBeforeAttributeName;
        } else if (e == '/') {
          state_ = State::kSelfClosingStartTag;
        } else {
          state_ = State::kData;
          EmitTag();
        }
        break;
      }
      case State::kRcdataLessThan:
      case State::kRawtextLessThan:
        if (c == '/') {
          ++pos_;
          temporary_.clear();
          state_ = state_ == State::kRcdataLessThan ? State::kRcdataEndTagOpen
                                                    : State::kRawtextEndTagOpen;
        } else {
          // c is not consumed. It may be another '<' or a '&', which the content state has to see
          // for itself.
          LessThanAsText();
          state_ = state_ == State::kRcdataLessThan ? State::kRcdata : State::kRawtext;
        }
        break;
      case State::kScriptDataLessThan:
        if (c == '/') {
          ++pos_;
          temporary_.clear();
          state_ = State::kScriptDataEndTagOpen;
        } else if (c == '!') {
          ++pos_;
          // The "<!" is script text whatever follows; the state only tracks whether "--" comes
          // next.
          AppendText("<!");
          state_ = State::kScriptDataEscapeStart;
        } else {
          AppendText('<');
          state_ = State::kScriptData;
        }
        break;
      case State::kRcdataEndTagOpen:
      case State::kRawtextEndTagOpen:
      case State::kScriptDataEndTagOpen:
      case State::kScriptDataEscapedEndTagOpen: {
        // Pairs the state that reads the name with the content state to fall back to. The order
        // must match the indexes chosen below.
        static constexpr std::pair<State, State> kNext[] = {
            {State::kRcdataEndTagName, State::kRcdata},
            {State::kRawtextEndTagName, State::kRawtext},
            {State::kScriptDataEndTagName, State::kScriptData},
            {State::kScriptDataEscapedEndTagName, State::kScriptDataEscaped}};
        const auto &[name_state, content] = kNext[state_ == State::kRcdataEndTagOpen       ? 0
                                                  : state_ == State::kRawtextEndTagOpen    ? 1
                                                  : state_ == State::kScriptDataEndTagOpen ? 2
                                                                                           : 3];
        if (IsAlpha(c)) {
          StartTag(TokenKind::kEndTag);
          state_ = name_state;
        } else {
          // Without a letter this cannot be an end tag, so the held back "</" becomes text and c
          // is read again as content.
          AppendText("</");
          state_ = content;
        }
        break;
      }
      case State::kRcdataEndTagName:
      case State::kRawtextEndTagName:
      case State::kScriptDataEndTagName:
      case State::kScriptDataEscapedEndTagName: {
        const State content = state_ == State::kRcdataEndTagName       ? State::kRcdata
                              : state_ == State::kRawtextEndTagName    ? State::kRawtext
                              : state_ == State::kScriptDataEndTagName ? State::kScriptData
                                                                       : State::kScriptDataEscaped;
        // A delimiter after a name that does not match falls through to the last branch and turns
        // the whole attempt into text. For "</b>" in a title that adds "</b", and the '>' is then
        // read as content.
        if ((IsSpace(c) || c == '/' || c == '>') && AppropriateEndTag()) {
          ++pos_;
          if (c == '>') {
            state_ = State::kData;
            EmitTag();
          } else {
            state_ = c == '/' ? State::kSelfClosingStartTag : State::kBeforeAttributeName;
          }
        } else if (IsAlpha(c)) {
          ++pos_;
          AppendName(&tag_name_, &tag_.name_overlong, c);
          // tag_name_ is lowered and capped, so the source's spelling is kept here in case the
          // attempt has to go back into the text.
          temporary_.push_back(c);
        } else {
          AppendText("</");
          AppendText(temporary_);
          state_ = content;
        }
        break;
      }
      // Two dashes must follow "<!" directly to enter the escaped states; anything else returns to
      // plain script data with c unread. The second dash leads to the dash-dash state, so in
      // "<!-->" the '>' already ends the escape.
      case State::kScriptDataEscapeStart:
      case State::kScriptDataEscapeStartDash:
        if (c == '-') {
          ++pos_;
          AppendText('-');
          state_ = state_ == State::kScriptDataEscapeStart ? State::kScriptDataEscapeStartDash
                                                           : State::kScriptDataEscapedDashDash;
        } else {
          state_ = State::kScriptData;
        }
        break;
      // Inside "<!--" of a script. Further dashes stay in the dash-dash state, so "--->" ends the
      // escape as "-->" does. An end tag for the script still closes it here.
      case State::kScriptDataEscaped:
      case State::kScriptDataEscapedDash:
      case State::kScriptDataEscapedDashDash:
        ++pos_;
        if (c == '-') {
          AppendText('-');
          state_ = state_ == State::kScriptDataEscaped ? State::kScriptDataEscapedDash
                                                       : State::kScriptDataEscapedDashDash;
        } else if (c == '<') {
          state_ = State::kScriptDataEscapedLessThan;
        } else if (c == '>' && state_ == State::kScriptDataEscapedDashDash) {
          AppendText('>');
          state_ = State::kScriptData;
        } else {
          AppendText(c);
          state_ = State::kScriptDataEscaped;
        }
        break;
      case State::kScriptDataEscapedLessThan:
        if (c == '/') {
          ++pos_;
          temporary_.clear();
          state_ = State::kScriptDataEscapedEndTagOpen;
        } else if (IsAlpha(c)) {
          temporary_.clear();
          AppendText('<');
          state_ = State::kScriptDataDoubleEscapeStart;
        } else {
          AppendText('<');
          state_ = State::kScriptDataEscaped;
        }
        break;
      // Reads a name after '<' or "</" inside an escaped script. All of it goes to the text as
      // well, since no tag comes of it.
      case State::kScriptDataDoubleEscapeStart:
      case State::kScriptDataDoubleEscapeEnd: {
        const bool start = state_ == State::kScriptDataDoubleEscapeStart;
        if (IsSpace(c) || c == '/' || c == '>') {
          ++pos_;
          AppendText(c);
          const bool script = temporary_ == "script";
          // "<script" enters the double escaped state and "</script" leaves it; another name
          // changes nothing. In "<!--<script>x</script>--></script>" the first end tag only goes
          // back to the escaped state, and the last one closes the element.
          state_ = (script == start) ? State::kScriptDataDoubleEscaped : State::kScriptDataEscaped;
        } else if (IsAlpha(c)) {
          ++pos_;
          // The cap limits only the copy that is compared with "script"; the text gets every
          // letter.
          if (temporary_.size() < kNameLimit) temporary_.push_back(ToLower(c));
          AppendText(c);
        } else {
          state_ = start ? State::kScriptDataEscaped : State::kScriptDataDoubleEscaped;
        }
        break;
      }
      // Here "</script>" does not end the element. It returns to the escaped state, while "-->"
      // goes straight back to plain script data.
      case State::kScriptDataDoubleEscaped:
      case State::kScriptDataDoubleEscapedDash:
      case State::kScriptDataDoubleEscapedDashDash:
        ++pos_;
        if (c == '-') {
          AppendText('-');
          state_ = state_ == State::kScriptDataDoubleEscaped
                       ? State::kScriptDataDoubleEscapedDash
                       : State::kScriptDataDoubleEscapedDashDash;
        } else if (c == '<') {
          AppendText('<');
          state_ = State::kScriptDataDoubleEscapedLessThan;
        } else if (c == '>' && state_ == State::kScriptDataDoubleEscapedDashDash) {
          AppendText('>');
          state_ = State::kScriptData;
        } else {
          AppendText(c);
          state_ = State::kScriptDataDoubleEscaped;
        }
        break;
      case State::kScriptDataDoubleEscapedLessThan:
        if (c == '/') {
          ++pos_;
          temporary_.clear();
          AppendText('/');
          state_ = State::kScriptDataDoubleEscapeEnd;
        } else {
          // The '<' was already added to the text when it was read, so only the state changes.
          state_ = State::kScriptDataDoubleEscaped;
        }
        break;
      case State::kBeforeAttributeName:
        if (IsSpace(c)) {
          ++pos_;
        } else if (c == '/' || c == '>') {
          // Not consumed: kAfterAttributeName treats both bytes as they would be after a name.
          state_ = State::kAfterAttributeName;
        } else {
          StartAttribute();
          // A '=' where a name should start is the name's first character, so "<a =b>" has an
          // attribute named "=b". It must be added here, as the next state would stop at it and
          // read an empty name.
          if (c == '=') {
            ++pos_;
            AppendName(&attribute_name_, &attribute_name_overlong_, c);
          }
          state_ = State::kAttributeName;
        }
        break;
      case State::kAttributeName: {
        // As the tag's name: its characters at once.
        std::size_t end = pos_;
        while (end < input_.size() &&
               !kEndsAttributeName[static_cast<unsigned char>(input_[end])]) {
          ++end;
        }
        AppendNameRun(&attribute_name_, &attribute_name_overlong_, input_.substr(pos_, end - pos_));
        pos_ = end;
        if (AtEnd()) break;
        if (input_[pos_] == '=') {
          ++pos_;
          FinishAttributeName();
          state_ = State::kBeforeAttributeValue;
        } else {
          // The byte that ended the name is left for the next state, which skips spaces. That way
          // "a = b" still finds its '=' and gives the value to the attribute just finished.
          FinishAttributeName();
          state_ = State::kAfterAttributeName;
        }
        break;
      }
      case State::kAfterAttributeName:
        if (IsSpace(c)) {
          ++pos_;
        } else if (c == '/') {
          ++pos_;
          state_ = State::kSelfClosingStartTag;
        } else if (c == '=') {
          ++pos_;
          state_ = State::kBeforeAttributeValue;
        } else if (c == '>') {
          ++pos_;
          state_ = State::kData;
          EmitTag();
        } else {
          StartAttribute();
          state_ = State::kAttributeName;
        }
        break;
      case State::kBeforeAttributeValue:
        if (IsSpace(c)) {
          ++pos_;
        } else if (c == '"') {
          ++pos_;
          state_ = State::kAttributeValueDoubleQuoted;
        } else if (c == '\'') {
          ++pos_;
          state_ = State::kAttributeValueSingleQuoted;
        } else if (c == '>') {
          // "<a b=>" ends the tag and leaves b with an empty value.
          ++pos_;
          state_ = State::kData;
          EmitTag();
        } else {
          state_ = State::kAttributeValueUnquoted;
        }
        break;
      case State::kAttributeValueDoubleQuoted:
      case State::kAttributeValueSingleQuoted: {
        const char quote = state_ == State::kAttributeValueDoubleQuoted ? '"' : '\'';
        const std::size_t end =
            quote == '"' ? FindAnyOf<'"', '&', '\0'>(input_.data(), pos_, input_.size())
                         : FindAnyOf<'\'', '&', '\0'>(input_.data(), pos_, input_.size());
        if (end > pos_) {
          // '<', '>' and spaces are part of a quoted value. The run goes in as one piece, so it is
          // subject to AppendValue's rule of whole or not at all.
          AppendValue(input_.substr(pos_, end - pos_));
          pos_ = end;
          break;
        }
        ++pos_;
        if (c == quote) {
          state_ = State::kAfterAttributeValueQuoted;
        } else if (c == '&') {
          if (!ConsumeReference(true)) AppendValue('&');
        } else {
          AppendValue('\0');
        }
        break;
      }
      case State::kAttributeValueUnquoted: {
        // The bytes that stand for themselves, a run at a time.
        std::size_t end = pos_;
        // '/' does not end an unquoted value: "<a href=x/>" gives the value "x/" and a tag that is
        // not self-closing.
        while (end < input_.size() && !IsSpace(input_[end]) && input_[end] != '&' &&
               input_[end] != '>' && input_[end] != '\0') {
          ++end;
        }
        if (end > pos_) {
          AppendValueRun(end);
          pos_ = end;
          break;
        }
        ++pos_;
        if (IsSpace(c)) {
          state_ = State::kBeforeAttributeName;
        } else if (c == '&') {
          if (!ConsumeReference(true)) AppendValue('&');
        } else if (c == '>') {
          state_ = State::kData;
          EmitTag();
        } else {
          AppendValue(c);  // U+0000
        }
        break;
      }
      case State::kAfterAttributeValueQuoted:
        if (IsSpace(c)) {
          ++pos_;
          state_ = State::kBeforeAttributeName;
        } else if (c == '/') {
          ++pos_;
          state_ = State::kSelfClosingStartTag;
        } else if (c == '>') {
          ++pos_;
          state_ = State::kData;
          EmitTag();
        } else {
          // A missing space is forgiven: in a=\"1\"b=\"2\" the b is read again as the start of a
          // new attribute.
          state_ = State::kBeforeAttributeName;
        }
        break;
      case State::kSelfClosingStartTag:
        if (c == '>') {
          ++pos_;
          tag_.self_closing = true;
          state_ = State::kData;
          EmitTag();
        } else {
          // A '/' that is not followed by '>' is ignored, so "<br/x>" has an attribute x and is
          // not self-closing.
          state_ = State::kBeforeAttributeName;
        }
        break;
      case State::kBogusComment: {
        const std::size_t close = input_.find('>', pos_);
        if (close == std::string_view::npos) {
          // Moving to the end lets the next turn emit the comment from the end-of-input cases.
          pos_ = input_.size();
          break;
        }
        pos_ = close + 1;
        state_ = State::kData;
        EmitComment();
        break;
      }
      case State::kMarkupDeclarationOpen: {
        const std::string_view rest = input_.substr(pos_);
        if (rest.starts_with("--")) {
          pos_ += 2;
          state_ = State::kCommentStart;
        } else if (StartsWithNoCase(rest, "doctype")) {
          pos_ += 7;
          state_ = State::kDoctype;
        } else if (rest.starts_with("[CDATA[")) {
          pos_ += 7;
          // CDATA exists only in foreign content. Elsewhere "<![CDATA[x]]>" is a comment that ends
          // at its first '>'.
          state_ = foreign_ ? State::kCdataSection : State::kBogusComment;
        } else {
          state_ = State::kBogusComment;
        }
        break;
      }
      // Reached right after "<!--". Two more dashes go to kCommentEnd, so "<!---->" is an empty
      // comment; another byte is left unread for kComment.
      case State::kCommentStart:
      case State::kCommentStartDash:
        if (c == '-') {
          ++pos_;
          state_ = state_ == State::kCommentStart ? State::kCommentStartDash : State::kCommentEnd;
        } else if (c == '>') {
          ++pos_;  // "<!-->" and "<!--->" are whole comments
          state_ = State::kData;
          EmitComment();
        } else {
          state_ = State::kComment;
        }
        break;
      case State::kComment: {
        // Where the standard's comment states end a comment read from here
        // on: the first '>' after "--" or "--!" of the text from here. Two
        // '-' in a row lead every one of them (the comment, its end dash
        // and end bang, its less-than sign states of a nested "<!--") to the
        // comment end state, where '>' ends the comment and '!' leads to the
        // end bang state, where '>' ends it too; and only these two end it.
        // Nothing of a comment is kept, so the first such '>' is all there
        // is to find: a search for '>', where the less-than sign states
        // were a turn of this loop for each '<' and '-' of Word's XML (the
        // test runs those states beside this on every short text).
        std::size_t from = pos_;
        while (true) {
          const std::size_t close = input_.find('>', from);
          if (close == std::string_view::npos) {
            pos_ = input_.size();  // the end emits the comment
            break;
          }
          // Measured from pos_, which stays put while `from` moves on. In "a->b-->" the first '>'
          // has only "a-" before it, and the second has "a->b--" and ends the comment.
          const std::string_view before = input_.substr(pos_, close - pos_);
          if (before.ends_with("--") || before.ends_with("--!")) {
            pos_ = close + 1;
            state_ = State::kData;
            EmitComment();
            break;
          }
          from = close + 1;
        }
        break;
      }
      // Together with kCommentEnd and kCommentEndBang this serves just the comments whose text
      // begins with two dashes, as in "<!----!-->". From kComment on, the search above finds the
      // end without these states.
      case State::kCommentEndDash:
        if (c == '-') {
          ++pos_;
          state_ = State::kCommentEnd;
        } else {
          state_ = State::kComment;
        }
        break;
      case State::kCommentEnd:
        if (c == '>') {
          ++pos_;
          state_ = State::kData;
          EmitComment();
        } else if (c == '!') {
          ++pos_;
          state_ = State::kCommentEndBang;
        } else if (c == '-') {
          // Stays in this state, as the last two bytes are still dashes: "<!----->" ends at its
          // '>'.
          ++pos_;
        } else {
          state_ = State::kComment;
        }
        break;
      case State::kCommentEndBang:
        if (c == '-') {
          ++pos_;
          state_ = State::kCommentEndDash;
        } else if (c == '>') {
          ++pos_;
          state_ = State::kData;
          EmitComment();
        } else {
          state_ = State::kComment;
        }
        break;
      case State::kDoctype: {
        // Every DOCTYPE state, quoted identifiers too, ends at '>'.
        const std::size_t close = input_.find('>', pos_);
        // Without a '>' the rest of the input belongs to the doctype, and the end-of-input cases
        // still emit it.
        if (close == std::string_view::npos) {
          pos_ = input_.size();
          break;
        }
        pos_ = close + 1;
        state_ = State::kData;
        ready_kind_ = TokenKind::kDoctype;
        tag_ready_ = true;
        break;
      }
      case State::kCdataSection: {
        // The content is passed on as it stands: references are not decoded and a U+0000 is kept.
        // Long content goes out in several turns, each searching for the end again from pos_.
        const std::size_t close = input_.find("]]>", pos_);
        const std::size_t end = close == std::string_view::npos ? input_.size() : close;
        const std::size_t take = std::min(end - pos_, kTextChunk);
        AppendInputText(pos_, pos_ + take);
        pos_ += take;
        // True once the content before "]]>" has been taken, at once if it is empty. If there is
        // no "]]>", close is npos, which pos_ cannot equal, and the section runs to the end of the
        // input.
        if (pos_ == close) {
          pos_ += 3;
          state_ = State::kData;
        }
        break;
      }
    }
  }
}

}  // namespace msgview::html
