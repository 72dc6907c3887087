/*
 * Works out from the stored properties of a message file which JSON object a rendering of it
 * should contain, and lists where an actual JSON value departs from that. Expect settles the code
 * page first, since the strings are decoded with it, then fills the object key by key and gathers
 * remarks in one list of notes. Sender and recipients are read before X.500 addresses are
 * resolved, because one party may supply the address of another. In the expected object a null
 * member means that the key must be absent, while a key left out is not checked at all. Compare
 * rests on that difference.
 */
#include "expectations.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "properties.h"
#include "rtf/lzfu.h"
#include "text.h"

namespace corpusjson {
namespace {

using jsoncheck::Value;
using Kind = jsoncheck::Value::Kind;

Value Null() { return Value{}; }

// Only missing text becomes null. An empty string stays a string and has to be matched as one.
Value Str(const std::optional<std::string> &text) {
  if (!text) return Null();
  Value v;
  v.kind = Kind::kString;
  v.string = *text;
  return v;
}

Value Num(double number) {
  Value v;
  v.kind = Kind::kNumber;
  v.number = number;
  return v;
}

Value Bool(bool boolean) {
  Value v;
  v.kind = Kind::kBool;
  v.boolean = boolean;
  return v;
}

Value Obj() {
  Value v;
  v.kind = Kind::kObject;
  return v;
}

// An empty list becomes null, so the key must then be absent, and an actual [] counts as a
// difference.
Value Arr(std::vector<Value> items) {
  if (items.empty()) return Null();
  Value v;
  v.kind = Kind::kArray;
  v.array = std::move(items);
  return v;
}

// Appends without looking for the key. A second Put of the same key would add a second member, and
// CompareAt would check both.
void Put(Value *object, const std::string &key, Value value) {
  object->object.emplace_back(key, std::move(value));
}

bool StartsWithNoCase(const std::string &text, const std::string &prefix) {
  // The size test comes first because std::equal reads as many characters of text as the prefix
  // has. The casts are needed since tolower is undefined for negative char values.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The first matching prefix wins, whatever its case: "ipm.note.custom" gives "note". The meeting
// prefix includes its final dot, so "IPM.Schedule.Meeting" alone falls through to "message", as
// does an empty class.
std::string KindOf(const std::string &klass) {
  // TaskRequest before Task: the longer prefix first.
  static const std::pair<const char *, const char *> kKinds[] = {
      {"IPM.Note", "note"},
      {"IPM.Appointment", "appointment"},
      {"IPM.Schedule.Meeting.", "meeting request"},
      {"IPM.Contact", "contact"},
      {"IPM.DistList", "distribution list"},
      {"IPM.TaskRequest", "task request"},
      {"IPM.Task", "task"},
      {"IPM.Activity", "journal"},
      {"IPM.StickyNote", "sticky note"},
      {"IPM.Post", "post"},
      {"REPORT.", "report"},
  };
  for (const auto &[prefix, kind] : kKinds) {
    if (StartsWithNoCase(klass, prefix)) return kind;
  }
  return "message";
}

// One storage's strings in its code page.
class Reader {
 public:
  // Keeps a reference and no copy, so the Properties object must outlive the Reader.
  Reader(const Properties &props, uint32_t codePage) : props_(props), codePage_(codePage) {}
  std::optional<std::string> Line(uint16_t id) const {
    const auto text = props_.Text(id, codePage_);
    return text ? OneLine(*text) : std::nullopt;
  }
  std::optional<std::string> Body(uint16_t id) const {
    const auto text = props_.Text(id, codePage_);
    return text ? BodyText(*text) : std::nullopt;
  }
  const Properties &props() const { return props_; }
  uint32_t codePage() const { return codePage_; }

 private:
  const Properties &props_;
  uint32_t codePage_;
};

// The candidates are all computed before the call. Their order settles which one is preferred, not
// which ones are read.
std::optional<std::string> First(std::initializer_list<std::optional<std::string>> values) {
  for (const auto &v : values) {
    if (v) return v;
  }
  return std::nullopt;
}

// The SMTP address inside a one-off entry id (flags, the one-off UID
// 812B1FA4BEA310199D6E00DD010F5402, version, flags with 0x8000 for UTF-16,
// then name, address type and address, each zero-terminated).
std::optional<std::string> OneOffSmtp(const Properties &props, uint16_t id, uint32_t codePage) {
  const auto bytes = props.Bytes(id, kTypeBinary);
  static const std::string kUid("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02",
                                16);
  // The fixed part takes 4 + 16 + 2 + 2 = 24 bytes, and the strings start right after it. Shorter
  // data or another UID yields no address.
  if (!bytes || bytes->size() < 24 || bytes->compare(4, 16, kUid) != 0) return std::nullopt;
  // The flags at bytes 22 and 23 are little-endian, so 0x8000 is the top bit of byte 23.
  const bool wide = (static_cast<uint8_t>((*bytes)[23]) & 0x80) != 0;
  const std::size_t step = wide ? 2 : 1;
  std::vector<std::string> strings;
  std::size_t at = 24;
  // Cuts out name, address type and address. Wide text is stepped through two bytes at a time,
  // since "A" with its end is 41 00 00 00: going byte by byte would see a zero pair at offset 1,
  // one byte too early.
  while (strings.size() < 3) {
    std::size_t end = at;
    while (end + step <= bytes->size() &&
           !((*bytes)[end] == 0 && (!wide || (*bytes)[end + 1] == 0))) {
      end += step;
    }
    // A string without its terminator makes the whole entry id unusable, even if the strings
    // before it were complete.
    if (end + step > bytes->size()) return std::nullopt;
    strings.push_back(bytes->substr(at, end - at));
    at = end + step;
  }
  const auto decode = [&](const std::string &raw) {
    return wide ? std::optional<std::u32string>(FromUtf16(raw)) : FromCodePage(raw, codePage);
  };
  const auto type = decode(strings[1]);
  const auto address = decode(strings[2]);
  // Other address types are refused here, so that callers fall back to their next candidate.
  if (!type || !address || Utf8(*type) != "SMTP") return std::nullopt;
  return OneLine(*address);
}

// Both keys are put even when a value is missing: the null then demands that the actual party lack
// that key.
Value PartyOf(const std::optional<std::string> &name, const std::optional<std::string> &address) {
  Value party = Obj();
  Put(&party, "name", Str(name));
  Put(&party, "address", Str(address));
  return party;
}

// Where the streams give a party no internet address: the address of a
// mailbox in the transport headers' (0x007D) From, Sender, To or Cc that
// shows the same name ("Name <address>", the name maybe quoted), when
// they show that name with one address only.
// The transport headers (0x007D) unfolded, one line a header: a line that
// begins with white space continues the one before; an empty one ends them.
std::optional<std::vector<std::string>> HeaderLines(const Reader &r) {
  const auto headers = r.props().Text(0x007D, 1252);  // internet headers are ASCII
  if (!headers) return std::nullopt;
  std::vector<std::string> lines;
  std::string text = Utf8(*headers);
  // A last line without a line break is taken up to the end of the text. Setting at to end + 1
  // then ends the loop.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (line.empty()) break;
    // The continuation is joined with its white space kept, so "To: a," followed by " b" becomes
    // "To: a, b". A first line that begins with white space has nothing to continue and stands as
    // its own line.
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back() += line;
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

std::optional<std::string> AddressInHeaders(const Reader &r, const std::optional<std::string> &name,
                                            const std::optional<std::string> &address) {
  // An address with an @ that does not begin with "/" is kept as it is. The headers are consulted
  // only when the address is missing or of another form.
  if (address && address->find('@') != std::string::npos && address->front() != '/') {
    return address;
  }
  const auto headerLines = HeaderLines(r);
  if (!name || !headerLines) return address;
  const std::vector<std::string> &lines = *headerLines;
  // A set, so that one address repeated in several headers still counts as a single one.
  std::set<std::string> found;
  for (const std::string &line : lines) {
    std::string lower = line.substr(0, line.find(':'));
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "from" && lower != "sender" && lower != "to" && lower != "cc") continue;
    for (const std::string &shown : {"\"" + *name + "\" <", "'" + *name + "' <", *name + " <"}) {
      // Goes on after each hit, since one header may show the same name several times with
      // different addresses.
      for (std::size_t at = line.find(shown); at != std::string::npos;
           at = line.find(shown, at + 1)) {
        const std::size_t open = at + shown.size();
        const std::size_t close = line.find('>', open);
        if (close != std::string::npos) found.insert(line.substr(open, close - open));
      }
    }
  }
  // With two or more different addresses the name is ambiguous, and the stored address, or none,
  // is returned.
  if (found.size() == 1) return *found.begin();
  return address;
}

Value FromOf(const Reader &r, std::vector<std::string> *notes) {
  const auto representing = r.Line(0x0042);
  const auto sender = r.Line(0x0C1A);
  if (representing && sender && *representing != *sender) {
    notes->push_back("sent-representing name \"" + *representing + "\" is not the sender's \"" +
                     *sender + "\"");
  }
  // A party's own address: the SMTP one when stored, else that of its
  // one-off entry id, else the stored one.
  const auto representingAddress =
      First({r.Line(0x5D02), OneOffSmtp(r.props(), 0x0041, r.codePage()), r.Line(0x0065)});
  // The same preference as for the representing party, read from the sender's own properties.
  const auto senderAddress =
      First({r.Line(0x5D01), OneOffSmtp(r.props(), 0x0C19, r.codePage()), r.Line(0x0C1F)});
  const auto name = First({representing, sender});
  // The address has to belong to the name that is shown. A representing name without an address
  // therefore does not simply borrow the sender's; both parties are tried only when neither has a
  // name.
  auto address = representing ? representingAddress
                 : sender     ? senderAddress
                              : First({representingAddress, senderAddress});
  // A party is the same as another when its entry id or its search key is,
  // byte for byte: then a representing name without an address takes the
  // sender's.
  const auto same = [&r](uint16_t first, uint16_t second) {
    const auto a = r.props().Bytes(first, kTypeBinary);
    const auto b = r.props().Bytes(second, kTypeBinary);
    // Two missing or two empty values prove nothing, so they do not count as the same party.
    return a && b && !a->empty() && *a == *b;
  };
  if (representing && !representingAddress && (same(0x0041, 0x0C19) || same(0x003B, 0x0C1D))) {
    notes->push_back("the sent-representing party, without an address, is the sender");
    address = senderAddress;
  }
  if (!name && !address) return Null();
  // The headers are the last resort, used after the stored addresses of the chosen party have been
  // tried.
  return PartyOf(name, AddressInHeaders(r, name, address));
}

uint32_t CodePageOf(const Properties &props, uint32_t fallback, const char *what,
                    std::vector<std::string> *notes) {
  const auto page = props.Fixed(0x3FFD, kTypeLong);
  const auto locale = props.Fixed(0x3FF1, kTypeLong);
  const auto internet = props.Fixed(0x3FDE, kTypeLong);
  // The stored code page goes before the one derived from the locale, and the fallback serves when
  // both are absent. 0x3FDE is only written into the note and has no part in the choice.
  const uint32_t chosen = page     ? static_cast<uint32_t>(*page)
                          : locale ? AnsiCodePageOf(static_cast<uint32_t>(*locale))
                                   : fallback;
  std::string note = std::string(what) + ": code page " + std::to_string(chosen) + " (0x3FFD " +
                     (page ? std::to_string(*page) : "absent") + ", 0x3FF1 " +
                     (locale ? std::to_string(*locale) : "absent") + ", 0x3FDE " +
                     (internet ? std::to_string(*internet) : "absent") + ")";
  // Converting an empty text probes the code page alone, as there are no input bytes that could
  // fail.
  if (!FromCodePage("", chosen)) note += " unknown to iconv: 1252 used";
  notes->push_back(note);
  return chosen;
}

// Serves the top message and embedded ones alike, so it fills only the keys checked for both. For
// an embedded message, times, recipients and bodies are left out and thus not compared.
Value MessageOf(const Properties &props, uint32_t codePage, std::vector<std::string> *notes) {
  const Reader r(props, codePage);
  Value message = Obj();
  const auto klass = props.Text(0x001A, codePage);
  // A message without a class is looked up as an empty string, which gives the kind "message".
  Put(&message, "kind", Str(KindOf(klass ? Utf8(*klass) : "")));
  Put(&message, "subject", Str(r.Line(0x0037)));
  Put(&message, "from", FromOf(r, notes));
  return message;
}

// The recipients of the To, Cc and Bcc lists, in storage order.
// `known` gathers each recipient's X.500 address (0x3003, "/o=...") with
// the internet address it shows.
void Recipients(const corpus::GsfMessage &file, const Properties &top, uint32_t codePage,
                std::vector<std::string> *notes, std::vector<Value> (&byType)[3],
                std::vector<std::pair<std::string, std::string>> *known) {
  for (const std::string &path : top.Parts("__recip_version1.0_#")) {
    const Properties props(file, path, kPartHeader);
    notes->insert(notes->end(), props.notes().begin(), props.notes().end());
    const Reader r(props, codePage);
    const auto type = props.Fixed(0x0C15, kTypeLong);
    const auto name = r.Line(0x3001);
    // The SMTP address is preferred, then the one in the one-off entry id, then the plain stored
    // address, which may be an X.500 one.
    const auto address =
        First({r.Line(0x39FE), OneOffSmtp(props, 0x0FFF, codePage), r.Line(0x3003)});
    if (!name && !address) notes->push_back(path + ": no name and no address");
    // This check must come before the lists are indexed with the type minus 1. A recipient of
    // another type is noted and skipped, and adds nothing to known either.
    if (!type || *type < 1 || *type > 3) {
      notes->push_back(path + ": recipient type " + (type ? std::to_string(*type) : "absent") +
                       ", in no list");
      continue;
    }
    // The transport headers belong to the top message, so they are read through a Reader on top
    // and not through the recipient's own.
    const auto shown = AddressInHeaders(Reader(top, codePage), name, address);
    const auto x500 = r.Line(0x3003);
    // A pair is worth keeping only if it leads from an X.500 address to an internet one.
    if (x500 && x500->front() == '/' && shown && shown->find('@') != std::string::npos &&
        shown->front() != '/') {
      known->emplace_back(*x500, *shown);
    }
    // Types 1, 2 and 3 land in slots 0, 1 and 2, which Expect writes out as to, cc and bcc.
    byType[*type - 1].push_back(PartyOf(name, shown));
  }
}

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A party (an object with "address") whose address is X.500 takes the
// internet address another party with the same X.500 address (any case)
// shows.
void ResolveByX500(Value *party, const std::vector<std::pair<std::string, std::string>> &known) {
  for (auto &[key, value] : party->object) {
    // The test for an empty string has to precede front(), which needs at least one character.
    if (key != "address" || value.kind != Value::Kind::kString || value.string.empty() ||
        value.string.front() != '/') {
      continue;
    }
    // The first matching pair wins, in the order they were gathered: "/O=ORG/CN=ANN" finds a pair
    // stored as "/o=org/cn=ann". Without a match the X.500 address stays.
    for (const auto &[x500, address] : known) {
      if (Lower(x500) == Lower(value.string)) {
        value.string = address;
        break;
      }
    }
  }
}

// A missing method and an unlisted number both give nullptr. The caller turns that into a null
// value and writes a note only for the unlisted number.
const char *MethodName(std::optional<uint64_t> method) {
  if (!method) return nullptr;
  switch (*method) {
    case 1:
      return "by value";
    case 2:
    case 3:
    case 4:
      return "by reference";
    case 5:
      return "embedded message";
    case 6:
      return "OLE object";
    default:
      return nullptr;
  }
}

// The bytes of the body a reader sees, as far as references go: the HTML
// stream, else the RTF decompressed (its HTML tags hold their URLs as
// written).
std::string ShownBodyBytes(const Properties &top) {
  for (const uint32_t type : {0x0102u, 0x001Eu}) {
    if (const auto html = top.Bytes(0x1013, type)) return *html;
  }
  // UTF-16 is narrowed by keeping the low byte wherever the high byte is zero: 63 00 69 00 64 00
  // becomes "cid". Other characters are dropped, which does not matter for finding ASCII URLs. An
  // odd last byte is ignored.
  if (const auto wide = top.Bytes(0x1013, 0x001F)) {
    std::string narrow;
    for (std::size_t i = 0; i + 1 < wide->size(); i += 2) {
      if ((*wide)[i + 1] == 0) narrow += (*wide)[i];
    }
    return narrow;
  }
  if (const auto rtf = top.Bytes(0x1009, 0x0102)) {
    return msgview::rtf::Decompress(*rtf, std::size_t{64} << 20).text;
  }
  // With neither HTML nor RTF the text is empty, so Referred finds nothing in it.
  return {};
}

// Whether the shown body refers to content id `id` by a cid: URL.
bool Referred(const std::string &body, std::string id) {
  // The stored id may be wrapped in angle brackets, which a cid: URL does not carry.
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  // An empty id would reduce the search to a bare "cid:", which says nothing about this
  // attachment.
  if (id.empty()) return false;
  const std::string url = "cid:" + id;
  for (std::size_t at = body.find(url); at != std::string::npos; at = body.find(url, at + 1)) {
    const std::size_t end = at + url.size();
    // The URL must end where the id ends. For the id img1, the text cid:img10" has a 0 in that
    // place and is passed over, while cid:img1" counts. The end of the body closes a URL too.
    if (end == body.size() ||
        std::string_view("\"') >< \t\r\n").find(body[end]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::vector<Value> Attachments(const corpus::GsfMessage &file, const Properties &top,
                               uint32_t codePage, std::vector<std::string> *notes) {
  // Fetched once before the loop, since all attachments are checked against the same body.
  const std::string shownBody = ShownBodyBytes(top);
  std::vector<Value> attachments;
  for (const std::string &path : top.Parts("__attach_version1.0_#")) {
    const Properties props(file, path, kPartHeader);
    notes->insert(notes->end(), props.notes().begin(), props.notes().end());
    const Reader r(props, codePage);
    Value a = Obj();
    // The long file name goes before the short one, and the display name serves last.
    Put(&a, "name", Str(First({r.Line(0x3707), r.Line(0x3704), r.Line(0x3001)})));
    const auto data = props.Bytes(0x3701, 0x0102);
    // There are three outcomes: data present fixes the size, neither data nor an object entry
    // demands that the key be absent, and an object entry leaves the key out.
    if (data) {
      Put(&a, "size", Num(static_cast<double>(data->size())));
    } else if (!props.Has(0x3701, 0x000D)) {
      Put(&a, "size", Null());
    }  // data in a storage (an embedded message, an OLE object): size not checked
    const auto contentId = r.Line(0x3712);
    Put(&a, "mime", Str(r.Line(0x370E)));
    Put(&a, "content_id", Str(contentId));
    const auto method = props.Fixed(0x3705, kTypeLong);
    const char *methodName = MethodName(method);
    // The null pointer has to become nullopt first, because a std::string cannot be built from it.
    Put(&a, "method", Str(methodName ? std::optional<std::string>(methodName) : std::nullopt));
    if (method && !methodName) notes->push_back(path + ": method " + std::to_string(*method));
    const auto hidden = props.Fixed(0x7FFE, kTypeBoolean);
    // Inline: hidden, or referred to by the shown body.
    Put(&a, "inline",
        Bool((hidden && *hidden != 0) || (contentId && Referred(shownBody, *contentId))));
    if (method && *method == 5) {
      const std::string inner = path + "/__substg1.0_3701000D";
      // Method 5 alone does not prove that a message is stored. Without the storage, the key
      // "message" is left out and so goes unchecked, and a note says why.
      if (file.Children(inner)) {
        const Properties embedded(file, inner, kEmbeddedHeader);
        notes->insert(notes->end(), embedded.notes().begin(), embedded.notes().end());
        // The embedded message uses its own code page where it states one, and otherwise inherits
        // that of the message around it.
        Value m = MessageOf(embedded, CodePageOf(embedded, codePage, inner.c_str(), notes), notes);
        // Only the top message names a file, so the key must be absent here.
        Put(&m, "file", Null());
        Put(&a, "message", std::move(m));
      } else {
        notes->push_back(path + ": method 5 without a message storage");
      }
    } else {
      // With any other method, or none, an actual "message" is reported as a difference.
      Put(&a, "message", Null());
    }
    attachments.push_back(std::move(a));
  }
  return attachments;
}

void Escape(const std::string &text, std::string *out) {
  *out += '"';
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for below
    // 0x20. As unsigned values they are copied unchanged, which keeps UTF-8 text whole.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (c == '\n') {
      *out += "\\n";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (u < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      *out += hex;
    } else {
      *out += c;
    }
  }
  *out += '"';
}

void Write(const Value &v, std::string *out) {
  switch (v.kind) {
    case Kind::kNull:
      *out += "null";
      break;
    case Kind::kBool:
      *out += v.boolean ? "true" : "false";
      break;
    case Kind::kNumber: {
      char text[32];
      // Seventeen significant digits are enough to tell any two doubles apart, and a whole number
      // such as 5000 still prints without a decimal point.
      std::snprintf(text, sizeof text, "%.17g", v.number);
      *out += text;
      break;
    }
    case Kind::kString:
      Escape(v.string, out);
      break;
    case Kind::kArray:
      *out += '[';
      for (std::size_t i = 0; i < v.array.size(); ++i) {
        if (i != 0) *out += ", ";
        Write(v.array[i], out);
      }
      *out += ']';
      break;
    case Kind::kObject:
      *out += '{';
      for (std::size_t i = 0; i < v.object.size(); ++i) {
        if (i != 0) *out += ", ";
        Escape(v.object[i].first, out);
        *out += ": ";
        Write(v.object[i].second, out);
      }
      *out += '}';
      break;
  }
}

void CompareAt(const Value &expected, const Value &actual, const std::string &where,
               std::vector<std::string> *out) {
  const auto differ = [&] {
    out->push_back(where + ": expected " + ToJson(expected) + ", actual " + ToJson(actual));
  };
  // Values of different kinds have nothing to compare inside, so both are reported whole.
  if (expected.kind != actual.kind) return differ();
  switch (expected.kind) {
    case Kind::kObject:
      // Only the expected keys are walked. Further keys in the actual object raise no difference.
      for (const auto &[key, value] : expected.object) {
        std::string at = where;
        // Builds paths such as from.address or attachments[0].name. The top level has an empty
        // path and so gets no leading dot.
        if (!at.empty()) at += '.';
        at += key;
        const Value *found = actual.Find(key);
        // An actual member that is present with the value null also counts as a difference, as the
        // key itself must be missing.
        if (value.kind == Kind::kNull) {
          if (found != nullptr) out->push_back(at + ": expected absent, actual " + ToJson(*found));
        } else if (found == nullptr) {
          out->push_back(at + ": expected " + ToJson(value) + ", actual absent");
        } else {
          CompareAt(value, *found, at, out);
        }
      }
      return;
    case Kind::kArray:
      // With unequal lengths the elements cannot be paired by index, so the two arrays are
      // reported as a whole.
      if (expected.array.size() != actual.array.size()) return differ();
      for (std::size_t i = 0; i < expected.array.size(); ++i) {
        CompareAt(expected.array[i], actual.array[i], where + "[" + std::to_string(i) + "]", out);
      }
      return;
    case Kind::kBool:
      if (expected.boolean != actual.boolean) differ();
      return;
    case Kind::kNumber:
      if (expected.number != actual.number) differ();
      return;
    case Kind::kString:
      if (expected.string != actual.string) differ();
      return;
    case Kind::kNull:
      return;
  }
}

}  // namespace

// The calendar is the standard library's. A year past 9999 has no RFC 3339
// form: it is said in words, which no JSON value is.
std::optional<std::string> Rfc3339(std::optional<uint64_t> ticks) {
  using namespace std::chrono;
  // Zero is treated like a missing time, so the key must then be absent.
  if (!ticks || *ticks == 0) return std::nullopt;
  // Ticks are 100 ns steps since 1601, so ten million make a second and the fraction is cut off.
  // For example, 132223104000000000 ticks are 13222310400 seconds or 153036 days, which is
  // 2020-01-01T00:00:00Z.
  const sys_seconds at =
      sys_days{year{1601} / January / 1} + seconds{static_cast<int64_t>(*ticks / 10'000'000)};
  const sys_days day = floor<days>(at);
  // Tested before the date is split up, because the largest tick counts reach years beyond what
  // the year type can hold.
  if (day > sys_days{year{9999} / December / 31}) return "a year past 9999";
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// The categories: the values of the string-named property "Keywords" of
// PS_PUBLIC_STRINGS (index 2, or its GUID in the GUID stream), found through
// the named map's three streams; empty values left out.
std::vector<Value> Categories(const corpus::GsfMessage &file, uint32_t codePage,
                              std::vector<std::string> *notes) {
  const auto guids = file.Stream("__nameid_version1.0/__substg1.0_00020102");
  const auto entries = file.Stream("__nameid_version1.0/__substg1.0_00030102");
  const auto names = file.Stream("__nameid_version1.0/__substg1.0_00040102");
  // Without all three streams no name can be looked up. The empty result makes Expect demand that
  // there be no categories.
  if (!guids || !entries || !names) return {};
  // Reads a little-endian number starting with its highest byte: 10 00 00 00 gives 16. The caller
  // has to make sure that four bytes are there.
  const auto le32 = [](const std::string &b, std::size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
      v = v << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(k)]);
    return v;
  };
  static const std::string kPublicStrings(
      "\x29\x03\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  // Index 2 stands for the set without an entry in the GUID stream. Stored GUIDs count from 3, so
  // one at byte 32 has the index 3 + 32 / 16 = 5.
  std::set<uint32_t> publicIndexes = {2};
  for (std::size_t g = 0; g + 16 <= guids->size(); g += 16) {
    if (guids->compare(g, 16, kPublicStrings) == 0)
      publicIndexes.insert(static_cast<uint32_t>(3 + g / 16));
  }
  std::optional<uint16_t> id;
  for (std::size_t e = 0; e + 8 <= entries->size() && !id; e += 8) {
    const uint32_t offset = le32(*entries, e);
    const uint32_t second = le32(*entries, e + 4);
    // Bit 0 marks a name given as a string, bits 1 to 15 hold the GUID index and the upper half
    // holds the property's number. The value 0x00010005 is a string name in set 2 with number 1,
    // hence the id 0x8001.
    if ((second & 1u) == 0 || publicIndexes.count(second >> 1 & 0x7FFFu) == 0) continue;
    // A name is stored as a four-byte length and then UTF-16 text. The eight letters of Keywords
    // take 16 bytes, so an entry of another length is passed over undecoded.
    if (offset + 4 > names->size() || le32(*names, offset) != 16 || offset + 20 > names->size()) {
      continue;
    }
    std::string name = Utf8(FromUtf16(names->substr(offset + 4, 16)));
    // Upper case on both sides makes the comparison ignore case.
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "KEYWORDS") id = static_cast<uint16_t>(0x8000 + (second >> 16));
  }
  if (!id) return {};
  char tag[32];
  std::vector<Value> values;
  // The UTF-16 list is tried first. Once a list is found the loop ends, so values stored in both
  // forms are not counted twice.
  for (const uint16_t type : {uint16_t{0x101F}, uint16_t{0x101E}}) {
    std::snprintf(tag, sizeof tag, "__substg1.0_%04X%04X", *id, type);
    const auto lengths = file.Stream(tag);
    if (!lengths) continue;
    // The list stream holds four bytes for each value, so its size gives their number: 8 bytes
    // mean two values, in streams ending in -00000000 and -00000001. A value whose stream is
    // absent is skipped.
    for (uint32_t i = 0; i < lengths->size() / 4; ++i) {
      char value[48];
      std::snprintf(value, sizeof value, "%s-%08X", tag, i);
      const auto bytes = file.Stream(value);
      if (!bytes) continue;
      const auto text = type == 0x101F ? std::optional<std::u32string>(FromUtf16(*bytes))
                                       : FromCodePage(*bytes, codePage);
      if (const auto line = text ? OneLine(*text) : std::nullopt) values.push_back(Str(line));
    }
    notes->push_back("categories from Keywords, tag id " + std::to_string(*id));
    break;
  }
  return values;
}

Expectation Expect(const corpus::GsfMessage &file, const std::string &fileArg) {
  Expectation e;
  const Properties top(file, "", kTopHeader);
  e.notes = top.notes();
  // A top message that states neither a code page nor a locale is read as 1252.
  const uint32_t codePage = CodePageOf(top, 1252, "message", &e.notes);
  const Reader r(top, codePage);

  Value &m = e.message;
  m = Obj();
  Put(&m, "file", Str(fileArg));
  // Moves kind, subject and from in after file. The loop keeps the returned temporary alive, so
  // its values can be moved out.
  for (auto &[key, value] : MessageOf(top, codePage, &e.notes).object) {
    Put(&m, key, std::move(value));
  }
  Put(&m, "sent", Str(Rfc3339(top.Fixed(0x0039, kTypeTime))));
  Put(&m, "received", Str(Rfc3339(top.Fixed(0x0E06, kTypeTime))));
  Put(&m, "created", Str(Rfc3339(top.Fixed(0x3007, kTypeTime))));
  Put(&m, "modified", Str(Rfc3339(top.Fixed(0x3008, kTypeTime))));
  // The ids as stored; the references one by one, as white space parts them.
  Put(&m, "message_id", Str(r.Line(0x1035)));
  Put(&m, "in_reply_to", Str(r.Line(0x1042)));
  if (const auto references = r.Line(0x1039)) {
    std::vector<Value> ids;
    std::istringstream words(*references);
    // Reading by words skips runs of white space, so no empty ids arise.
    for (std::string id; words >> id;) ids.push_back(Str(id));
    Put(&m, "references", Arr(std::move(ids)));
  } else {
    Put(&m, "references", Null());
  }
  // The transport headers' names, in order (their values are decoded, and
  // not checked here).
  if (const auto lines = HeaderLines(r)) {
    std::vector<Value> names;
    for (const std::string &line : *lines) {
      const std::size_t colon = line.find(':');
      // A line without a colon has no header name and is left out. The arrays are compared by
      // length, so each remaining header must have its counterpart in the same place.
      if (colon == std::string::npos) continue;
      Value header = Obj();
      Put(&header, "name", Str(line.substr(0, colon)));
      names.push_back(std::move(header));
    }
    Put(&m, "headers", Arr(std::move(names)));
  } else {
    Put(&m, "headers", Null());
  }

  std::vector<Value> byType[3];
  std::vector<std::pair<std::string, std::string>> known;
  Recipients(file, top, codePage, &e.notes, byType, &known);
  // The sender's X.500 address (0x0065, 0x0C1F) with the address it shows.
  for (auto &[key, value] : m.object) {
    if (key != "from") continue;
    const Value *shown = value.Find("address");
    for (const uint16_t id : {0x0065, 0x0C1F}) {
      const auto x500 = r.Line(id);
      // A null address has an empty string and fails this test, so the sender adds a pair only
      // when an internet address is really shown.
      if (x500 && x500->front() == '/' && shown != nullptr && !shown->string.empty() &&
          shown->string.front() != '/') {
        known.emplace_back(*x500, shown->string);
      }
    }
  }
  // Must wait until known holds the pairs of both recipients and sender, as the sender's address
  // may come from a recipient and the other way round.
  for (auto &[key, value] : m.object) {
    if (key == "from") ResolveByX500(&value, known);
  }
  for (std::vector<Value> &list : byType) {
    for (Value &party : list) ResolveByX500(&party, known);
  }
  const char *lists[] = {"to", "cc", "bcc"};
  if (top.Parts("__recip_version1.0_#").empty()) {
    // No recipient table: the lists come from the display strings (0x0E04,
    // 0x0E03, 0x0E02), names only, split in a way not checked here.
    const uint16_t display[] = {0x0E04, 0x0E03, 0x0E02};
    for (int i = 0; i < 3; ++i) {
      // A display string makes the list uncheckable, so its key is left out and a note is written.
      // Without one the list must be absent.
      if (const auto names = r.Line(display[i])) {
        e.notes.push_back(std::string("no recipient storages: ") + lists[i] + " not checked (" +
                          *names + ")");
      } else {
        Put(&m, lists[i], Null());
      }
    }
  } else {
    // A list without members turns into null through Arr, so its key must be absent from the
    // actual output.
    for (int i = 0; i < 3; ++i) Put(&m, lists[i], Arr(std::move(byType[i])));
  }
  Put(&m, "attachments", Arr(Attachments(file, top, codePage, &e.notes)));
  // Exchange's entity data and any other multi-valued string are no
  // categories.
  Put(&m, "categories", Arr(Categories(file, codePage, &e.notes)));
  // Only appointments and meeting items have attendees, only meeting items
  // an answer.
  std::string messageClass = r.Line(0x001A).value_or("");
  for (char &c : messageClass) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // rfind from position 0 tests the start of the lowered class. For appointments and meeting items
  // nothing is put, which leaves both keys unchecked.
  if (messageClass.rfind("ipm.appointment", 0) != 0 &&
      messageClass.rfind("ipm.schedule.meeting", 0) != 0) {
    Put(&m, "attendees", Null());
    Put(&m, "meeting_response", Null());
  }

  // The plain body alone is compared word for word. An HTML body only sets the flag that some text
  // is required, an RTF body only leaves a note, and without any of them the key must be absent.
  if (auto body = r.Body(0x1000)) {
    Put(&m, "body", Str(body));
  } else if (top.Has(0x1013, 0x0102) || top.Has(0x1013, 0x001E) || top.Has(0x1013, 0x001F)) {
    e.bodyNonEmpty = true;
    e.notes.push_back("no plain body: only an HTML body, body checked to be non-empty");
  } else if (top.Has(0x1009, 0x0102)) {
    e.notes.push_back("only an RTF body: body not checked");
  } else {
    Put(&m, "body", Null());
  }
  return e;
}

// An empty result means that the two agree in everything expected. Otherwise there is one line for
// each difference, beginning with its path.
std::vector<std::string> Compare(const Value &expected, const Value &actual) {
  std::vector<std::string> out;
  CompareAt(expected, actual, "", &out);
  return out;
}

// Gives the value on a single line, as Escape turns line breaks inside strings into \n, so each
// reported difference stays on one line too.
std::string ToJson(const Value &value) {
  std::string out;
  Write(value, &out);
  return out;
}

}  // namespace corpusjson
