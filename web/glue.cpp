// The browser page's entry points: the reference host over a message held in
// memory, with the filter linked into the same WebAssembly module and reached
// through VwGetRtns and its table, as a native host reaches it after dlopen.
//
// A render is a handle: render_begin opens the message, render_step runs one
// VwStreamRead that stops at the first field boundary after `budget` bytes of
// output (so the page can give the browser its turn between steps), and
// render_output hands over what the renderer wrote so far. render() does all
// of it in one call (through the same wrapper as render_step where the yield
// may suspend). Within a step the output sink also offers the browser
// its turn (see YieldingSink): the page calls render_step through a
// suspending wrapper where the browser can suspend a WebAssembly call
// (page.js), and directly elsewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgfilter/entry.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

extern "C" {
FilterRtns *VwGetRtns(FilterRtns *table, uint16_t version);
int32_t VwGetInfo(void *destination, uint16_t request);
// Imported from the page (yield.js): returns at once, or, where the page has
// made it a suspending import, after the browser has had its turn, with the
// whole call stack kept as it was.
void msgview_yield();
}

namespace {

// What the page asks for: the extended rendering (sender, dates, attachment
// list), as the host renders it by default, in `format`; `embedded` for a
// message attached to another one, opened as a storage of its file.
msgview::RenderOptions PageOptions(msgview::Format format, const char *name, bool embedded) {
  msgview::RenderOptions options;
  options.embedded = embedded;
  options.format = format;
  options.displayName = name != nullptr ? name : "";
  options.storage = msgview::StorageKind::kCfb;
  return options;
}

const msgview::Filter *LinkedFilter(msgview::Error *error) {
  static msgview::Error loadError;
  static const std::unique_ptr<msgview::Filter> filter =
      msgview::Filter::FromEntryPoints(VwGetRtns, VwGetInfo, "msgfilter", &loadError);
  if (filter == nullptr) *error = loadError;
  return filter.get();
}

std::string g_error;  // the last failure's text, without the file name

}  // namespace

// The output of one render. Every kYieldBytes written it offers the browser
// its turn (msgview_yield: the filter's read is suspended and resumed on the
// next tick), so that even one long field, such as a body of megabytes that
// the filter emits within one pass, never holds the page for long.
class YieldingSink final : public msgview::OutputSink {
 public:
  static constexpr std::size_t kYieldBytes = std::size_t{1} << 20;
  void Write(std::string_view bytes) override {
    str_.append(bytes);
    sinceYield_ += bytes.size();
    if (sinceYield_ >= kYieldBytes) {
      sinceYield_ = 0;
      msgview_yield();
    }
  }
  std::string &str() { return str_; }

 private:
  std::string str_;
  std::size_t sinceYield_ = 0;
};

struct WebRender {
  YieldingSink sink;
  std::unique_ptr<msgview::Session> session;
  std::size_t taken = 0;      // bytes of the sink handed to the page
  std::size_t stepStart = 0;  // sink size when the current step began
  std::size_t budget = 0;     // bytes of output after which a step stops
  bool stopAsked = false;     // a line break was answered with "stop"
  bool done = false;
  // Where the rendered storage lies in the file ("" for the message itself):
  // the attachments' paths are given from the file's root.
  std::string base;
  std::string scratch;         // the text an accessor returned last
  std::vector<uint8_t> bytes;  // the data render_attachment_data returned last
};

namespace {

const msgview::AttachmentEntry *EntryAt(const WebRender *render, int index) {
  const std::vector<msgview::AttachmentEntry> &entries = render->session->Attachments();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

// Opens a render of `storage`; null with g_error set on failure.
WebRender *Begin(const msgview::Filter &filter, std::unique_ptr<msgview::Storage> storage,
                 const msgview::RenderOptions &options, std::string base) {
  msgview::Error error;
  auto render = std::make_unique<WebRender>();
  render->base = std::move(base);
  render->session =
      msgview::Session::Open(filter, std::move(storage), options, render->sink, &error);
  if (render->session == nullptr) {
    g_error = msgview::Describe(error);
    return nullptr;
  }
  WebRender *self = render.get();
  // A line break answered nonzero ends the pass before the next field; the
  // closing break always ends the read. A pass that ran to its closing break
  // without being asked to stop has finished the message.
  render->session->SetBreakAnswer([self](uint32_t kind) -> int32_t {
    if (kind == VW_BREAK_LINE) {
      if (self->sink.str().size() - self->stepStart >= self->budget) self->stopAsked = true;
      return self->stopAsked ? 1 : 0;
    }
    if (!self->stopAsked) self->done = true;
    return 1;
  });
  render->session->Section();
  return render.release();
}

}  // namespace

extern "C" {

// The last failure: "not a compound file", "not an Outlook message (no
// property stream)", "damaged compound file: ...", as msgview prints them
// after the path.
const char *render_error() { return g_error.c_str(); }

// Opens the message embedded at `path` in the file held at `bytes`, as
// render_begin opens a message: `path` is an embedded message's data path as
// render_attachment_text gives it ("" for the message itself).
WebRender *render_begin_embedded(const uint8_t *bytes, std::size_t size, const char *path,
                                 const char *formatName, const char *name) {
  g_error.clear();
  const std::optional<msgview::Format> format =
      msgview::ParseFormat(formatName != nullptr ? formatName : "");
  if (!format) {
    g_error = "unknown format";
    return nullptr;
  }
  msgview::Error error;
  const msgview::Filter *filter = LinkedFilter(&error);
  if (filter == nullptr) {
    g_error = msgview::Describe(error);
    return nullptr;
  }
  std::unique_ptr<msgview::Storage> storage = msgview::OpenCfbStorageInMemory(bytes, size, &error);
  if (storage == nullptr) {
    g_error = msgview::Describe(error);
    return nullptr;
  }
  const std::string base = path != nullptr ? path : "";
  if (base.empty())
    return Begin(*filter, std::move(storage), PageOptions(*format, name, false), "");
  std::unique_ptr<msgview::Storage> inner =
      msgview::OpenEmbeddedStorage(std::move(storage), base, &error);
  if (inner == nullptr) {
    g_error = "no embedded message at " + base;
    return nullptr;
  }
  return Begin(*filter, std::move(inner), PageOptions(*format, name, true), base);
}

// Opens the `size` bytes at `bytes` (which must stay in place until
// render_end) as message `name`, to render in `format`, by its name in the
// host's format table as msgview -f takes it ("html"). Null on failure, with
// render_error() telling why.
WebRender *render_begin(const uint8_t *bytes, std::size_t size, const char *format,
                        const char *name) {
  return render_begin_embedded(bytes, size, "", format, name);
}

// Renders on for about `budget` bytes of output (0: to the end). Returns 1
// when the message is complete, 0 when another step is needed, 2 when it
// ended on damage part-way (the output closes with the damage line after
// what was rendered, as msgview writes it; render_error() gives the line),
// -1 when it failed (render_error() tells why; the output so far is to be
// dropped).
int render_step(WebRender *render, std::size_t budget) {
  g_error.clear();
  if (!render->done) {
    render->stepStart = render->sink.str().size();
    render->budget = budget == 0 ? SIZE_MAX : budget;
    render->stopAsked = false;
    render->session->Read();
  }
  if (!render->done) return 0;
  const std::string damage = render->session->Damage();
  if (damage.empty()) {
    render->session->Finish();
    return 1;
  }
  const std::string line = msgview::Describe(msgview::Error{msgview::ErrorKind::kDamaged, damage});
  render->session->FinishWithError(line);
  g_error = line;
  return 2;
}

// The output written since the previous call, and its size in bytes; valid
// until the next call on this render.
const char *render_output(WebRender *render, std::size_t *size) {
  std::string &out = render->sink.str();
  out.erase(0, render->taken);
  render->taken = out.size();
  *size = out.size();
  return out.data();
}

void render_end(WebRender *render) { delete render; }

// The attachments the filter announced in the render so far.
int render_attachment_count(const WebRender *render) {
  return static_cast<int>(render->session->Attachments().size());
}

// Their facts: the AttachmentRecord's method, flags and dataSize; -1 for an
// index out of range.
int render_attachment_method(const WebRender *render, int index) {
  const msgview::AttachmentEntry *entry = EntryAt(render, index);
  return entry != nullptr ? static_cast<int>(entry->record.method) : -1;
}
int render_attachment_flags(const WebRender *render, int index) {
  const msgview::AttachmentEntry *entry = EntryAt(render, index);
  return entry != nullptr ? static_cast<int>(entry->record.flags) : -1;
}

// Their texts as UTF-8, valid until the next call on this render: 0 the
// entry as the filter wrote it, 1 its file name, 2 the path of its data
// from the file's root ("" when it has none); null for an index out of range.
const char *render_attachment_text(WebRender *render, int index, int which) {
  const msgview::AttachmentEntry *entry = EntryAt(render, index);
  if (entry == nullptr || which < 0 || which > 2) return nullptr;
  if (which == 0) {
    render->scratch = entry->text;
  } else if (which == 1) {
    render->scratch = entry->fileName;
  } else {
    const std::string_view data(entry->record.data);
    render->scratch.clear();
    if (!data.empty() && !render->base.empty()) render->scratch = render->base + "/";
    render->scratch += data;
  }
  return render->scratch.c_str();
}

// The bytes of the stream the attachment's record names, copied from the
// message's storage, and their number in *size; valid until the next call on
// this render. Null for an attachment without a data stream (an embedded
// message has a storage instead) or when it cannot be read.
const uint8_t *render_attachment_data(WebRender *render, int index, std::size_t *size) {
  *size = 0;
  const msgview::AttachmentEntry *entry = EntryAt(render, index);
  if (entry == nullptr || (entry->record.flags & VW_ATTACH_HAS_DATA) == 0 ||
      entry->record.method == VW_ATTACH_EMBEDDED_MESSAGE) {
    return nullptr;
  }
  if (!render->session->ReadStream(entry->record.data, SIZE_MAX, &render->bytes)) return nullptr;
  *size = render->bytes.size();
  // A zero-byte stream still has an address to hand over.
  return render->bytes.empty() ? reinterpret_cast<const uint8_t *>("") : render->bytes.data();
}

// The whole message in one call: the output (zero-terminated, valid until the
// next call), or null with render_error() telling why.
const char *render(const uint8_t *bytes, std::size_t size, const char *format) {
  static std::string result;
  result.clear();
  WebRender *session = render_begin(bytes, size, format, "message");
  if (session == nullptr) return nullptr;
  const int status = render_step(session, 0);
  if (status == 1) result = std::move(session->sink.str());
  render_end(session);
  return status == 1 ? result.c_str() : nullptr;
}

}  // extern "C"
