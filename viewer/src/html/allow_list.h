// What a stranger's HTML may keep: the tags, the attributes of each, the URL
// schemes of a link, the CSS properties and functions. Each is a table; a
// new entry is a row. Anything not in them is dropped.
#ifndef MSGVIEW_HTML_ALLOW_LIST_H
#define MSGVIEW_HTML_ALLOW_LIST_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace msgview::html {

enum class TagAction : uint8_t {
  kKeep,         // written, with the attributes on its list
  kUnwrap,       // the tag dropped, its content kept
  kDrop,         // dropped with all its content
  kDropForeign,  // svg and math: dropped with their content, read as foreign content
};

enum class AttributeKind : uint8_t {
  kText,   // written as it is (quoted, escaped)
  kCss,    // style: its declarations cleaned (css.h)
  kLink,   // a URL followed when clicked: kLinkSchemes, or "#fragment" (prefixed)
  kImage,  // an image's URL: cid:, data:image/..;base64, or a placeholder
  kName,   // an id or an anchor's name: written after kNamePrefix
};

// Before the sender's ids and anchor names, and after the '#' of a link to
// one of them.
inline constexpr std::string_view kNamePrefix = "msgview-";

struct AttributeRule {
  std::string_view name;
  AttributeKind kind;
};

struct TagRule {
  std::string_view name;
  TagAction action;
  bool is_void;                               // written without an end tag
  std::span<const AttributeRule> attributes;  // beside kGlobalAttributes
};

// The rule of a tag by its lower-case name; null for a tag no list names,
// which is unwrapped.
const TagRule *FindTag(std::string_view name);
// The tags' rules are the rows of one table: a rule's index in it, below
// kTagRuleCount, for what is kept by tag.
inline constexpr std::size_t kTagRuleCount = 108;
// No tag on the list has a longer name.
inline constexpr std::size_t kLongestTagName = 10;
std::size_t TagIndex(const TagRule &rule);
// Every rule, at its index.
std::span<const TagRule> TagRules();
// The rule of an attribute of a kept tag: its own, then the global ones;
// null when it is dropped.
const AttributeRule *FindAttribute(const TagRule &tag, std::string_view name);
// A link's scheme (lower case) that may stay.
bool IsLinkScheme(std::string_view scheme);
// An image type of a data: URL that may stay ("png", "jpeg", ...).
bool IsDataImageType(std::string_view subtype);

struct CssProperty {
  std::string_view name;
};
// A CSS property by its lower-case name; null when it is dropped.
const CssProperty *FindCssProperty(std::string_view name);
// Functions a kept value may call (rgb(), calc(), ...) and that a selector
// may hold (:not(), :nth-child(), ...).
bool IsValueFunction(std::string_view name);
bool IsSelectorFunction(std::string_view name);

}  // namespace msgview::html

#endif
