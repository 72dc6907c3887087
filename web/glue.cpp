// The browser page's entry points: the reference host over a message held in
// memory, with the filter linked into the same WebAssembly module and reached
// through VwGetRtns and its table, as a native host reaches it after dlopen.
//
// A render is a handle: render_begin opens the message, render_step runs one
// VwStreamRead that stops at the first field boundary after `budget` bytes of
// output (so the page can give the browser its turn between steps), and
// render_output hands over what the renderer wrote so far. render() does all
// of it in one call. Within a step the output sink also yields to the
// browser (see YieldingSink), so render_step and render are to be called
// asynchronously (ccall with {async: true}), never directly.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "msgfilter/entry.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

extern "C" {
FilterRtns *VwGetRtns(FilterRtns *table, uint16_t version);
int32_t VwGetInfo(void *destination, uint16_t request);
}

namespace {

// What the page asks for. The extended rendering (sender, dates, attachment
// list) is the host's to opt into: once RenderOptions has it, this is the
// one place to set it for the page.
msgview::RenderOptions PageOptions(int format, const char *name) {
  msgview::RenderOptions options;
  options.format = static_cast<msgview::Format>(format);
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

// The output of one render. Every kYieldBytes written it gives the browser
// its turn (emscripten_sleep through Asyncify: the filter's read is unwound
// and resumed on the next tick), so that even one long field, such as a body
// of megabytes that the filter emits within one pass, never holds the page
// for long.
class YieldingSink final : public msgview::OutputSink {
 public:
  static constexpr std::size_t kYieldBytes = std::size_t{1} << 20;
  void Write(std::string_view bytes) override {
    str_.append(bytes);
    sinceYield_ += bytes.size();
    if (sinceYield_ >= kYieldBytes) {
      sinceYield_ = 0;
      emscripten_sleep(0);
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
};

extern "C" {

// The last failure: "not a compound file", "not an Outlook message (no
// property stream)", "damaged compound file: ...", as msgview prints them
// after the path.
const char *render_error() { return g_error.c_str(); }

// Opens the `size` bytes at `bytes` (which must stay in place until
// render_end) as message `name`, to render in `format` (0 text, 1 html, 2
// json, 3 trace). Null on failure, with render_error() telling why.
WebRender *render_begin(const uint8_t *bytes, std::size_t size, int format, const char *name) {
  g_error.clear();
  if (format < 0 || format > static_cast<int>(msgview::Format::kTrace)) {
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
  auto render = std::make_unique<WebRender>();
  render->session = msgview::Session::Open(*filter, std::move(storage), PageOptions(format, name),
                                           render->sink, &error);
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

// Renders on for about `budget` bytes of output (0: to the end). Returns 1
// when the message is complete, 0 when another step is needed, -1 when it
// failed (render_error() tells why; the output so far is to be dropped).
int render_step(WebRender *render, std::size_t budget) {
  g_error.clear();
  if (!render->done) {
    render->stepStart = render->sink.str().size();
    render->budget = budget == 0 ? SIZE_MAX : budget;
    render->stopAsked = false;
    render->session->Read();
  }
  if (!render->done) return 0;
  render->session->Finish();
  const std::string damage = render->session->Damage();
  if (!damage.empty()) {
    g_error = msgview::Describe(msgview::Error{msgview::ErrorKind::kDamaged, damage});
    return -1;
  }
  return 1;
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

// The whole message in one call: the output (zero-terminated, valid until the
// next call), or null with render_error() telling why.
const char *render(const uint8_t *bytes, std::size_t size, int format) {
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
