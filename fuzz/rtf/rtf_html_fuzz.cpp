// rtf_html_fuzz: arbitrary bytes as RTF through RtfToHtml and RtfToText.
// Checks: UTF-8 throughout; the HTML is only the converter's own elements,
// each closed in order (a stack of open names), with every attribute value
// quoted and no '<' in the text; an href only of the allowed kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "rtf/rtf_html.h"

namespace {

bool IsVoid(std::string_view name) { return name == "br" || name == "img"; }
bool IsKnown(std::string_view name) {
  static constexpr std::string_view kNames[] = {"p",    "br", "b",   "i",   "u",  "s",
                                                "span", "a",  "ul",  "ol",  "li", "table",
                                                "tr",   "td", "img", "sup", "sub"};
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// Attributes: name="value" pairs, values without '"' '<' '>'.
void CheckAttributes(std::string_view name, std::string_view rest) {
  while (!rest.empty()) {
    if (rest.front() != ' ') std::abort();
    rest.remove_prefix(1);
    const std::size_t eq = rest.find("=\"");
    if (eq == std::string_view::npos) std::abort();
    const std::string_view attribute = rest.substr(0, eq);
    rest.remove_prefix(eq + 2);
    const std::size_t end = rest.find('"');
    if (end == std::string_view::npos) std::abort();
    const std::string_view value = rest.substr(0, end);
    if (value.find_first_of("<>") != std::string_view::npos) std::abort();
    if (attribute == "href") {
      // Entities are only &amp; &lt; &gt; &quot; &#39;: undo &amp; to check the scheme.
      std::string url(value);
      for (std::size_t at = 0; (at = url.find("&amp;", at)) != std::string::npos; ++at) {
        url.erase(at + 1, 4);
      }
      if (name != "a" || !msgview::rtf::IsAllowedHref(url)) std::abort();
    }
    if (attribute == "src" && !value.starts_with("data:image/png;base64,") &&
        !value.starts_with("data:image/jpeg;base64,")) {
      std::abort();
    }
    rest.remove_prefix(end + 1);
  }
}

void CheckHtml(std::string_view html) {
  std::vector<std::string_view> open;
  std::size_t at = 0;
  while ((at = html.find_first_of("<>", at)) != std::string_view::npos) {
    if (html[at] == '>') std::abort();  // text holds no '>'
    const std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) std::abort();
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.starts_with('/')) {
      if (open.empty() || open.back() != tag.substr(1)) std::abort();
      open.pop_back();
      continue;
    }
    const std::size_t space = tag.find(' ');
    const std::string_view name = tag.substr(0, space);
    if (!IsKnown(name)) std::abort();
    CheckAttributes(name, space == std::string_view::npos ? "" : tag.substr(space));
    if (!IsVoid(name)) open.push_back(name);
  }
  if (!open.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace msgview::rtf;
  const std::string rtf =
      "{\\rtf1\\ansi " + std::string(reinterpret_cast<const char *>(data), size);
  HtmlOptions options;
  options.limits.depth = 64;
  const Converted html = RtfToHtml(rtf, options);
  rtf_fuzz::CheckUtf8(html.text);
  CheckHtml(html.text);
  options.limits.output = 512;
  const Converted small = RtfToHtml(rtf, options);
  rtf_fuzz::CheckUtf8(small.text);
  CheckHtml(small.text);
  rtf_fuzz::CheckUtf8(RtfToText(rtf).text);
  return 0;
}
