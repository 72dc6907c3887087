/*
 * Chooses the body record to show, reads its stream and turns it into UTF-8 HTML or text.
 * BodyParts gathers the records as they come; ReadShownBody asks it for the chosen one, decodes an
 * HTML stream through DecodeBody or hands RTF to the RTF reader, and tells through kind whether a
 * formatted body came out. Decoding and the HTML-to-text conversion both write through Utf8Out,
 * which holds a high surrogate back until the next unit, so both must end with Flush. The
 * reference lists are made from the finished HTML, at once or later by FindReferences.
 */
#include "shown_body.h"

#include <cstring>
#include <optional>
#include <unordered_set>

#include "byte_scan.h"
#include "codepages/codepage.h"
#include "codepages/iso2022jp.h"
#include "html/html_text.h"
#include "references.h"
#include "render/document_access.h"
#include "render/escape.h"
#include "rtf/rtf_body.h"

namespace msgview {
namespace {

namespace cp = msgfilter::codepages;

bool IsBody(uint32_t kind) {
  return kind == VW_PART_HTML_BODY || kind == VW_PART_RTF_BODY || kind == VW_PART_PLAIN_BODY;
}

// UTF-16 units to UTF-8, pairs joined, a lone surrogate as U+FFFD.
class Utf8Out {
 public:
  explicit Utf8Out(std::string *out) : out_(out) {}
  void Unit(uint32_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
      // Two high surrogates in a row: the one held back can no longer pair, so it goes out as
      // U+FFFD and the new one waits.
      if (high_ != 0) AppendUtf8(out_, 0xFFFD);
      high_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out_, high_ != 0 ? 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
      high_ = 0;
      return;
    }
    Flush();
    AppendUtf8(out_, unit);
  }
  void Flush() {
    if (high_ != 0) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }
  // Units below 0x80, the same as Unit for each (they close no pair).
  void Ascii(std::string_view run) {
    Flush();
    out_->append(run);
  }
  void Ascii(char unit) {
    Flush();
    out_->push_back(unit);
  }

 private:
  std::string *out_;
  // The high surrogate waiting for its partner; 0 means none, which no surrogate equals.
  uint32_t high_ = 0;
};

// The sink of HtmlText: its text as UTF-8 lines.
struct TextSink {
  // Appends to the same string as `text`, so a surrogate held in here must be flushed before
  // anything is written through `text` directly, or the two would change places.
  Utf8Out out;
  std::string *text;
  void Char(uint16_t unit) { out.Unit(unit); }
  void Tab() {
    out.Flush();
    *text += '\t';
  }
  void LineBreak() {
    out.Flush();
    *text += '\n';
  }
};

// The text of UTF-8 HTML, as the filter makes a body of an HTML one.
std::string TextOfHtml(std::string_view html) {
  std::string text;
  TextSink sink{Utf8Out(&text), &text};
  msgfilter::html::HtmlText<TextSink> converter(sink);
  const cp::CodePage &page = *cp::FindCodePage(65001);
  const auto *bytes = reinterpret_cast<const uint8_t *>(html.data());
  std::size_t at = 0;
  while (at < html.size()) {
    const cp::DecodedChar d = cp::Decode(page, bytes + at, html.size() - at, true);
    // A decoder that takes no bytes would keep the loop here for ever.
    if (d.consumed == 0) break;
    for (uint8_t i = 0; i < d.units; ++i) converter.Feed(d.unit[i]);
    at += d.consumed;
  }
  converter.Finish();
  // Only after Finish, which may still hand units to the sink.
  sink.out.Flush();
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// CR LF and a lone CR both become one LF, and text that is not empty ends in one: "a\r\nb\rc"
// gives "a\nb\nc\n". Empty text stays empty, which ReadShownBody relies on to tell that there is
// no body.
std::string WithLf(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hexadecimal digits after it stays as written: "a%40b" gives "a@b", while "50%"
// and "%zz" are unchanged.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns a view into the caller's characters. Blanks are trimmed first so that the brackets are
// at the ends, and brackets go only as a pair: " <a@b> " gives "a@b", "<a@b" stays.
std::string_view Unbracketed(std::string_view id) {
  while (!id.empty() && (id.front() == ' ' || id.front() == '\t')) id.remove_prefix(1);
  while (!id.empty() && (id.back() == ' ' || id.back() == '\t')) id.remove_suffix(1);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  return id;
}

}  // namespace

void BodyParts::Add(const PartRecord &record) {
  if (!IsBody(record.kind)) return;
  BodyPart part;
  part.kind = record.kind;
  part.flags = record.flags;
  part.codePage = record.codePage;
  part.dataSize = record.dataSize;
  // The length is bounded because a path that fills the whole field has no terminator. A record
  // without a path names no stream to read and is dropped below.
  part.path.assign(record.path, strnlen(record.path, VW_ATTACH_PATH_SIZE));
  if (part.path.empty()) return;
  parts_.push_back(std::move(part));
}

// The pointer goes into parts_, so a later Add may leave it dangling.
const BodyPart *BodyParts::Shown() const {
  for (const BodyPart &part : parts_) {
    if ((part.flags & VW_PART_SHOWN) == 0) continue;
    // The flagged one when it is formatted; else the next formatted one
    // before a plain body.
    for (const BodyPart *p = &part; p != parts_.data() + parts_.size(); ++p) {
      // A flagged plain body ends the search with null, even when formatted records exist.
      if (p->kind == VW_PART_PLAIN_BODY) return nullptr;
      if (p->kind == VW_PART_HTML_BODY || p->kind == VW_PART_RTF_BODY) return p;
    }
    return nullptr;
  }
  // Nothing is flagged: the outer loop is over kinds, so an HTML record wins even over an RTF one
  // that was added before it.
  for (const uint32_t kind : {VW_PART_HTML_BODY, VW_PART_RTF_BODY}) {
    for (const BodyPart &part : parts_) {
      if (part.kind == kind) return &part;
    }
  }
  return nullptr;
}

std::string DecodeBody(std::string_view bytes, uint32_t codePage, bool wide) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  Utf8Out utf8(&out);
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  if (wide) {
    // An odd last byte is half a unit and is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint32_t unit = data[i] | (static_cast<uint32_t>(data[i + 1]) << 8);
      if (unit < 0x80) {
        utf8.Ascii(static_cast<char>(unit));
      } else {
        utf8.Unit(unit);
      }
    }
    utf8.Flush();
    return out;
  }
  cp::Iso2022JpState iso{};
  // ISO-2022-JP switches character sets by escape sequences, so a byte below 0x80 may be half of a
  // two-byte character. It therefore keeps a state across calls and must not take the ASCII
  // shortcut in the loop.
  const bool iso2022 = cp::IsIso2022JpCodePage(codePage);
  const cp::CodePage *page = cp::FindCodePage(codePage);
  if (page == nullptr) page = cp::FindCodePage(1252);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!iso2022) {
      // Every page decodes 0x00 to 0x7F as themselves (codepages/codepage.h):
      // a run of them goes out at once.
      const std::size_t run = FindHighOrAnyOf<>(bytes.data(), at, bytes.size());
      if (run > at) {
        utf8.Ascii(bytes.substr(at, run - at));
        at = run;
        continue;
      }
    }
    const cp::DecodedChar d = iso2022 ? cp::DecodeIso2022Jp(iso, data + at, bytes.size() - at, true)
                                      : cp::Decode(*page, data + at, bytes.size() - at, true);
    if (d.consumed == 0) break;
    for (uint8_t i = 0; i < d.units; ++i) utf8.Unit(d.unit[i]);
    at += d.consumed;
  }
  utf8.Flush();
  return out;
}

std::vector<std::string> CidReferences(std::string_view html) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  // Searching for the colon and looking back three bytes finds "cid" in either case with one plain
  // search.
  for (std::size_t colon = html.find(':'); colon != std::string_view::npos;
       colon = html.find(':', colon + 1)) {
    if (colon < 3 || (html[colon - 3] | 0x20) != 'c' || (html[colon - 2] | 0x20) != 'i' ||
        (html[colon - 1] | 0x20) != 'd') {
      continue;
    }
    const std::size_t at = colon - 3;
    // A URL's start: after a quote, '=', '(' or a space.
    if (at > 0) {
      const char before = html[at - 1];
      if (before != '"' && before != '\'' && before != '=' && before != '(' && before != ' ' &&
          before != '\t' && before != '\n' && before != '\r') {
        continue;
      }
    }
    const std::size_t begin = at + 4;
    std::size_t end = begin;
    while (end < html.size()) {
      const char e = html[end];
      if (e == '"' || e == '\'' || e == ')' || e == '>' || e == ' ' || e == '\t' || e == '\n' ||
          e == '\r' || e == '<') {
        break;
      }
      ++end;
    }
    std::string id = PercentDecoded(html.substr(begin, end - begin));
    // Duplicates are judged after decoding, so "cid:a%40b" and "cid:a@b" count once.
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back(std::move(id));
    if (out.size() == kMaxCidReferences) break;
  }
  return out;
}

// The brackets are taken off both sides, and the rest must be equal byte for byte, case included.
// An empty id matches nothing, not even an empty reference.
bool ContentIdMatches(std::string_view contentId, std::string_view reference) {
  const std::string_view id = Unbracketed(contentId);
  return !id.empty() && id == Unbracketed(reference);
}

// Each list is made at most once: its flag is cleared as it is made, and a body whose flag was
// never set is left alone. The two are independent, so a caller may ask for one now and the other
// later.
void FindReferences(ShownBody *shown, bool cids, bool urls) {
  if (cids && shown->cidsPending) {
    shown->cidsPending = false;
    shown->references = CidReferences(shown->html);
  }
  if (urls && shown->urlsPending) {
    shown->urlsPending = false;
    shown->urls = SourceUrls(shown->html);
  }
}

ShownBody ReadShownBody(DocumentAccess &access, const BodyParts &parts, bool hasPlain,
                        uint32_t messageCodePage, std::size_t limit, bool findReferences) {
  ShownBody shown;
  const BodyPart *part = parts.Shown();
  if (part == nullptr) return shown;
  std::optional<std::string> bytes = access.ReadStream(part->path, limit);
  // A stream that cannot be read leaves kind at kNone, the same result as having no formatted
  // body.
  if (!bytes) return shown;
  shown.sourceKind = part->kind;
  if (part->kind == VW_PART_HTML_BODY) {
    // Zero bytes may be cut from the end only of a byte-oriented page: in UTF-16LE the last 'e' is
    // 65 00, and cutting there would halve it. A wide terminator is removed after decoding
    // instead.
    const bool wide = (part->flags & VW_PART_WIDE) != 0;
    // The stream may end with the terminator of a string.
    if (!wide) {
      while (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
    }
    shown.html = DecodeBody(*bytes, part->codePage != 0 ? part->codePage : messageCodePage, wide);
    while (!shown.html.empty() && shown.html.back() == '\0') shown.html.pop_back();
    shown.kind = ShownBody::Kind::kHtml;
    // The bytes are moved from here, so this must follow DecodeBody, which reads them.
    shown.storedHtml = wide ? shown.html : std::move(*bytes);
    // Set before FindReferences is called, since it acts only on pending lists.
    shown.cidsPending = shown.urlsPending = true;
    if (findReferences) FindReferences(&shown, true, true);
    return shown;
  }
  rtf::RtfBodyOptions options;
  options.rtf_limit = limit;
  // The text only for a message without a plain one.
  options.text = !hasPlain;
  rtf::RtfBody body = rtf::ReadRtfBody(*bytes, options);
  for (const std::string &notice : body.notices) access.Warn("RTF body: " + notice);
  // A damaged stream gives way to the plain body; without one, whatever the reader still returned
  // is used. The notices have been passed on by then in both cases.
  if (body.status != rtf::DecompressStatus::kOk && hasPlain) return shown;
  switch (body.kind) {
    case rtf::BodyKind::kHtml:
      shown.kind = ShownBody::Kind::kHtml;
      shown.html = std::move(body.html);
      if (!hasPlain) shown.text = TextOfHtml(shown.html);
      shown.cidsPending = shown.urlsPending = true;
      if (findReferences) FindReferences(&shown, true, true);
      break;
    case rtf::BodyKind::kText:
      shown.kind = ShownBody::Kind::kText;
      shown.text = WithLf(std::move(body.text));
      break;
    case rtf::BodyKind::kRtf:
      // HTML made from ordinary RTF sets no pending flag, so its reference lists stay empty and
      // FindReferences does nothing for it.
      shown.kind = ShownBody::Kind::kHtml;
      shown.html = std::move(body.html);
      if (!hasPlain) shown.text = WithLf(std::move(body.text));
      break;
  }
  // An RTF that gave neither HTML nor text counts as no formatted body, so kind never promises
  // content that is not there.
  if (shown.html.empty() && shown.text.empty() && shown.kind != ShownBody::Kind::kNone) {
    shown.kind = ShownBody::Kind::kNone;
  }
  return shown;
}

}  // namespace msgview
