/*
 * Answers whether an HTML tag, attribute, link scheme, inline image type, CSS property or CSS
 * function is on a fixed list, and hands back the rule of a listed tag, attribute or property. All
 * data are compile-time constants, so the returned pointers stay valid for the whole run. Control
 * usually starts at FindTag, whose rule is then passed to FindAttribute to judge each attribute of
 * that tag. Tags, properties and global attributes are found through hash tables that give a row
 * number; the short lists are searched directly. The static_asserts tie the tables to their rows,
 * so an edit that breaks that tie stops the build.
 */
#include "html/allow_list.h"

#include <algorithm>
#include <array>

#include "html/name_table.h"

namespace msgview::html {

namespace {

using K = AttributeKind;
using A = TagAction;

// Compares each row with the one before it. The comparison is strict, so a repeated name fails as
// well as a misplaced one. It also catches an array declared longer than its list: the rows left
// over have empty names, and an empty name never sorts after a real one.
template <typename Row, std::size_t N>
constexpr bool SortedByName(const std::array<Row, N> &rows) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(rows[i - 1].name < rows[i].name)) return false;
  }
  return true;
}

// Names are short: a loop, not a call of memcmp.
bool SameName(std::string_view a, std::string_view b) {
  // Unequal lengths settle most comparisons here, and they also keep the loop below from running
  // past the end of b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A binary search is only right on a sorted list, so a new entry must go in at its sorted place.
// The lists searched this way have no static_assert on their order. The match is byte for byte:
// "HTTP" does not match "http".
template <std::size_t N>
bool Contains(const std::array<std::string_view, N> &names, std::string_view name) {
  return std::binary_search(names.begin(), names.end(), name);
}

// Every kept tag may have these. An id (and a link's name) is written
// with kNamePrefix before it, so that the sender's names never stand for
// the page's own in its document.
constexpr std::array<AttributeRule, 6> kGlobalAttributes = {{
    {"class", K::kText},
    {"dir", K::kText},
    {"id", K::kName},
    {"lang", K::kText},
    {"style", K::kCss},
    {"title", K::kText},
}};

// The arrays from here to kPreAttributes are scanned front to back by FindAttribute, so their
// order carries no meaning. Since "name" is listed only here, FindAttribute refuses it on every
// other tag.
constexpr AttributeRule kLinkAttributes[] = {{"href", K::kLink}, {"name", K::kName}};
// Only src has the kind kImage. An attribute that can also name an image but is not listed, such
// as srcset, gets no rule.
constexpr AttributeRule kImageAttributes[] = {
    {"align", K::kText},  {"alt", K::kText},  {"border", K::kText}, {"height", K::kText},
    {"hspace", K::kText}, {"src", K::kImage}, {"vspace", K::kText}, {"width", K::kText},
};
constexpr AttributeRule kTableAttributes[] = {
    {"align", K::kText},       {"bgcolor", K::kText},     {"border", K::kText},
    {"cellpadding", K::kText}, {"cellspacing", K::kText}, {"height", K::kText},
    {"width", K::kText},
};
// Shared by td and th, so an attribute added here is allowed on both. The same holds for the other
// arrays that several rows of kTags name.
constexpr AttributeRule kCellAttributes[] = {
    {"abbr", K::kText},    {"align", K::kText},  {"bgcolor", K::kText},
    {"colspan", K::kText}, {"height", K::kText}, {"nowrap", K::kText},
    {"rowspan", K::kText}, {"valign", K::kText}, {"width", K::kText},
};
constexpr AttributeRule kRowAttributes[] = {
    {"align", K::kText}, {"bgcolor", K::kText}, {"height", K::kText}, {"valign", K::kText}};
constexpr AttributeRule kSectionAttributes[] = {{"align", K::kText}, {"valign", K::kText}};
constexpr AttributeRule kColumnAttributes[] = {
    {"align", K::kText}, {"span", K::kText}, {"valign", K::kText}, {"width", K::kText}};
constexpr AttributeRule kFontAttributes[] = {
    {"color", K::kText}, {"face", K::kText}, {"size", K::kText}};
// Used by caption, div, p and the six heading levels.
constexpr AttributeRule kAlignAttributes[] = {{"align", K::kText}};
constexpr AttributeRule kRuleAttributes[] = {{"align", K::kText},
                                             {"color", K::kText},
                                             {"noshade", K::kText},
                                             {"size", K::kText},
                                             {"width", K::kText}};
constexpr AttributeRule kOrderedListAttributes[] = {
    {"reversed", K::kText}, {"start", K::kText}, {"type", K::kText}};
constexpr AttributeRule kListAttributes[] = {{"type", K::kText}};
constexpr AttributeRule kListItemAttributes[] = {{"type", K::kText}, {"value", K::kText}};
constexpr AttributeRule kTimeAttributes[] = {{"datetime", K::kText}};
constexpr AttributeRule kDetailsAttributes[] = {{"open", K::kText}};
constexpr AttributeRule kPreAttributes[] = {{"width", K::kText}};

// No attributes of the tag's own. The global ones still apply, because FindAttribute turns to them
// for any tag.
constexpr std::span<const AttributeRule> kNone{};

// The third column is true for elements that have no content and no end tag, such as br and img.
// svg and math, the two roots of foreign content in HTML, have an action to themselves. A new tag
// goes in at its sorted place, and both the array size and kTagRuleCount grow with it.
constexpr std::array<TagRule, 108> kTags = {{
    {"a", A::kKeep, false, kLinkAttributes},
    {"abbr", A::kKeep, false, kNone},
    {"acronym", A::kKeep, false, kNone},
    {"address", A::kKeep, false, kNone},
    {"applet", A::kUnwrap, false, kNone},
    {"area", A::kUnwrap, true, kNone},
    {"article", A::kKeep, false, kNone},
    {"aside", A::kKeep, false, kNone},
    {"audio", A::kUnwrap, false, kNone},
    {"b", A::kKeep, false, kNone},
    {"base", A::kUnwrap, true, kNone},
    {"bdi", A::kKeep, false, kNone},
    {"bdo", A::kKeep, false, kNone},
    {"big", A::kKeep, false, kNone},
    {"blockquote", A::kKeep, false, kNone},
    {"body", A::kUnwrap, false, kNone},
    {"br", A::kKeep, true, kNone},
    {"button", A::kUnwrap, false, kNone},
    {"caption", A::kKeep, false, kAlignAttributes},
    {"center", A::kKeep, false, kNone},
    {"cite", A::kKeep, false, kNone},
    {"code", A::kKeep, false, kNone},
    {"col", A::kKeep, true, kColumnAttributes},
    {"colgroup", A::kKeep, false, kColumnAttributes},
    {"dd", A::kKeep, false, kNone},
    {"del", A::kKeep, false, kNone},
    {"details", A::kKeep, false, kDetailsAttributes},
    {"dfn", A::kKeep, false, kNone},
    {"dir", A::kKeep, false, kNone},
    {"div", A::kKeep, false, kAlignAttributes},
    {"dl", A::kKeep, false, kNone},
    {"dt", A::kKeep, false, kNone},
    {"em", A::kKeep, false, kNone},
    {"embed", A::kUnwrap, true, kNone},
    {"figcaption", A::kKeep, false, kNone},
    {"figure", A::kKeep, false, kNone},
    {"font", A::kKeep, false, kFontAttributes},
    {"footer", A::kKeep, false, kNone},
    {"form", A::kUnwrap, false, kNone},
    {"frame", A::kUnwrap, true, kNone},
    {"frameset", A::kUnwrap, false, kNone},
    {"h1", A::kKeep, false, kAlignAttributes},
    {"h2", A::kKeep, false, kAlignAttributes},
    {"h3", A::kKeep, false, kAlignAttributes},
    {"h4", A::kKeep, false, kAlignAttributes},
    {"h5", A::kKeep, false, kAlignAttributes},
    {"h6", A::kKeep, false, kAlignAttributes},
    {"head", A::kUnwrap, false, kNone},
    {"header", A::kKeep, false, kNone},
    {"hr", A::kKeep, true, kRuleAttributes},
    {"html", A::kUnwrap, false, kNone},
    {"i", A::kKeep, false, kNone},
    {"iframe", A::kDrop, false, kNone},
    {"img", A::kKeep, true, kImageAttributes},
    {"input", A::kUnwrap, true, kNone},
    {"ins", A::kKeep, false, kNone},
    {"kbd", A::kKeep, false, kNone},
    {"keygen", A::kUnwrap, true, kNone},
    {"li", A::kKeep, false, kListItemAttributes},
    {"link", A::kUnwrap, true, kNone},
    {"main", A::kKeep, false, kNone},
    {"mark", A::kKeep, false, kNone},
    {"math", A::kDropForeign, false, kNone},
    {"meta", A::kUnwrap, true, kNone},
    {"nav", A::kKeep, false, kNone},
    {"nobr", A::kKeep, false, kNone},
    {"noembed", A::kDrop, false, kNone},
    {"noframes", A::kDrop, false, kNone},
    {"noscript", A::kDrop, false, kNone},
    {"object", A::kUnwrap, false, kNone},
    {"ol", A::kKeep, false, kOrderedListAttributes},
    {"p", A::kKeep, false, kAlignAttributes},
    {"param", A::kUnwrap, true, kNone},
    {"pre", A::kKeep, false, kPreAttributes},
    {"q", A::kKeep, false, kNone},
    {"rp", A::kKeep, false, kNone},
    {"rt", A::kKeep, false, kNone},
    {"ruby", A::kKeep, false, kNone},
    {"s", A::kKeep, false, kNone},
    {"samp", A::kKeep, false, kNone},
    {"script", A::kDrop, false, kNone},
    {"section", A::kKeep, false, kNone},
    {"small", A::kKeep, false, kNone},
    {"source", A::kUnwrap, true, kNone},
    {"span", A::kKeep, false, kNone},
    {"strike", A::kKeep, false, kNone},
    {"strong", A::kKeep, false, kNone},
    {"style", A::kKeep, false, kNone},  // its text cleaned as a style sheet
    {"sub", A::kKeep, false, kNone},
    {"summary", A::kKeep, false, kNone},
    {"sup", A::kKeep, false, kNone},
    {"svg", A::kDropForeign, false, kNone},
    {"table", A::kKeep, false, kTableAttributes},
    {"tbody", A::kKeep, false, kSectionAttributes},
    {"td", A::kKeep, false, kCellAttributes},
    {"template", A::kDrop, false, kNone},
    {"tfoot", A::kKeep, false, kSectionAttributes},
    {"th", A::kKeep, false, kCellAttributes},
    {"thead", A::kKeep, false, kSectionAttributes},
    {"time", A::kKeep, false, kTimeAttributes},
    {"title", A::kDrop, false, kNone},
    {"tr", A::kKeep, false, kRowAttributes},
    {"track", A::kUnwrap, true, kNone},
    {"tt", A::kKeep, false, kNone},
    {"u", A::kKeep, false, kNone},
    {"ul", A::kKeep, false, kListAttributes},
    {"var", A::kKeep, false, kNone},
    {"wbr", A::kKeep, true, kNone},
}};
static_assert(SortedByName(kTags));
static_assert(kTags.size() == kTagRuleCount);
// Stops at the first name over the bound. The longest names here are blockquote and figcaption
// with 10 letters, so a bound of 10 passes and a bound of 9 fails at blockquote. A bound larger
// than needed passes too.
constexpr bool NoNameLongerThan(std::size_t longest) {
  for (const TagRule &rule : kTags) {
    if (rule.name.size() > longest) return false;
  }
  return true;
}
static_assert(NoNameLongerThan(kLongestTagName));

// Schemes are written without their colon, and must be asked for that way.
constexpr std::array<std::string_view, 3> kLinkSchemes = {"http", "https", "mailto"};
// These are subtypes, the part after "image/". Only the exact spelling counts: "jpeg" is found,
// "jpg" and "svg+xml" are not.
constexpr std::array<std::string_view, 4> kDataImageTypes = {"gif", "jpeg", "png", "webp"};

// Properties of text, boxes, tables and lists; none that places a box over
// the page (position, z-index), generates content or names a resource of
// its own (behavior, -moz-binding, list-style-image, border-image, cursor).
// A value with url() is dropped whatever its property.
constexpr std::array<CssProperty, 95> kCssProperties = {{
    {"background"},
    {"background-color"},
    {"border"},
    {"border-bottom"},
    {"border-bottom-color"},
    {"border-bottom-left-radius"},
    {"border-bottom-right-radius"},
    {"border-bottom-style"},
    {"border-bottom-width"},
    {"border-collapse"},
    {"border-color"},
    {"border-left"},
    {"border-left-color"},
    {"border-left-style"},
    {"border-left-width"},
    {"border-radius"},
    {"border-right"},
    {"border-right-color"},
    {"border-right-style"},
    {"border-right-width"},
    {"border-spacing"},
    {"border-style"},
    {"border-top"},
    {"border-top-color"},
    {"border-top-left-radius"},
    {"border-top-right-radius"},
    {"border-top-style"},
    {"border-top-width"},
    {"border-width"},
    {"box-sizing"},
    {"caption-side"},
    {"clear"},
    {"color"},
    {"column-count"},
    {"column-gap"},
    {"direction"},
    {"display"},
    {"empty-cells"},
    {"float"},
    {"font"},
    {"font-family"},
    {"font-size"},
    {"font-stretch"},
    {"font-style"},
    {"font-variant"},
    {"font-weight"},
    {"height"},
    {"letter-spacing"},
    {"line-height"},
    {"list-style"},
    {"list-style-position"},
    {"list-style-type"},
    {"margin"},
    {"margin-bottom"},
    {"margin-left"},
    {"margin-right"},
    {"margin-top"},
    {"max-height"},
    {"max-width"},
    {"min-height"},
    {"min-width"},
    {"opacity"},
    {"outline"},
    {"outline-color"},
    {"outline-style"},
    {"outline-width"},
    {"overflow"},
    {"overflow-wrap"},
    {"overflow-x"},
    {"overflow-y"},
    {"padding"},
    {"padding-bottom"},
    {"padding-left"},
    {"padding-right"},
    {"padding-top"},
    {"table-layout"},
    {"text-align"},
    {"text-decoration"},
    {"text-decoration-color"},
    {"text-decoration-line"},
    {"text-decoration-style"},
    {"text-indent"},
    {"text-overflow"},
    {"text-shadow"},
    {"text-transform"},
    {"unicode-bidi"},
    {"vertical-align"},
    {"visibility"},
    {"white-space"},
    {"width"},
    {"word-break"},
    {"word-spacing"},
    {"word-wrap"},
    {"writing-mode"},
    {"zoom"},
}};
static_assert(SortedByName(kCssProperties));

// Function names without the parenthesis. A function that is missing here, such as url or var, is
// answered with false.
constexpr std::array<std::string_view, 7> kValueFunctions = {"calc", "hsl", "hsla", "max",
                                                             "min",  "rgb", "rgba"};
constexpr std::array<std::string_view, 9> kSelectorFunctions = {
    "dir",         "is",   "lang", "not", "nth-child", "nth-last-child", "nth-last-of-type",
    "nth-of-type", "where"};

// Tags and properties are looked up for every tag and declaration: by hash
// (the lists are sorted, so their names are distinct).
constexpr NameTable kTagNames(kTags);
constexpr NameTable kCssPropertyNames(kCssProperties);
constexpr NameTable kGlobalAttributeNames(kGlobalAttributes);

// Looks up every row's name and requires its own row number back, since the Find functions below
// use that number directly as an index. Two rows with the same name cannot both pass, as one
// lookup gives one answer. N is deduced from both arguments, so a table and a list of different
// sizes do not compile.
template <typename Row, std::size_t N>
constexpr bool EveryRowFound(const NameTable<N> &table, const std::array<Row, N> &rows) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table.Find(rows[i].name) != i) return false;
  }
  return true;
}
static_assert(EveryRowFound(kTagNames, kTags));
static_assert(EveryRowFound(kCssPropertyNames, kCssProperties));
// kGlobalAttributes has no order check, so this is the assertion that would catch a name listed
// twice in it.
static_assert(EveryRowFound(kGlobalAttributeNames, kGlobalAttributes));

}  // namespace

// Null means the tag is not listed, which differs from a listed tag whose action is to drop or
// unwrap it.
const TagRule *FindTag(std::string_view name) {
  const std::size_t found = kTagNames.Find(name);
  return found == kTagNames.kNotFound ? nullptr : &kTags[found];
}

// Subtracts addresses, so the rule must be a row of kTags itself, as FindTag and TagRules give it;
// a copy of a row would yield a meaningless number. For the rule of "abbr", the second row, the
// result is 1.
std::size_t TagIndex(const TagRule &rule) { return static_cast<std::size_t>(&rule - kTags.data()); }
// The rows come in the order that TagIndex numbers them.
std::span<const TagRule> TagRules() { return kTags; }

// Null means the attribute is not allowed on this tag. For img, "src" is met in the tag's own list
// and gives kImage; "id" is not there, so the global list answers with kName. If a name stood in
// both lists, the tag's own rule would win. The tag's action is not looked at here.
const AttributeRule *FindAttribute(const TagRule &tag, std::string_view name) {
  // A tag's own few first (compared without a call of memcmp), then the
  // global ones by hash.
  for (const AttributeRule &rule : tag.attributes) {
    if (SameName(rule.name, name)) return &rule;
  }
  const std::size_t found = kGlobalAttributeNames.Find(name);
  return found == kGlobalAttributeNames.kNotFound ? nullptr : &kGlobalAttributes[found];
}

bool IsLinkScheme(std::string_view scheme) { return Contains(kLinkSchemes, scheme); }
bool IsDataImageType(std::string_view subtype) { return Contains(kDataImageTypes, subtype); }

// Names are matched whole, so a listed shorthand does not admit its longhands: "border" is found
// while "border-image" gives null. A result speaks for the name only and says nothing about the
// value.
const CssProperty *FindCssProperty(std::string_view name) {
  const std::size_t found = kCssPropertyNames.Find(name);
  return found == kCssPropertyNames.kNotFound ? nullptr : &kCssProperties[found];
}

bool IsValueFunction(std::string_view name) { return Contains(kValueFunctions, name); }
// Covers functional selectors only by name, so "not" is accepted and "has" is refused, whatever
// their arguments.
bool IsSelectorFunction(std::string_view name) { return Contains(kSelectorFunctions, name); }

}  // namespace msgview::html
