// Fuzz target: arbitrary bytes as a .msg file, through the reference host
// library (both storages: our compound-file reader and libgsf's; the filter
// loaded as a host loads it; each of the four renderers).
//
// Besides the sanitizers it checks that every render ends in one of two
// ways: a message rendered, or one of the host's documented errors; that two
// formats agree on which; that a file refused before the filter ran
// leaves its output empty; and that what was rendered is well formed: a text
// ending in a newline, one JSON object on one line, a trace of numbers, an
// HTML page whose only elements are the page's own (never one the message
// supplied), and a mail message whose header section holds header lines
// only, no Content-* field among the message's own, Bcc only when asked for
// and ids that are msg-ids (with and without the stored transport headers).
//
// It also saves the attachments as msgview --attachments does, into a folder
// of its own: every file written has a safe name and exactly the bytes of
// the stream the filter named, and nothing else is left there (no
// temporary file, no partial one), and no two names differ in ASCII case
// alone. Every attachment's name, and the input's first bytes taken for a
// file name, show as msgview shows names: printable UTF-8 that reads back
// into the same bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>

#include "attachments/embedded_writer.h"
#include "attachments/safe_name.h"
#include "attachments/saver.h"
#include "json_syntax.h"
#include "msgfilter/extended.h"
#include "msgview/attachments.h"
#include "msgview/embedded_message.h"
#include "msgview/viewer.h"
#include "output_dir.h"
#include "printable.h"
#include "temp_registry.h"
#include "utf8.h"

#ifndef MSGFILTER_LIBRARY_PATH
#error "MSGFILTER_LIBRARY_PATH must name the built filter library"
#endif

namespace {

[[noreturn]] void Fail(const std::string &what, std::string_view output = {}) {
  std::fprintf(stderr, "host fuzz: %s\n", what.c_str());
  if (!output.empty()) {
    std::fprintf(stderr, "output (%zu bytes):\n%.*s\n", output.size(),
                 static_cast<int>(std::min<size_t>(output.size(), 4000)), output.data());
  }
  std::abort();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Every element the HTML renderer writes, exactly as it writes them.
constexpr std::string_view kPageTags[] = {"<!DOCTYPE html>",
                                          "<html lang=\"en\">",
                                          "</html>",
                                          "<head>",
                                          "</head>",
                                          "<meta charset=\"utf-8\">",
                                          "<title>",
                                          "</title>",
                                          "<style>",
                                          "</style>",
                                          "<body>",
                                          "</body>",
                                          "<table class=\"fields\">",
                                          "</table>",
                                          "<tr>",
                                          "</tr>",
                                          "<th>",
                                          "</th>",
                                          "<td>",
                                          "</td>",
                                          "<div class=\"body\">",
                                          "</div>"};

void CheckHtml(std::string_view page) {
  if (!StartsWith(page, "<!DOCTYPE html>\n") || !EndsWith(page, "</body>\n</html>\n")) {
    Fail("html output is not one whole page", page);
  }
  for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    bool known = false;
    for (std::string_view tag : kPageTags) known = known || StartsWith(page.substr(at), tag);
    if (!known) Fail("html output has an element the page does not write", page.substr(at, 80));
  }
  if (page.find("<script") != std::string_view::npos) Fail("html output has a script", page);
}

// The keys of the extended rendering's object, in the order it writes them
// (docs/json.md).
const std::vector<std::string> kExtendedKeys = {"file",
                                                "schema",
                                                "kind",
                                                "subject",
                                                "from",
                                                "sent",
                                                "received",
                                                "created",
                                                "modified",
                                                "to",
                                                "cc",
                                                "bcc",
                                                "reply_to",
                                                "importance",
                                                "sensitivity",
                                                "categories",
                                                "follow_up",
                                                "flag_status",
                                                "location",
                                                "start",
                                                "end",
                                                "all_day",
                                                "recurrence",
                                                "recurrence_pattern",
                                                "time_zone",
                                                "meeting_response",
                                                "attendees",
                                                "due",
                                                "status",
                                                "percent_complete",
                                                "display_name",
                                                "given_name",
                                                "middle_name",
                                                "surname",
                                                "title",
                                                "nickname",
                                                "company",
                                                "department",
                                                "job_title",
                                                "emails",
                                                "business_phone",
                                                "home_phone",
                                                "mobile_phone",
                                                "business_fax",
                                                "work_address",
                                                "home_address",
                                                "web_page",
                                                "birthday",
                                                "anniversary",
                                                "voting_options",
                                                "voting_response",
                                                "message_id",
                                                "in_reply_to",
                                                "references",
                                                "attachments",
                                                "headers",
                                                "fields",
                                                "body",
                                                "html"};

// Whether `keys` are documented keys in their order, with file, kind and
// fields.
bool ExtendedKeysInOrder(const std::vector<std::string> &keys) {
  std::size_t at = 0;
  for (const std::string &key : keys) {
    while (at < kExtendedKeys.size() && kExtendedKeys[at] != key) ++at;
    if (at == kExtendedKeys.size()) return false;
    ++at;
  }
  const auto has = [&keys](const char *key) {
    for (const std::string &k : keys) {
      if (k == key) return true;
    }
    return false;
  };
  return has("file") && has("kind") && has("fields");
}

void CheckJson(std::string_view text, bool classic) {
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) {
    Fail("json output is not one line", text);
  }
  std::vector<std::string> keys;
  if (!jsonsyntax::Checker(text.substr(0, text.size() - 1)).Check(&keys) ||
      (classic ? keys != std::vector<std::string>{"file", "fields", "body"}
               : !ExtendedKeysInOrder(keys))) {
    Fail("json output is not one message object", text);
  }
}

// -f props: one object a line, path, tag and type first and value last (the
// set and its lid or name between), or a last line naming an error; nothing
// at all classic, where the filter is not asked for the dump.
void CheckProps(std::string_view text, bool classic) {
  if (classic) {
    if (!text.empty()) Fail("props output without the extended rendering", text);
    return;
  }
  if (!text.empty() && text.back() != '\n') Fail("props output does not end its line", text);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> keys;
    if (!jsonsyntax::Checker(line).Check(&keys)) Fail("props line is not one object", line);
    if (keys == std::vector<std::string>{"error"} && at == text.size()) continue;
    const bool named =
        keys.size() == 6 && keys[3] == "set" && (keys[4] == "lid" || keys[4] == "name");
    if ((keys.size() != 4 && !named) || keys[0] != "path" || keys[1] != "tag" ||
        keys[2] != "type" || keys.back() != "value") {
      Fail("props line has other keys", line);
    }
  }
}

void CheckTrace(std::string_view text, bool classic) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = i + 1;
      continue;
    }
    if ((c >= '0' && c <= '9') || c == ' ' || c == '[' || c == ']') continue;
    // An attachment record's line ends with its two paths, quoted; a part
    // record's with its one.
    const std::string_view routine = text.substr(lineStart, 4);
    const bool path = !classic && (routine == "102 " || routine == "104 ") && c >= 0x20 && c < 0x7F;
    if (!path) Fail("trace output has a byte other than numbers, spaces and brackets", text);
  }
  if (!text.empty() && text.back() != '\n') Fail("trace output does not end its line", text);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An id field's value, unfolded: one or more msg-ids, white space around
// them, each "<left@right>" of printable ASCII holding no encoded word.
bool IdsOnly(std::string_view value) {
  std::size_t count = 0;
  while (true) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    if (value.empty()) return count > 0;
    const std::size_t close = value.find('>');
    if (value.front() != '<' || close == std::string_view::npos) return false;
    const std::string_view inside = value.substr(1, close - 1);
    value.remove_prefix(close + 1);
    const std::size_t at = inside.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == inside.size() ||
        inside.find("=?") != std::string_view::npos) {
      return false;
    }
    for (const char c : inside) {
      if (c <= ' ' || c >= 0x7F || c == '<') return false;
    }
    ++count;
  }
}

// The message's own header section: each line a field's first line (a name
// of printable ASCII, then ':') or its continuation, no NUL byte; the
// fields the message kept or rebuilt first, then MIME-Version once, then
// only the Content-* fields the writer adds, Content-Type once; Bcc only
// when asked for; Message-ID, In-Reply-To and References as msg-ids only.
void CheckEmlHeaders(std::string_view head, bool bcc) {
  std::vector<std::pair<std::string, std::string>> fields;  // lower-case name, value
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find('\n', start);
    const std::string_view line = head.substr(start, end - start);
    start = end + 1;
    if (line.empty()) Fail("the eml headers hold an empty line", head);
    if (line.find('\0') != std::string_view::npos) Fail("an eml header holds a NUL byte", head);
    if (line.front() == ' ' || line.front() == '\t') {
      if (fields.empty()) Fail("the eml headers begin with a continuation", head);
      fields.back().second += line;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) Fail("an eml header line has no name", head);
    for (const char c : line.substr(0, colon)) {
      if (c <= ' ' || c >= 0x7F) Fail("an eml header's name is not printable ASCII", head);
    }
    fields.emplace_back(Lower(line.substr(0, colon)), std::string(line.substr(colon + 1)));
  }
  std::size_t version = fields.size();
  std::size_t types = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string &name = fields[i].first;
    const bool content = StartsWith(name, "content-");
    if (name == "mime-version") {
      if (version != fields.size()) Fail("eml output has two MIME-Version headers", head);
      version = i;
    } else if (content != (version < fields.size())) {
      Fail("an eml Content-* header stands among the message's own", head);
    }
    if (name == "content-type") ++types;
    if ((name == "bcc" || name == "resent-bcc") && !bcc) Fail("eml Bcc without --bcc", head);
    if ((name == "message-id" || name == "in-reply-to" || name == "references") &&
        !IdsOnly(fields[i].second)) {
      Fail("an eml id header holds more than msg-ids", head);
    }
  }
  if (version == fields.size() || fields[version].second != " 1.0" || types != 1) {
    Fail("eml output has not one MIME-Version and one Content-Type", head);
  }
}

// A mail message: header lines first (CheckEmlHeaders), LF line ends, no
// line beyond RFC 5322's 998 characters.
void CheckEml(std::string_view text, bool bcc) {
  if (text.find('\r') != std::string_view::npos) Fail("eml output holds a CR", text);
  const std::size_t headEnd = text.find("\n\n");
  if (headEnd == std::string_view::npos) Fail("eml output has no header section", text);
  CheckEmlHeaders(text.substr(0, headEnd + 1), bcc);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > 998) Fail("eml output has a line beyond 998 characters", text);
    start = end + 1;
  }
  if (text.back() != '\n') Fail("eml output does not end its line", text);
}

void CheckText(std::string_view text) {
  if (!text.empty() && text.back() != '\n') Fail("text output does not end with a newline", text);
}

bool DocumentedError(const std::string &error) {
  return error == "empty file" || error == "not a compound file" ||
         error == "not an Outlook message (no property stream)" ||
         StartsWith(error, "damaged compound file: ");
}

// Damage found once the message is open (a stream listed but unreadable)
// may leave output behind, which msgview discards; a refusal at the open may
// not.
bool ErrorAfterRendering(const std::string &error) {
  return StartsWith(error, "damaged compound file: ");
}

std::unique_ptr<msgview::Filter> g_filter;
std::string g_path;
std::string g_saveDir;
std::unique_ptr<msgview::cli::OutputFolder> g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  msgview::Error error;
  g_filter = msgview::Filter::Load(MSGFILTER_LIBRARY_PATH, &error);
  if (g_filter == nullptr) Fail("cannot load the filter: " + msgview::Describe(error));
  const char *tmp = std::getenv("TMPDIR");
  g_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/host_fuzz_" +
           std::to_string(getpid()) + ".msg";
  g_saveDir = g_path + ".attachments";
  g_folder = msgview::cli::OutputFolder::Open(g_saveDir, &error);
  if (g_folder == nullptr) Fail("cannot make " + g_saveDir + ": " + msgview::Describe(error));
  msgview::cli::temp_registry::Reserve(1);
  std::atexit([] {
    unlink(g_path.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(g_saveDir, ignored);
  });
  return 0;
}

namespace {

void Check(msgview::Format format, const std::string &output, bool classic, bool bcc) {
  switch (format) {
    case msgview::Format::kText:
      CheckText(output);
      break;
    case msgview::Format::kHtml:
      CheckHtml(output);
      break;
    case msgview::Format::kJson:
      CheckJson(output, classic);
      break;
    case msgview::Format::kTrace:
      CheckTrace(output, classic);
      break;
    case msgview::Format::kEml:
      CheckEml(output, bcc);
      break;
    case msgview::Format::kProps:
      CheckProps(output, classic);
      break;
  }
}

// Two renders through one storage: text, and a second format; both must end
// the same way when the second walks the message as text does (`sameWalk`).
void RenderBoth(msgview::StorageKind storage, msgview::Format second, bool classic,
                bool keepHeaders, bool bcc, bool sameWalk = true) {
  const msgview::Format formats[] = {msgview::Format::kText, second};
  bool firstOk = false;
  std::string firstError;
  for (size_t i = 0; i < 2; ++i) {
    msgview::RenderOptions options;
    options.format = formats[i];
    options.storage = storage;
    options.classic = classic;
    options.keepHeaders = keepHeaders;
    options.bcc = bcc;
    options.displayName = "in/fuzz \"<b>\".msg";
    msgview::StringSink sink;
    msgview::Error failure;
    msgview::Diagnostics details;
    const bool ok = msgview::RenderMessage(*g_filter, g_path, options, sink, &failure, &details);
    const std::string error = ok ? "" : msgview::Describe(failure);
    if (i == 0) {
      firstOk = ok;
      firstError = error;
    } else if (sameWalk && (ok != firstOk || error != firstError)) {
      // A format that reads streams of its own beside the filter's calls
      // (eml's parts and embedded messages, the shown body, the property
      // dump's values) may find damage that text never reaches; any other
      // difference is a fault.
      const bool readsMore = firstOk && !ok && error.starts_with("damaged compound file: ");
      if (!readsMore) Fail("formats disagree: \"" + firstError + "\" and \"" + error + "\"");
    }
    if (!ok) {
      if (!DocumentedError(error)) Fail("undocumented error \"" + error + "\"");
      if (!ErrorAfterRendering(error) && !sink.str().empty()) {
        Fail("output written for a refused file (" + error + ")", sink.str());
      }
      continue;
    }
    Check(formats[i], sink.str(), classic, bcc);
  }
}

bool SafeName(const std::string &name) {
  if (name.empty() || name.size() > msgview::cli::kMaxFileNameBytes) return false;
  if (name.front() == '.' || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
  }
  return msgview::cli::SafeFileName(name, "", "x") == name;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `name` as msgview shows it: well-formed UTF-8 without a control byte, in
// which "\\" and "\xHH" read back into exactly the bytes of `name`.
void CheckShownName(std::string_view name) {
  const std::string shown = msgview::cli::ShownName(name);
  std::string back;
  for (size_t pos = 0; pos < shown.size();) {
    const size_t start = pos;
    const int32_t code = msgview::cli::NextCodePoint(shown, &pos);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) Fail("a shown name holds \"" + shown + "\"");
    if (code != '\\') {
      back.append(shown, start, pos - start);
      continue;
    }
    if (pos < shown.size() && shown[pos] == '\\') {
      back += '\\';
      ++pos;
    } else if (pos + 2 < shown.size() && shown[pos] == 'x' && HexDigit(shown[pos + 1]) >= 0 &&
               HexDigit(shown[pos + 2]) >= 0) {
      back += static_cast<char>(HexDigit(shown[pos + 1]) * 16 + HexDigit(shown[pos + 2]));
      pos += 3;
    } else {
      Fail("a lone backslash in the shown name \"" + shown + "\"");
    }
  }
  if (back != name) Fail("the shown name \"" + shown + "\" does not read back");
}

std::string ReadAll(msgview::Stream &stream) {
  std::string bytes;
  char buffer[4096];
  size_t count = 0;
  while (stream.Read(buffer, sizeof buffer, &count) && count > 0) bytes.append(buffer, count);
  return bytes;
}

// The attachments saved as --attachments saves them.
void SaveAttachments(msgview::StorageKind storage) {
  msgview::MessageAttachments message;
  msgview::Error error;
  msgview::Error damage;
  if (!msgview::ReadAttachments(*g_filter, g_path, storage, &message, &error, &damage)) {
    if (!DocumentedError(msgview::Describe(error))) {
      Fail("undocumented error \"" + msgview::Describe(error) + "\" reading attachments");
    }
    return;
  }
  msgview::cli::Options options;
  options.storage = storage;
  msgview::cli::SaveResult result;
  msgview::cli::SaveAttachments(message, "m", *g_folder, 0,
                                msgview::cli::MakeEmlWriter(*g_filter, options, nullptr), &result);
  if (result.written.size() != result.saved) Fail("saved and written disagree");
  for (const msgview::AttachmentInfo &attachment : message.attachments)
    CheckShownName(attachment.fileName);
  // Each embedded message rendered once more, in the order the saver renders
  // them and out of one budget for the message, as the saver's are.
  msgview::RenderOptions eml;
  eml.format = msgview::Format::kEml;
  eml.storage = storage;
  msgview::EmbeddedBudget budget;
  std::map<size_t, std::optional<std::string>> again;
  for (size_t position = 0; position < message.attachments.size(); ++position) {
    const msgview::AttachmentInfo &attachment = message.attachments[position];
    if (attachment.method != msgview::AttachMethod::kEmbeddedMessage ||
        (attachment.flags & msgview::kAttachHasData) == 0 || attachment.dataPath.empty()) {
      continue;
    }
    msgview::StringSink sink;
    msgview::Error failure;
    if (msgview::RenderEmbeddedMessage(*g_filter, *message.storage, attachment.dataPath, eml, sink,
                                       &failure, nullptr, &budget)) {
      again[position] = std::move(sink.str());
    } else {
      again[position] = std::nullopt;
    }
  }
  std::vector<std::string> expected;
  std::set<std::string> folded;
  for (const auto &[relative, position] : result.written) {
    const msgview::AttachmentInfo &attachment = message.attachments.at(position);
    const std::string name = relative.substr(2);
    if (!relative.starts_with("m/") || !SafeName(name)) Fail("unsafe name \"" + relative + "\"");
    std::string lower = name;
    for (char &c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!folded.insert(lower).second) Fail("two names differ in case alone: \"" + name + "\"");
    std::string bytes;
    if (attachment.method == msgview::AttachMethod::kEmbeddedMessage) {
      // An embedded message: its eml, rendered once more the same.
      if (!name.ends_with(".eml")) Fail("an embedded message saved as \"" + name + "\"");
      const auto rendered = again.find(position);
      if (rendered == again.end() || !rendered->second) {
        Fail("saved an embedded message that does not render again");
      }
      bytes = *rendered->second;
    } else {
      std::unique_ptr<msgview::Stream> data =
          message.storage->OpenStreamAtPath(attachment.dataPath, nullptr);
      if (data == nullptr) Fail("saved an attachment whose data does not open");
      bytes = ReadAll(*data);
    }
    std::FILE *saved = std::fopen((g_saveDir + "/" + relative).c_str(), "rb");
    if (saved == nullptr) Fail("no file " + relative);
    std::string written;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, saved)) > 0;)
      written.append(buffer, n);
    std::fclose(saved);
    if (written != bytes || written.size() < attachment.dataSize) {
      Fail("the file " + relative + " is not the attachment's data");
    }
    expected.push_back(relative);
  }
  // Nothing else below the folder.
  std::vector<std::string> found;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(g_saveDir)) {
    if (!entry.is_directory())
      found.push_back(std::filesystem::relative(entry.path(), g_saveDir).string());
  }
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  if (found != expected) Fail("the folder holds other files than those saved");
  std::error_code ignored;
  std::filesystem::remove_all(g_saveDir + "/m", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::FILE *file = std::fopen(g_path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    Fail("cannot write " + g_path);
  }
  // Both compound-file readers; text always, and one of the other four
  // formats chosen by the input's size (each render opens the file again).
  constexpr msgview::Format kOthers[] = {msgview::Format::kHtml, msgview::Format::kJson,
                                         msgview::Format::kTrace, msgview::Format::kEml};
  // The extended rendering (the default) through one reader, the classic one
  // through the other, in turns.
  // eml with the stored transport headers in turns, and Bcc in turns.
  const bool classicCfb = size / 3 % 2 == 1;
  const bool keepHeaders = size / 5 % 2 == 1;
  const bool bcc = size / 7 % 2 == 1;
  RenderBoth(msgview::StorageKind::kCfb, kOthers[size % 4], classicCfb, keepHeaders, bcc);
  RenderBoth(msgview::StorageKind::kGsf, kOthers[(size + 1) % 4], !classicCfb, !keepHeaders, bcc);
  // The property dump every third input, through the reader of the first
  // render. It walks every property stream, not the field sequence, so its
  // damage is its own: it need not end as text does.
  if (size % 3 == 0) {
    RenderBoth(msgview::StorageKind::kCfb, msgview::Format::kProps, classicCfb, keepHeaders, bcc,
               false);
  }
  SaveAttachments(size % 2 == 0 ? msgview::StorageKind::kCfb : msgview::StorageKind::kGsf);
  CheckShownName(
      std::string_view(reinterpret_cast<const char *>(data), std::min<size_t>(size, 255)));
  return 0;
}

// GLib and libgsf are built without frame pointers: only the slow unwinder
// sees past g_malloc into the libgsf caller that lsan.supp names.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }
