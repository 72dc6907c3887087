// msgview: the reference host of the msgfilter library.
//
// Loads the filter the way any host does (dlopen, VwGetRtns, VwGetInfo, then
// only the FilterRtns table), hands it real compound files (read by our own
// compound-file reader or by libgsf, see storage.h), and renders what it calls
// back into one of its formats (text, html, json, eml, trace).
#ifndef MSGVIEW_VIEWER_H
#define MSGVIEW_VIEWER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgfilter/entry.h"
#include "msgfilter/extended.h"
#include "msgview/diagnostics.h"
#include "msgview/error.h"
#include "msgview/storage.h"

namespace msgview {

enum class Format { kText, kHtml, kJson, kTrace, kEml, kProps };

// What goes between the outputs of several messages on one stream.
enum class Separator {
  kNone,
  // A "==> PATH <==" line before each message, and an empty line between
  // messages, as tail does for several files.
  kPath,
  // An mbox: a "From " line before each message, an empty line between.
  kMbox,
};

// What sets a format apart beside its renderer: one row of the format table
// (render/formats.cpp) each, in the order of Format.
struct FormatTraits {
  Format format;
  std::string_view name;       // as -f and the page choose it: "text"
  std::string_view extension;  // of an output file: "txt"
  // Between several messages on standard output (json: none, a line each).
  Separator separator;
  // A message that fails before it wrote anything still has its line in
  // the output ({"file", "error"}: json lines).
  bool failureLine;
  // Made of what only the extended rendering tells (not with --classic).
  bool needsExtended;
  // Its messages can be delivered into a Maildir.
  bool maildir;
  // A message damaged part-way writes nothing (a mail cut short cannot be
  // told from a whole one): msgview holds it whole on standard output until
  // it rendered, and lets its renderer write what it reads unheld
  // (RenderOptions::sinkDropsFailed).
  bool wholeOrNothing;
};

// Every format, in the order of Format.
std::span<const FormatTraits> Formats();
const FormatTraits &TraitsOf(Format format);
// "text", "html", "json", "trace", "eml"; anything else gives nullopt.
std::optional<Format> ParseFormat(std::string_view name);
// "txt", "html", "json", "trace", "eml".
std::string_view FileExtension(Format format);

// Where rendered bytes go. Renderers stream into it as the filter calls them,
// so a message of any size never has to fit in memory.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class StringSink final : public OutputSink {
 public:
  void Write(std::string_view bytes) override { str_.append(bytes); }
  std::string &str() { return str_; }

 private:
  std::string str_;
};

// A loaded filter library. Thread-safe to share: each render allocates its own
// instance block through the table.
class Filter {
 public:
  // dlopen(path), dlsym of VwGetRtns and VwGetInfo only, the table of
  // interface version 22, and request 7 must list file type 1143. On failure
  // returns nullptr and sets *error: kLoad ("library not found: PATH:
  // REASON") or kNotAFilter ("PATH: not a message filter").
  static std::unique_ptr<Filter> Load(const std::string &path, Error *error);

  // A filter linked into the program (the WebAssembly page's module): the
  // same two entry points and the same checks as Load, without a library.
  // `name` stands for the path in path() and in the error.
  static std::unique_ptr<Filter> FromEntryPoints(VwGetRtnsFn getRtns, VwGetInfoFn getInfo,
                                                 const std::string &name, Error *error);

  // The filter built and installed with the tool: next to the executable or in
  // the build tree's src/ beside it, else the install libdir.
  static std::string DefaultPath();

  ~Filter();
  Filter(const Filter &) = delete;
  Filter &operator=(const Filter &) = delete;

  const FilterRtns &rtns() const { return rtns_; }
  const std::string &path() const { return path_; }

 private:
  Filter() = default;
  // Fills the table from the entry points and checks them.
  bool Take(VwGetRtnsFn getRtns, VwGetInfoFn getInfo, const std::string &path, Error *error);
  void *handle_ = nullptr;
  FilterRtns rtns_{};
  std::string path_;
};

struct RenderOptions {
  Format format = Format::kText;
  // The path as the user gave it: the html title when there is no subject,
  // and json's "file".
  std::string displayName;
  // The compound-file reader that opens the message.
  StorageKind storage = StorageKind::kCfb;
  // The classic rendering: the host does not ask for the extended one, and
  // the output is what a host of the classic interface shows.
  bool classic = false;
  // The eml format: write the Bcc header; write the message's stored
  // transport headers instead of rebuilt ones, where it has them.
  bool bcc = false;
  bool keepHeaders = false;
  // The storage is a message embedded in another one (an attachment of
  // method 5, opened as its own storage): the extended rendering is asked
  // for with VW_EXTENDED_EMBEDDED. Ignored with `classic`.
  bool embedded = false;
  // The sink drops all that a render wrote when it fails (msgview's slot
  // that holds a message whole, its output files): the eml format then
  // writes attachments as it reads them, so that it holds none of them, and
  // a message damaged part-way may leave a part of itself in the sink.
  // Without it, a damaged message writes nothing at all.
  bool sinkDropsFailed = false;
};

// One attachment of an extended document, as the filter announced it: its
// record, and the text of its entry (VW_SPAN_ATTACHMENT) and of the file
// name within it (VW_SPAN_FILE_NAME), as UTF-8.
struct AttachmentEntry {
  AttachmentRecord record{};
  std::string text;
  std::string fileName;
};

// The bytes one message may gather from its streams and embedded messages
// in a render (a part beyond is left out with a notice); msgview holds no
// more of all its messages' bytes in memory at once.
inline constexpr std::size_t kMessageSizeLimit = std::size_t{256} << 20;

// Renders the message at `path` into `out`. Returns true when rendered.
// Otherwise *error gets the reason, one of the kinds kIo (the strerror text
// of the failed open, e.g. "No such file or directory"), kEmptyFile,
// kNotCompoundFile, kNotAMessage, kDamaged (ErrorLine words them).
// Nothing is written to `out` before the message is known to open. A stream
// that is listed but turns out unreadable during the render also gives
// "damaged compound file: ..." and false, after part of the output was
// written: write to a temporary file and drop it on failure. In the extended
// rendering that output ends by saying so (json's "error" key, a last
// "msgview: ..." line in text and html); eml writes nothing of it, and
// there damage in a stream it copies (an attachment's data, an embedded
// message) fails the message too.
// When `diagnostics` is given, it receives the render's diagnostics: its
// damage, the notices of an extended document (parts of a message left out,
// damaged or beyond the filter's bounds: for everyone) and the warnings that
// the storage library logged in any phase of the render (one per line, for a
// verbose mode), which the library never prints itself. To capture them, the
// library installs GLib's log handler and log writer once per process: a
// program using it must not install its own writer (g_log_set_writer_func).
bool RenderMessage(const Filter &filter, const std::string &path, const RenderOptions &options,
                   OutputSink &out, Error *error, Diagnostics *diagnostics = nullptr);

// The same over a storage the caller opened (in memory, or one of its own
// making); the render owns it from here on.
bool RenderMessage(const Filter &filter, std::unique_ptr<Storage> storage,
                   const RenderOptions &options, OutputSink &out, Error *error,
                   Diagnostics *diagnostics = nullptr);

// Rendering in pieces, the way a paging host does: open, run the section,
// answer the breaks yourself, call VwStreamRead as often as you like, save and
// restore positions between reads.
class Session {
 public:
  // Answers a break of `kind` (VW_BREAK_LINE or VW_BREAK_PASS). The default
  // answers kind 1 with 0 and kind 2 with 1.
  using BreakAnswer = std::function<int32_t(uint32_t kind)>;

  // Opens the storage, allocates an instance, registers the renderer of
  // options.format writing into `out` (which must outlive the session) and
  // calls VwStreamOpen. On failure nullptr, *error as for RenderMessage and,
  // when given, *diagnostics what was found so far.
  static std::unique_ptr<Session> Open(const Filter &filter, const std::string &path,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       Diagnostics *diagnostics = nullptr);
  // The same over a storage the caller opened (OpenCfbStorageInMemory for a
  // message held in memory); the session owns it from here on.
  static std::unique_ptr<Session> Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       Diagnostics *diagnostics = nullptr);
  ~Session();  // ends the output (see Finish) and frees the instance
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  void SetBreakAnswer(BreakAnswer answer);
  int16_t Section();                                    // VwStreamSection, once
  int16_t Read();                                       // VwStreamRead
  std::vector<uint8_t> SavePosition() const;            // VwGetData
  void RestorePosition(const std::vector<uint8_t> &p);  // VwSetData
  // Completes the output (html's closing tags, json's closing brace and
  // newline, text's final newline). Idempotent; the destructor calls it.
  void Finish();
  // The same for a document whose damage was found part-way: the output ends
  // by saying `error` (see RenderMessage). Does nothing after Finish.
  void FinishWithError(const std::string &error);
  // The notices of an extended document and the warnings the storage
  // library logged so far, in the order they came, and the document's
  // damage as far as it is known (Damage gives the whole of it).
  const Diagnostics &diagnostics() const;
  FilterProc *proc() const;
  // Child streams the filter opened and has not closed yet (0 between reads).
  std::size_t OpenChildren() const;
  // The attachments the filter announced so far (none in a classic
  // document), in their order.
  const std::vector<AttachmentEntry> &Attachments() const;
  // The whole stream at `path` from the document storage (as an
  // AttachmentRecord's `data` names it), at most `limit` bytes; false when
  // there is no such stream, it is larger, or it cannot be read.
  bool ReadStream(std::string_view path, std::size_t limit, std::vector<uint8_t> *bytes) const;
  // What went wrong first with a stream that exists ("cannot open stream X",
  // "cannot read stream X"), or "". RenderMessage fails with it.
  std::string Damage() const;

  struct Impl;

 private:
  friend class SessionAccess;  // the host's own tools (viewer/src/session_access.h)
  explicit Session(std::unique_ptr<Impl> impl);
  // Everything of Open after the storage has opened, within impl's context.
  // On failure *diagnostics, when given, gets what was found so far.
  static std::unique_ptr<Session> Start(std::unique_ptr<Impl> impl, const RenderOptions &options,
                                        OutputSink &out, Error *error, Diagnostics *diagnostics);
  std::unique_ptr<Impl> impl_;
};

// The host's text for a label identifier: "To", "Subject", ... and
// "Label N" for any identifier it does not know.
std::string LabelText(uint32_t label);

}  // namespace msgview

#endif  // MSGVIEW_VIEWER_H
