// The sanitizer: the tokenizer's tokens through a simplified tree builder
// (a bounded stack of the kept elements open, the end tags the standard
// implies for p, li, dd, dt, headings, table rows and cells), each kept
// token written again by rule.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "byte_scan.h"
#include "html/allow_list.h"
#include "html/css.h"
#include "html/name_table.h"
#include "html/tokenizer.h"
#include "msgview/sanitize.h"

namespace msgview {

namespace {

using html::AttributeKind;
using html::AttributeRule;
using html::TagAction;
using html::TagRule;
using html::Token;
using html::TokenKind;
using State = html::Tokenizer::State;

template <std::size_t N>
bool In(const html::NameTable<N> &names, std::string_view name) {
  return names.Contains(name);
}

// The state an HTML element's content is read in, by the standard's tree
// construction.
State ContentState(std::string_view name) {
  static constexpr html::NameTable<6> kRawtext(
      std::array<std::string_view, 6>{"iframe", "noembed", "noframes", "noscript", "style", "xmp"});
  if (name == "script") return State::kScriptData;
  if (name == "title" || name == "textarea") return State::kRcdata;
  if (name == "plaintext") return State::kPlaintext;
  if (In(kRawtext, name)) return State::kRawtext;
  return State::kData;
}

// Start tags that close an open p.
constexpr html::NameTable<39> kClosesParagraph(std::array<std::string_view, 39>{
    "address", "article",   "aside", "blockquote", "center",   "dd",         "details", "dialog",
    "dir",     "div",       "dl",    "dt",         "fieldset", "figcaption", "figure",  "footer",
    "form",    "h1",        "h2",    "h3",         "h4",       "h5",         "h6",      "header",
    "hgroup",  "hr",        "li",    "listing",    "main",     "menu",       "nav",     "ol",
    "p",       "plaintext", "pre",   "section",    "summary",  "table",      "ul"});
constexpr html::NameTable<6> kHeadings(std::array<std::string_view, 6>{"h1", "h2", "h3", "h4", "h5",
                                                                       "h6"});
// Where a search for an element to close stops: the edges of a table and
// its cells.
constexpr html::NameTable<4> kScopeEdges(std::array<std::string_view, 4>{"caption", "table", "td",
                                                                         "th"});
constexpr html::NameTable<9> kTableParts(std::array<std::string_view, 9>{
    "caption", "col", "colgroup", "table", "tbody", "td", "tfoot", "th", "thead"});
// Elements a search for an open li, dd or dt does not look past.
constexpr html::NameTable<25> kListEdges(std::array<std::string_view, 25>{
    "article", "aside", "blockquote", "caption", "center", "details", "dir", "dl",     "figure",
    "footer",  "h1",    "h2",         "h3",      "h4",     "h5",      "h6",  "header", "main",
    "menu",    "nav",   "ol",         "section", "table",  "td",      "ul"});
// Start tags that end foreign content (svg, math) in the standard.
constexpr html::NameTable<44> kForeignBreakout(std::array<std::string_view, 44>{
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strike",
    "strong", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"});

// What the tree builder asks of a tag on the lists, answered once for each
// of its rules (by the lists above, by name) rather than by a lookup in
// each list for every tag.
struct TagFacts {
  enum class Implied : uint8_t { kNone, kListItem, kDefinition, kLink, kTablePart };
  State content = State::kData;  // ContentState
  bool closes_paragraph = false;
  bool heading = false;
  bool table_part = false;           // kTableParts
  bool scope_edge = false;           // kScopeEdges
  bool list_edge = false;            // kListEdges
  Implied implied = Implied::kNone;  // the end tags its start implies
};

const std::array<TagFacts, html::kTagRuleCount> &AllTagFacts() {
  static const std::array<TagFacts, html::kTagRuleCount> facts = [] {
    std::array<TagFacts, html::kTagRuleCount> all{};
    for (const TagRule &rule : html::TagRules()) {
      const std::string_view name = rule.name;
      TagFacts &f = all[html::TagIndex(rule)];
      f.content = ContentState(name);
      f.closes_paragraph = In(kClosesParagraph, name);
      f.heading = In(kHeadings, name);
      f.table_part = In(kTableParts, name);
      f.scope_edge = In(kScopeEdges, name);
      f.list_edge = In(kListEdges, name);
      using Implied = TagFacts::Implied;
      if (name == "li") {
        f.implied = Implied::kListItem;
      } else if (name == "dd" || name == "dt") {
        f.implied = Implied::kDefinition;
      } else if (name == "a") {
        f.implied = Implied::kLink;
      } else if (name == "td" || name == "th" || name == "tr" || name == "tbody" ||
                 name == "thead" || name == "tfoot" || name == "table" || name == "caption" ||
                 name == "colgroup") {
        f.implied = Implied::kTablePart;
      }
    }
    return all;
  }();
  return facts;
}

enum class Notice : uint8_t { kDepth, kAttributeSize, kAttributeCount, kStyleSize };

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void AppendEscaped(std::string *out, std::string_view text, bool attribute) {
  const char *const data = text.data();
  std::size_t i = 0;
  while (i < text.size()) {
    // The bytes that stand for themselves, a run at a time.
    const std::size_t plain = FindAnyOf<'&', '<', '>', '"', '\r', '\0'>(data, i, text.size());
    out->append(data + i, plain - i);
    if (plain == text.size()) return;
    i = plain + 1;
    const char c = data[plain];
    switch (c) {
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        if (attribute) {
          out->append("&quot;");
        } else {
          out->push_back(c);
        }
        break;
      case '\r':  // as written it would be read as a line feed
        out->append("&#13;");
        break;
      case '\0':
        break;
      default:
        out->push_back(c);
        break;
    }
  }
}

// A URL as the URL parser reads it: no leading or trailing C0 controls and
// spaces, no tabs and newlines anywhere.
std::string CleanUrl(std::string_view url) {
  std::size_t begin = 0;
  std::size_t end = url.size();
  while (begin < end && static_cast<unsigned char>(url[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  // The runs between tabs and line ends, each at once (a data: image is
  // megabytes).
  for (std::size_t i = begin; i < end;) {
    const std::size_t stop = FindAnyOf<'\t', '\n', '\r'>(url.data(), i, end);
    out.append(url.data() + i, stop - i);
    i = stop + 1;
  }
  return out;
}

// The scheme of a cleaned URL in lower case; "" when it has none.
std::string Scheme(std::string_view url) {
  if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) {
    return "";
  }
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return Lower(url.substr(0, i));
    const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '-' || c == '.';
    if (!part) return "";
  }
  return "";
}

bool ProtocolRelative(std::string_view url) {
  return url.size() >= 2 && (url[0] == '/' || url[0] == '\\') && (url[1] == '/' || url[1] == '\\');
}

// The bytes of base64 data in a data: URL (and the space some writers put
// in it), as a table: a data: image is megabytes.
constexpr std::array<bool, 256> Base64Bytes() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                         (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                                         c == '=' || c == ' ';
  }
  return table;
}
constexpr std::array<bool, 256> kBase64Bytes = Base64Bytes();

// data:image/TYPE;base64,DATA with a type on the list and DATA base64.
bool SafeDataImage(std::string_view url) {
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string head = Lower(url.substr(0, comma));
  if (!head.starts_with("data:image/") || !head.ends_with(";base64")) return false;
  const std::string_view type =
      std::string_view(head).substr(11, head.size() - 11 - std::string_view(";base64").size());
  if (!html::IsDataImageType(type)) return false;
  for (const char c : url.substr(comma + 1)) {
    if (!kBase64Bytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// A name of the body's own: after kNamePrefix (once: a name that has it
// is in the body's own names already).
std::string Prefixed(std::string_view name) {
  if (name.starts_with(html::kNamePrefix)) return std::string(name);
  return std::string(html::kNamePrefix) + std::string(name);
}

class Sanitizer {
 public:
  Sanitizer(const SanitizeOptions &options, SanitizeReport *report)
      : options_(options), report_(report) {}

  std::string Run(std::string_view html) {
    // Most bodies are normal already: no copy of them.
    std::string normalized;
    std::string_view input = html;
    if (html::NormalPrefix(html) < html.size()) {
      normalized = html::NormalizeInput(html);
      input = normalized;
    }
    html::Tokenizer tokenizer(input, options_.max_attribute, options_.max_data_image);
    tokenizer_ = &tokenizer;
    out_.reserve(input.size() + input.size() / 8);
    if (options_.whole_document) {
      out_.append("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>");
    }
    while (true) {
      const Token &token = tokenizer.Next();
      if (token.kind == TokenKind::kEnd) break;
      switch (token.kind) {
        case TokenKind::kText:
          Text(token.text);
          break;
        case TokenKind::kStartTag:
          StartTag(token);
          break;
        case TokenKind::kEndTag:
          EndTag(token);
          break;
        default:
          break;  // comments and doctypes are not written
      }
    }
    if (in_style_) FinishStyle();
    PopTo(0);
    if (options_.whole_document) out_.append("</body></html>");
    report_->css_urls_dropped += css_.urls_dropped;
    return std::move(out_);
  }

 private:
  void Note(Notice notice) {
    const auto bit = static_cast<unsigned>(1U << static_cast<unsigned>(notice));
    if ((noted_ & bit) != 0) return;
    noted_ |= bit;
    switch (notice) {
      case Notice::kDepth:
        report_->notices.push_back("nesting deeper than " + std::to_string(options_.max_depth) +
                                   " elements: deeper tags dropped, their text kept");
        break;
      case Notice::kAttributeSize:
        report_->notices.push_back("an attribute longer than " +
                                   std::to_string(options_.max_attribute) + " bytes (an image's " +
                                   std::to_string(options_.max_data_image) + ") dropped");
        break;
      case Notice::kAttributeCount:
        report_->notices.push_back("attributes of a tag beyond " +
                                   std::to_string(html::Tokenizer::kAttributeLimit) + " dropped");
        break;
      case Notice::kStyleSize:
        report_->notices.push_back("a style sheet longer than " +
                                   std::to_string(options_.max_style_sheet) + " bytes dropped");
        break;
    }
  }

  void Text(std::string_view text) {
    if (!drop_name_.empty()) return;
    if (in_style_) {
      if (style_text_.size() + text.size() > options_.max_style_sheet) {
        style_overlong_ = true;
      } else {
        style_text_.append(text);
      }
      return;
    }
    AppendEscaped(&out_, text, false);
  }

  // Content being dropped: the element's own start and end tags are
  // counted, so that the end tag that closes it ends the dropping.
  bool Dropping(const Token &token) {
    if (drop_name_.empty()) return false;
    const bool start = token.kind == TokenKind::kStartTag;
    if (drop_foreign_ && start &&
        (In(kForeignBreakout, token.name) || (token.name == "font" && FontBreaksOut(token)))) {
      EndDrop();
      return false;
    }
    if (token.name == drop_name_ && !token.name_overlong) {
      if (start && !token.self_closing) {
        ++drop_depth_;
      } else if (!start && --drop_depth_ == 0) {
        EndDrop();
        return true;
      }
    }
    if (start && !drop_foreign_) tokenizer_->SwitchTo(ContentState(token.name));
    return true;
  }

  static bool FontBreaksOut(const Token &token) {
    return std::any_of(token.attributes.begin(), token.attributes.end(), [](const auto &a) {
      return a.name == "color" || a.name == "face" || a.name == "size";
    });
  }

  void EndDrop() {
    drop_name_.clear();
    drop_depth_ = 0;
    drop_foreign_ = false;
    tokenizer_->SetForeign(false);
  }

  void StartTag(const Token &token) {
    if (in_style_) return;  // RAWTEXT: no tag comes before its end tag
    if (Dropping(token)) return;
    if (token.attributes_dropped > 0) Note(Notice::kAttributeCount);
    // Compared as a view: its length first, no call of memcmp for every tag.
    const std::string_view name =
        std::string_view(token.name) == "image" ? "img" : std::string_view(token.name);
    if (token.name_overlong) return;
    const TagRule *rule = html::FindTag(name);
    if (rule != nullptr) {
      const TagFacts &facts = Facts(*rule);
      tokenizer_->SwitchTo(facts.content);
      if (facts.closes_paragraph) ClosePInScope();
    } else {
      tokenizer_->SwitchTo(ContentState(name));
      if (In(kClosesParagraph, name)) ClosePInScope();
    }
    if (rule == nullptr || rule->action == TagAction::kUnwrap) return;
    if (rule->action == TagAction::kDrop || rule->action == TagAction::kDropForeign) {
      if (token.self_closing && rule->action == TagAction::kDropForeign) return;
      drop_name_ = std::string(name);
      drop_depth_ = 1;
      drop_foreign_ = rule->action == TagAction::kDropForeign;
      tokenizer_->SetForeign(drop_foreign_);
      return;
    }
    if (name == "style") {
      in_style_ = true;
      style_text_.clear();
      style_overlong_ = false;
      return;
    }
    ImpliedEndTags(*rule);
    if (!rule->is_void && open_.size() >= options_.max_depth) {
      Note(Notice::kDepth);
      return;
    }
    WriteStartTag(*rule, token);
    if (!rule->is_void) {
      open_.push_back(rule);
      ++open_count_[Index(*rule)];
    }
  }

  void EndTag(const Token &token) {
    if (in_style_) {
      FinishStyle();
      return;
    }
    if (Dropping(token)) return;
    if (token.name_overlong) return;
    const std::string_view name = token.name;
    // Most end tags close the element open last, whose rule is the name's
    // (a name is one row of the list).
    const TagRule *rule =
        !open_.empty() && open_.back()->name == name ? open_.back() : html::FindTag(name);
    if (name == "br") {  // </br> is read as <br>
      if (rule != nullptr) ImpliedEndTags(*rule);
      out_.append("<br>");
      return;
    }
    const bool table_part = rule != nullptr && Facts(*rule).table_part;
    const std::size_t found = FindOpen(rule, !table_part, &TagFacts::scope_edge);
    if (found == kNotOpen) {
      if (name == "p") out_.append("<p></p>");  // as a browser makes of a stray </p>
      return;
    }
    PopTo(found);
  }

  static constexpr std::size_t kNotOpen = static_cast<std::size_t>(-1);

  // A rule's index in the allow-list's table, as html::TagIndex gives it.
  std::size_t Index(const TagRule &rule) const { return static_cast<std::size_t>(&rule - rules_); }
  const TagFacts &Facts(const TagRule &rule) const { return facts_[Index(rule)]; }

  // The index of the innermost open element of `rule` (null: a tag no
  // list names, never open), not looking past the edges (the elements
  // whose `edge` fact is true, or the table, where `stop_at_edges` is
  // false); kNotOpen when none. The stack holds the rules themselves, one
  // row a name, so a rule stands for its name.
  std::size_t FindOpen(const TagRule *rule, bool stop_at_edges, bool TagFacts::*edge) const {
    if (rule == nullptr || open_count_[Index(*rule)] == 0) return kNotOpen;
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (open_[i] == rule) return i;
      if (stop_at_edges && Facts(*open_[i]).*edge) return kNotOpen;
      if (!stop_at_edges && open_[i]->name == "table") return kNotOpen;
    }
    return kNotOpen;
  }

  void PopTo(std::size_t index) {
    while (open_.size() > index) {
      // "</NAME>" at once: a kept tag's name is a short one of the list.
      const std::string_view name = open_.back()->name;
      std::array<char, 3 + html::kLongestTagName> end_tag;
      end_tag[0] = '<';
      end_tag[1] = '/';
      std::copy(name.begin(), name.end(), end_tag.begin() + 2);
      end_tag[2 + name.size()] = '>';
      out_.append(end_tag.data(), name.size() + 3);
      --open_count_[Index(*open_.back())];
      open_.pop_back();
    }
  }

  void ClosePInScope() {
    const std::size_t p = FindOpen(p_, true, &TagFacts::scope_edge);
    if (p != kNotOpen) PopTo(p);
  }

  void ImpliedEndTags(const TagRule &rule) {
    const TagFacts &facts = Facts(rule);
    if (facts.heading && !open_.empty() && Facts(*open_.back()).heading) {
      PopTo(open_.size() - 1);
    }
    switch (facts.implied) {
      case TagFacts::Implied::kListItem: {
        const std::size_t li = FindOpen(li_, true, &TagFacts::list_edge);
        if (li != kNotOpen) PopTo(li);
        break;
      }
      case TagFacts::Implied::kDefinition: {
        const std::size_t dd = FindOpen(dd_, true, &TagFacts::list_edge);
        const std::size_t dt = FindOpen(dt_, true, &TagFacts::list_edge);
        const std::size_t item = dd == kNotOpen ? dt : dt == kNotOpen ? dd : std::max(dd, dt);
        if (item != kNotOpen) PopTo(item);
        break;
      }
      case TagFacts::Implied::kLink: {
        const std::size_t a = FindOpen(a_, true, &TagFacts::scope_edge);
        if (a != kNotOpen) PopTo(a);
        break;
      }
      case TagFacts::Implied::kTablePart:
        CloseTableParts(rule.name);
        break;
      case TagFacts::Implied::kNone:
        break;
    }
  }

  // A row or a cell starting closes the row or cell open in the same
  // table; a table starting right in a table (not in a cell) closes it.
  void CloseTableParts(std::string_view name) {
    for (std::size_t i = open_.size(); i-- > 0;) {
      const std::string_view open = open_[i]->name;
      if (open == "td" || open == "th" || open == "caption") {
        if (name == "table") return;  // a table in a cell
        PopTo(i);
        continue;
      }
      if (open == "tr") {
        if (name == "td" || name == "th") return;
        PopTo(i);
        continue;
      }
      if (open == "tbody" || open == "thead" || open == "tfoot" || open == "colgroup") {
        if (name == "td" || name == "th" || name == "tr") return;
        PopTo(i);
        continue;
      }
      if (open == "table") {
        if (name == "table") PopTo(i);
        return;
      }
    }
  }

  void WriteStartTag(const TagRule &rule, const Token &token) {
    const bool image = rule.name == "img";
    std::string_view alt;  // the token's own, valid for this call
    std::string src;
    bool has_src = false;
    bool link = false;
    // The tag is written to the output as it is built, and taken back if it
    // is an image shown as its placeholder.
    const std::size_t start = out_.size();
    out_.push_back('<');
    out_.append(rule.name);
    for (const html::Attribute &attribute : token.attributes) {
      const AttributeRule *allowed = html::FindAttribute(rule, attribute.name);
      if (allowed == nullptr) continue;
      const std::size_t limit =
          allowed->kind == AttributeKind::kImage ? options_.max_data_image : options_.max_attribute;
      if (attribute.overlong || attribute.value.size() > limit) {
        Note(Notice::kAttributeSize);
        continue;
      }
      std::string_view value;
      switch (allowed->kind) {
        case AttributeKind::kText:
          value = attribute.value;
          if (image && std::string_view(attribute.name) == "alt") alt = value;
          break;
        case AttributeKind::kCss:
          value = CleanStyle(attribute.value);
          if (value.empty()) continue;
          break;
        case AttributeKind::kLink:
          tag_value_ = CleanUrl(attribute.value);
          if (tag_value_.starts_with('#')) {
            if (tag_value_.size() > 1) tag_value_ = "#" + Prefixed(tag_value_.substr(1));
            value = tag_value_;
            break;
          }
          if (!html::IsLinkScheme(Scheme(tag_value_))) continue;
          link = true;
          value = tag_value_;
          break;
        case AttributeKind::kName:
          if (attribute.value.empty()) continue;
          tag_value_ = Prefixed(attribute.value);
          value = tag_value_;
          break;
        case AttributeKind::kImage:
          has_src = true;
          src = CleanUrl(attribute.value);
          continue;  // written below, when it is kept
      }
      out_.push_back(' ');
      out_.append(attribute.name);
      out_.append("=\"");
      AppendEscaped(&out_, value, true);
      out_.push_back('"');
    }
    if (image && has_src && !src.empty()) {
      std::string shown = ImageSource(src);
      if (shown.empty()) {
        out_.resize(start);
        ++report_->images_blocked;
        // The placeholder is an element too: at the depth bound, its text.
        const bool room = open_.size() < options_.max_depth;
        if (room) out_.append("<span class=\"msgview-remote-image\">");
        AppendEscaped(&out_, alt, false);
        if (room) out_.append("</span>");
        return;
      }
      out_.append(" src=\"");
      AppendEscaped(&out_, shown, true);
      out_.push_back('"');
    }
    if (link) out_.append(" target=\"_blank\" rel=\"noopener noreferrer\"");
    out_.push_back('>');
  }

  // A style attribute's declarations, cleaned once for each value: a body
  // repeats a few styles on most of its elements (a sixth of them differ in
  // the corpus), and cleaning them was a tenth of reading a message. The
  // memo is bounded: kStyleMemoEntries values of kStyleMemoKey bytes at most.
  // The cleaned value lives in the memo (whose entries stay where they are)
  // or in tag_value_, until the next call.
  std::string_view CleanStyle(const std::string &style) {
    if (style.size() > kStyleMemoKey) {
      tag_value_ = html::SanitizeDeclarations(style, &css_);
      return tag_value_;
    }
    const auto found = styles_.find(style);
    if (found != styles_.end()) {
      Count(found->second.counts);
      return found->second.css;
    }
    html::CssCounts counts;
    std::string css = html::SanitizeDeclarations(style, &counts);
    Count(counts);
    if (styles_.size() < kStyleMemoEntries) {
      return styles_.emplace(style, CleanedStyle{std::move(css), counts}).first->second.css;
    }
    tag_value_ = std::move(css);
    return tag_value_;
  }
  void Count(const html::CssCounts &counts) {
    css_.declarations_dropped += counts.declarations_dropped;
    css_.urls_dropped += counts.urls_dropped;
    css_.rules_dropped += counts.rules_dropped;
  }

  // What an image's src becomes: a data:image URL stays; a cid: or relative
  // one is what resolve_image makes of it; with resolve_absolute, any other
  // is what resolve_image makes of it when that is a data:image or blob:
  // URL (an attachment's content location may be an absolute URL); else ""
  // (its placeholder).
  std::string ImageSource(const std::string &src) {
    const std::string scheme = Scheme(src);
    if (scheme == "data") return SafeDataImage(src) ? src : "";
    const bool relative = scheme.empty() && !ProtocolRelative(src);
    const bool reference = scheme == "cid" || relative;
    if (reference && seen_references_.insert(src).second) report_->image_references.push_back(src);
    if (!options_.resolve_image || (!reference && !options_.resolve_absolute)) return "";
    std::string resolved = CleanUrl(options_.resolve_image(src));
    const std::string resolved_scheme = Scheme(resolved);
    if (resolved_scheme == "blob" || (resolved_scheme == "data" && SafeDataImage(resolved))) {
      return resolved;
    }
    // A cid: or relative URL may stay as the body wrote it, for a consumer
    // that resolves it (json): a browser loads nothing from a cid: one, and
    // a relative one leaves for no host the sender chose.
    if (reference && (resolved_scheme == "cid" || (relative && resolved == src))) return resolved;
    return "";
  }

  void FinishStyle() {
    in_style_ = false;
    if (style_overlong_) {
      Note(Notice::kStyleSize);
      return;
    }
    const std::string css = html::SanitizeStylesheet(style_text_, &css_, options_.style_scope);
    if (css.empty()) return;
    out_.append("<style>");
    out_.append(css);  // holds no '<' (css.h)
    out_.append("</style>");
  }

  const SanitizeOptions &options_;
  SanitizeReport *report_;
  html::Tokenizer *tokenizer_ = nullptr;
  std::string out_;
  std::vector<const TagRule *> open_;
  // How many of each rule are open: most searches of the stack need none.
  std::array<std::size_t, html::kTagRuleCount> open_count_{};
  const TagRule *const rules_ = html::TagRules().data();
  const std::array<TagFacts, html::kTagRuleCount> &facts_ = AllTagFacts();
  // The rules the tree builder looks for by name.
  const TagRule *const p_ = html::FindTag("p");
  const TagRule *const li_ = html::FindTag("li");
  const TagRule *const dd_ = html::FindTag("dd");
  const TagRule *const dt_ = html::FindTag("dt");
  const TagRule *const a_ = html::FindTag("a");
  // The element whose content is dropped, and how many of it are open.
  std::string drop_name_;
  std::size_t drop_depth_ = 0;
  bool drop_foreign_ = false;
  bool in_style_ = false;
  bool style_overlong_ = false;
  std::string style_text_;
  html::CssCounts css_;
  struct CleanedStyle {
    std::string css;
    html::CssCounts counts;
  };
  static constexpr std::size_t kStyleMemoKey = 1024;
  static constexpr std::size_t kStyleMemoEntries = 256;
  std::unordered_map<std::string, CleanedStyle> styles_;
  // A value WriteStartTag made, kept for its room.
  std::string tag_value_;
  std::unordered_set<std::string> seen_references_;
  unsigned noted_ = 0;
};

}  // namespace

std::string SanitizeHtml(std::string_view html, const SanitizeOptions &options,
                         SanitizeReport *report) {
  SanitizeReport ignored;
  return Sanitizer(options, report != nullptr ? report : &ignored).Run(html);
}

}  // namespace msgview
