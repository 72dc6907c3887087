// msgview: a message's HTML body made safe to show. The body is a
// stranger's HTML: read as a browser reads it (the HTML standard's
// tokenizer), then written again from its tokens through an allow-list, so
// that nothing in it runs and nothing reaches the network. Text is escaped,
// attributes quoted and escaped, every element closed: no byte of the input
// reaches the output as it was written.
//
// Scripts, event handlers, forms and their controls, frames, objects,
// embeds, base, meta, link, svg and math are dropped; so are URLs other
// than http, https, mailto and fragments in links, and CSS that loads or
// runs anything. Tables, inline styles, classes and <style> blocks (cleaned)
// keep the sender's layout. A link opens in a new tab, without opener or
// referrer; ids and anchor names are written after "msgview-", and so are
// the links to them ("#part" is "#msgview-part"). An image loads only from the message itself: a
// cid: reference (or a relative URL, which an attachment's Content-Location may name) is handed to
// `resolve_image` (with `resolve_absolute`, any other URL too, which shows only as the data:image
// or blob: URL it gives: an absolute Content-Location); a data:image URL stays; every other image
// is a placeholder: <span class="msgview-remote-image">ALT</span>.
#ifndef MSGVIEW_SANITIZE_H
#define MSGVIEW_SANITIZE_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace msgview {

struct SanitizeOptions {
  // An image's URL as the body writes it ("cid:part1.0203@example.com", or a
  // relative "image001.png"): the URL that shows it (a data:image or a blob:
  // URL; a cid: or relative URL left as it is), or "" for its placeholder. Unset: every such
  // image is a placeholder.
  std::function<std::string(std::string_view url)> resolve_image;
  // An absolute image URL (http:, file:, ...) is handed to resolve_image as
  // well, and shows only as the data:image or blob: URL it gives: the
  // message's own part that an attachment's content location names.
  bool resolve_absolute = false;
  // A document of its own (doctype, head with the charset, body) rather than
  // a fragment meant for the inside of a <div>.
  bool whole_document = false;
  // A class name: the body's <style> rules then apply only inside an
  // element of that class ("p.x" is ".SCOPE p.x", "body" is ".SCOPE"), so
  // that they cannot restyle the page around the body, which the caller
  // puts in such an element. Empty: the rules are written as they are.
  std::string style_scope;
  // Elements open at once; a deeper start tag is dropped, its text kept.
  std::size_t max_depth = 256;
  // An attribute's value; a longer one is dropped. A data:image URL in an
  // image's src may be up to max_data_image.
  std::size_t max_attribute = 64 * 1024;
  std::size_t max_data_image = 16 * 1024 * 1024;
  // A <style> element's text; a longer one is dropped.
  std::size_t max_style_sheet = 1024 * 1024;
};

struct SanitizeReport {
  // Each image URL handed to resolve_image (cid: and relative ones), once,
  // in the order the body first uses them: the attachments the body shows.
  std::vector<std::string> image_references;
  // Images shown as a placeholder: remote ones, and references
  // resolve_image did not resolve.
  std::size_t images_blocked = 0;
  // CSS declarations and rules dropped for a URL they would load.
  std::size_t css_urls_dropped = 0;
  // What was cut for a bound (depth, attribute or style sheet size, the
  // attributes of a tag), each kind once: "nesting deeper than 256 elements:
  // deeper tags dropped, their text kept".
  std::vector<std::string> notices;
};

// `html` is UTF-8 (the body's charset decoded); an invalid sequence is read
// as U+FFFD. Linear in the input, its memory bounded by the input and the
// options' limits. `report` may be null.
std::string SanitizeHtml(std::string_view html, const SanitizeOptions &options,
                         SanitizeReport *report);

}  // namespace msgview

#endif
