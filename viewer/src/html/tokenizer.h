// The HTML standard's tokenizer over UTF-8 text: its states by name (data,
// RCDATA, RAWTEXT, script data with its escaped states, PLAINTEXT, tags,
// attributes, comments, DOCTYPE, CDATA sections, character references), so
// that a tag, a comment or a text ends where a browser ends it. The tree
// builder above it pulls one token at a time and switches the content
// states after a start tag, as the standard's tree construction does.
//
// Every byte is a stranger's. The input is read once, in linear time; what
// a token keeps is bounded: names to kNameLimit bytes (a longer one is
// marked and matches nothing), attribute values to the caller's limits (a
// longer one is marked), kAttributeLimit attributes a tag, and text handed
// on in chunks of at most kTextChunk bytes.
#ifndef MSGVIEW_HTML_TOKENIZER_H
#define MSGVIEW_HTML_TOKENIZER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace msgview::html {

// The input as the standard's input stream preprocessing leaves it: CR LF
// and lone CR are LF, and each invalid UTF-8 sequence is U+FFFD.
std::string NormalizeInput(std::string_view bytes);
// How much of `bytes` from the start NormalizeInput leaves as it is: all of
// it when the input has no CR and is valid UTF-8.
std::size_t NormalPrefix(std::string_view bytes);

enum class TokenKind : uint8_t { kText, kStartTag, kEndTag, kComment, kDoctype, kEnd };

struct Attribute {
  std::string name;
  std::string value;
  bool overlong = false;  // the value was longer than the limit; `value` is cut
};

// A token and what it views are valid until the tokenizer's next call.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  // kText: decoded characters (UTF-8), a view of the input itself where they
  // are its bytes as they are, else of the tokenizer's own buffer.
  std::string_view text;
  // kStartTag, kEndTag: the name in ASCII lower case (the tokenizer's own).
  std::string_view name;
  bool name_overlong = false;
  bool self_closing = false;
  std::span<const Attribute> attributes;  // the first of each name, in order
  std::size_t attributes_dropped = 0;     // beyond kAttributeLimit
};

class Tokenizer {
 public:
  enum class State : uint8_t {
    kData,
    kRcdata,
    kRawtext,
    kScriptData,
    kPlaintext,
    kTagOpen,
    kEndTagOpen,
    kTagName,
    kRcdataLessThan,
    kRcdataEndTagOpen,
    kRcdataEndTagName,
    kRawtextLessThan,
    kRawtextEndTagOpen,
    kRawtextEndTagName,
    kScriptDataLessThan,
    kScriptDataEndTagOpen,
    kScriptDataEndTagName,
    kScriptDataEscapeStart,
    kScriptDataEscapeStartDash,
    kScriptDataEscaped,
    kScriptDataEscapedDash,
    kScriptDataEscapedDashDash,
    kScriptDataEscapedLessThan,
    kScriptDataEscapedEndTagOpen,
    kScriptDataEscapedEndTagName,
    kScriptDataDoubleEscapeStart,
    kScriptDataDoubleEscaped,
    kScriptDataDoubleEscapedDash,
    kScriptDataDoubleEscapedDashDash,
    kScriptDataDoubleEscapedLessThan,
    kScriptDataDoubleEscapeEnd,
    kBeforeAttributeName,
    kAttributeName,
    kAfterAttributeName,
    kBeforeAttributeValue,
    kAttributeValueDoubleQuoted,
    kAttributeValueSingleQuoted,
    kAttributeValueUnquoted,
    kAfterAttributeValueQuoted,
    kSelfClosingStartTag,
    kBogusComment,
    kMarkupDeclarationOpen,
    kCommentStart,
    kCommentStartDash,
    kComment,
    kCommentEndDash,
    kCommentEnd,
    kCommentEndBang,
    kDoctype,
    kCdataSection,
  };

  static constexpr std::size_t kNameLimit = 64;
  static constexpr std::size_t kAttributeLimit = 256;
  static constexpr std::size_t kTextChunk = 64 * 1024;

  // `input` must be normal (NormalizeInput's output, or input that is all
  // NormalPrefix) and outlive the tokenizer.
  // An attribute value is kept to `value_limit` bytes, a src attribute's
  // (which may be a data: image) to `src_limit`.
  Tokenizer(std::string_view input, std::size_t value_limit, std::size_t src_limit);

  // The next token; kEnd at the end of the input, and again after it. The
  // token is the tokenizer's own and valid until the next call.
  const Token &Next();

  // After a start tag: the content state its element's content is read in
  // (kRcdata, kRawtext, kScriptData, kPlaintext, or kData).
  void SwitchTo(State state) { state_ = state; }
  // Whether `<![CDATA[` opens a CDATA section (in foreign content) or a
  // bogus comment (in HTML content).
  void SetForeign(bool foreign) { foreign_ = foreign; }

 private:
  // A name in place, of at most kNameLimit bytes (its writers keep to
  // that): a tag's name and each attribute's are read for every tag, and a
  // string's calls were most of reading them.
  class Name {
   public:
    std::string_view view() const { return {bytes_.data(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void push_back(char c) { bytes_[size_++] = c; }
    // Room for `n` more bytes, to be written there.
    char *Grow(std::size_t n) {
      char *at = bytes_.data() + size_;
      size_ += n;
      return at;
    }
    void Truncate(std::size_t size) { size_ = size; }

   private:
    std::array<char, kNameLimit> bytes_{};
    std::size_t size_ = 0;
  };

  bool AtEnd() const { return pos_ >= input_.size(); }
  void StartTag(TokenKind kind);
  void AppendName(Name *name, bool *overlong, char c);
  // AppendName for each character of `run`.
  void AppendNameRun(Name *name, bool *overlong, std::string_view run);
  void StartAttribute();
  void FinishAttributeName();
  void AppendValue(char c);
  void AppendValue(std::string_view bytes);
  // The input's bytes [pos_, end) of an unquoted value, which stand for
  // themselves: as AppendValue of each.
  void AppendValueRun(std::size_t end);
  void EmitTag();
  void EmitComment();
  void AppendText(char c);
  void AppendText(std::string_view bytes);
  // The input's bytes [begin, end) as text: a view of the input while the
  // text is one run of it.
  void AppendInputText(std::size_t begin, std::size_t end);
  std::size_t TextSize() const;
  std::string &TextBuffer();
  // The '<' of a tag open (or an end tag's in RCDATA and RAWTEXT) that
  // opened none: text.
  void LessThanAsText();
  // A character reference at pos_ (just after the '&'), decoded into `out`
  // (the text or the attribute value); returns false when nothing there is
  // one and the '&' stands for itself.
  bool ConsumeReference(bool in_attribute);
  bool AppropriateEndTag() const;
  void Run();

  std::string_view input_;
  std::size_t pos_ = 0;
  std::size_t value_limit_;
  std::size_t src_limit_;
  State state_ = State::kData;
  bool foreign_ = false;

  Token token_;    // a text handed out, or the end
  Token tag_;      // the tag being read, handed out itself when it is done
  Name tag_name_;  // tag_'s name
  // The text being read: the input's [text_begin_, text_end_) until a byte
  // of it is not the input's own (a reference decoded, a U+0000 replaced
  // or dropped), then text_buffer_.
  std::size_t text_begin_ = 0;
  std::size_t text_end_ = 0;
  bool text_buffered_ = false;
  std::string text_buffer_;
  bool text_out_ = false;   // token_ views the text: cleared on the next call
  bool tag_ready_ = false;  // tag_ (or a comment, a doctype) waits behind the text
  TokenKind ready_kind_ = TokenKind::kEnd;
  // The attribute being read: its name, and whether it is dropped (a
  // duplicate name, or beyond kAttributeLimit); the limit of its value.
  Name attribute_name_;
  bool attribute_name_overlong_ = false;
  bool attribute_open_ = false;
  bool attribute_dropped_ = false;
  std::size_t value_room_ = 0;
  // The tag's attributes are the first attribute_count_ of these; the rest
  // are earlier tags', whose strings the next ones reuse. Each value keeps
  // at most kKeptValueRoom bytes of room.
  static constexpr std::size_t kKeptValueRoom = 1024;
  std::vector<Attribute> attributes_;
  std::size_t attribute_count_ = 0;
  std::string temporary_;  // the temporary buffer of end tag and escape states
  Name last_start_tag_;
  bool ended_ = false;
};

}  // namespace msgview::html

#endif
