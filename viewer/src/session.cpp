// One document through the filter's table: open, section, reads, positions.
#include <cerrno>
#include <cstring>
#include <optional>

#include "embedded.h"
#include "host_file.h"
#include "msgfilter/extended.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "notices.h"
#include "read_stream.h"
#include "render/formats.h"
#include "renderer.h"
#include "session_access.h"
#include "storage_access.h"

namespace msgview {

struct Session::Impl {
  // A top document's own diagnostics and budget; an embedded message's
  // context names its document's.
  Diagnostics diagnostics;
  int budget = kMaxEmbeddedMessages;
  RenderContext context;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<HostStorage> host;
  std::unique_ptr<Renderer> renderer;
  FilterProc *proc = nullptr;
  VwWord localWord = 0;
  std::size_t positionSize = VW_READ_POSITION_SIZE;
  RenderOptions options;
  std::unique_ptr<StorageAccess> access;
  bool finished = false;

  Impl() {
    context.diagnostics = &diagnostics;
    context.budget = &budget;
  }
  ~Impl() {
    if (proc != nullptr) {
      // The filter may close the children it still holds.
      std::optional<HostStorage::Active> active;
      if (host != nullptr) active.emplace(*host);
      context.rtns->freeProc(proc);
    }
    host.reset();  // closes any child the filter left open
    storage.reset();
  }
  Impl(const Impl &) = delete;
  Impl &operator=(const Impl &) = delete;

  // What the storage library logged during the last call, in its place.
  void TakeWarnings() { storage->TakeWarnings(context.diagnostics); }
  // The filter's own damage first (its records'), then what the format's
  // reads and the embedded messages met.
  std::string Damage() const {
    if (!host->damage().empty()) return host->damage();
    return context.damageFails ? context.diagnostics->damage : std::string();
  }
};

namespace {

// Why VwStreamOpen refused a file that opened as a compound file: the
// property stream is missing, or the file is damaged where libgsf could not
// list or reach it (it says so in its warnings).
Error OpenFailure(const Session::Impl &impl) {
  if (!impl.host->damage().empty()) return Error{ErrorKind::kDamaged, impl.host->damage()};
  const std::vector<std::string> warnings = impl.context.diagnostics->StorageWarnings();
  if (!warnings.empty()) {
    std::string detail = warnings.front();
    const std::size_t colon = detail.find(": ");
    if (colon != std::string::npos) detail.erase(0, colon + 2);
    const std::size_t stop = detail.find(". ");
    if (stop != std::string::npos) detail.erase(stop + 1);
    // A failed check inside libgsf names its code, not the file's fault.
    if (detail.find("assertion") != std::string::npos) detail = "inconsistent directory";
    if (detail.size() > 120) detail = detail.substr(0, 117) + "...";
    return Error{ErrorKind::kDamaged, detail};
  }
  return Error{ErrorKind::kNotAMessage, ""};
}

std::string_view PathOf(const char *path) { return {path, strnlen(path, VW_ATTACH_PATH_SIZE)}; }

}  // namespace

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Session::~Session() { Finish(); }

std::unique_ptr<Session> Session::Open(const Filter &filter, const std::string &path,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       Diagnostics *diagnostics) {
  auto impl = std::make_unique<Impl>();
  impl->storage = OpenStorage(options.storage, path, error, &impl->diagnostics);
  if (impl->storage == nullptr) {
    if (diagnostics != nullptr) *diagnostics = std::move(impl->diagnostics);
    return nullptr;
  }
  return Open(filter, std::move(impl->storage), options, out, error, diagnostics);
}

std::unique_ptr<Session> Session::Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       Diagnostics *diagnostics) {
  auto impl = std::make_unique<Impl>();
  impl->storage = std::move(storage);
  impl->context.rtns = &filter.rtns();
  return Start(std::move(impl), options, out, error, diagnostics);
}

std::unique_ptr<Session> Session::Start(std::unique_ptr<Impl> impl, const RenderOptions &options,
                                        OutputSink &out, Error *error, Diagnostics *diagnostics) {
  // On failure what was found goes to the caller before the session goes away.
  struct Hand {
    Impl *impl;
    Diagnostics *diagnostics;
    ~Hand() {
      if (diagnostics != nullptr && impl != nullptr) *diagnostics = *impl->context.diagnostics;
    }
  } hand{impl.get(), diagnostics};
  impl->options = options;
  impl->context.file = impl->storage.get();
  impl->host = std::make_unique<HostStorage>(*impl->storage);

  const FilterRtns &rtns = *impl->context.rtns;
  uint16_t positionSize = 0;
  if (rtns.getInfo != nullptr && rtns.getInfo(&positionSize, VW_INFO_POSITION_SIZE) == 1 &&
      positionSize != 0) {
    impl->positionSize = positionSize;
  }
  impl->proc = rtns.allocProc();
  if (impl->proc == nullptr) {
    *error = Error{ErrorKind::kIo, std::strerror(ENOMEM)};
    return nullptr;
  }
  rtns.localUp(0, &impl->localWord, impl->proc);
  // A renderer the caller made (SessionAccess), or the format's.
  if (impl->renderer == nullptr) impl->renderer = MakeRenderer(options.format, options, out);
  const bool extended = !options.classic;
  impl->renderer->Register(rtns, impl->proc, extended);
  if (extended) {
    Impl *self = impl.get();
    impl->renderer->SetNoticeSink(
        [self](uint32_t kind, uint32_t index) { self->context.Notice(NoticeText(kind, index)); });
    impl->renderer->SetEmbeddedRender(
        [self](const AttachmentRecord &record) -> std::optional<std::string> {
          const std::string_view path = PathOf(record.data);
          RenderContext child = self->context.Embedded(path);
          child.damageFails = false;  // the object says its damage itself
          return RenderEmbedded(child, *self->storage, path, nullptr);
        });
    self->access = std::make_unique<StorageAccess>(self->context, *self->storage, self->options);
    impl->renderer->SetDocumentAccess(self->access.get());
    VwRequestExtended(impl->proc, (options.embedded ? VW_EXTENDED_EMBEDDED : 0u) |
                                      impl->renderer->RequestFlags());
  }

  HostStorage::Active active(*impl->host);
  const int16_t opened = rtns.streamOpen(impl->host->file(), 0, 0, 0, impl->proc);
  impl->renderer->Flush();
  impl->TakeWarnings();
  if (opened != VW_STATUS_OK) {
    *error = OpenFailure(*impl);
    if (!impl->host->damage().empty()) impl->context.Damage(impl->host->damage());
    impl->finished = true;
    return nullptr;
  }
  hand.impl = nullptr;
  return std::unique_ptr<Session>(new Session(std::move(impl)));
}

std::unique_ptr<Session> SessionAccess::Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                             std::unique_ptr<Renderer> renderer,
                                             const RenderOptions &options, Error *error,
                                             Diagnostics *diagnostics) {
  auto impl = std::make_unique<Session::Impl>();
  impl->storage = std::move(storage);
  impl->renderer = std::move(renderer);
  impl->context.rtns = &filter.rtns();
  StringSink unused;  // only a renderer made by the session writes to it
  return Session::Start(std::move(impl), options, unused, error, diagnostics);
}

std::unique_ptr<Session> SessionAccess::OpenEmbedded(std::unique_ptr<Storage> storage,
                                                     std::unique_ptr<Renderer> renderer,
                                                     const RenderOptions &options,
                                                     const RenderContext &context, Error *error) {
  auto impl = std::make_unique<Session::Impl>();
  impl->storage = std::move(storage);
  impl->renderer = std::move(renderer);
  impl->context = context;
  StringSink unused;  // the renderer writes to its own sink
  return Session::Start(std::move(impl), options, unused, error, nullptr);
}

void SessionAccess::RunToEnd(Session &session) {
  Session::Impl &impl = *session.impl_;
  session.Section();
  session.Read();
  // A stream that exists but could not be read or opened means lost text:
  // the output says so too, after what was rendered.
  const std::string damage = impl.Damage();
  if (damage.empty() || impl.options.classic) {
    session.Finish();
  } else {
    session.FinishWithError(Describe(Error{ErrorKind::kDamaged, damage}));
  }
  // Ending the output may read more (eml writes its last field's
  // attachment then): that damage is the document's as well.
  if (!impl.host->damage().empty()) impl.context.Damage(impl.host->damage());
}

std::unique_ptr<Storage> SessionAccess::Release(std::unique_ptr<Session> session) {
  // The storage outlives the session, which closes what the filter left
  // open in it.
  std::unique_ptr<Storage> storage = std::move(session->impl_->storage);
  // Ends the output if nothing has yet and frees the proc and host while the local `storage` keeps
  // the object they use alive.
  session.reset();
  return storage;
}

void Session::SetBreakAnswer(BreakAnswer answer) {
  impl_->renderer->SetBreakAnswer(std::move(answer));
}

int16_t Session::Section() {
  HostStorage::Active active(*impl_->host);
  const int16_t status = impl_->context.rtns->streamSection(impl_->host->file(), impl_->proc);
  impl_->renderer->Flush();
  impl_->TakeWarnings();
  return status;
}

int16_t Session::Read() {
  HostStorage::Active active(*impl_->host);
  const int16_t status = impl_->context.rtns->streamRead(impl_->host->file(), impl_->proc);
  impl_->renderer->Flush();
  impl_->TakeWarnings();
  return status;
}

std::vector<uint8_t> Session::SavePosition() const {
  // Room beyond the size the filter told, in case it writes more.
  std::vector<uint8_t> position(impl_->positionSize + 64, 0);
  HostStorage::Active active(*impl_->host);
  impl_->context.rtns->getData(position.data(), impl_->proc);
  position.resize(impl_->positionSize);
  return position;
}

void Session::RestorePosition(const std::vector<uint8_t> &position) {
  std::vector<uint8_t> copy = position;
  copy.resize(impl_->positionSize + 64, 0);
  HostStorage::Active active(*impl_->host);
  impl_->context.rtns->setData(copy.data(), impl_->proc);
}

void Session::Finish() {
  if (impl_ == nullptr || impl_->finished) return;
  impl_->finished = true;
  impl_->renderer->Finish();
  impl_->TakeWarnings();
}

void Session::FinishWithError(const std::string &error) {
  if (impl_ == nullptr || impl_->finished) return;
  impl_->finished = true;
  impl_->renderer->FinishWithError(error);
  impl_->TakeWarnings();
}

const Diagnostics &Session::diagnostics() const { return *impl_->context.diagnostics; }

FilterProc *Session::proc() const { return impl_->proc; }

std::size_t Session::OpenChildren() const { return impl_->host->openChildren(); }

std::string Session::Damage() const { return impl_->Damage(); }

const std::vector<AttachmentEntry> &Session::Attachments() const {
  return impl_->renderer->attachments().entries();
}

bool Session::ReadStream(std::string_view path, std::size_t limit,
                         std::vector<uint8_t> *bytes) const {
  // Reads the storage directly and passes no damage string, so a failure shows in the result
  // alone.
  return ReadWholeStream(*impl_->storage, path, limit, bytes);
}

namespace {

// The rest of RenderMessage once the session opened.
bool RenderOpened(std::unique_ptr<Session> session, Error *error, Diagnostics *diagnostics) {
  SessionAccess::RunToEnd(*session);
  const std::string damage = session->Damage();
  if (diagnostics != nullptr) {
    *diagnostics = session->diagnostics();
    if (!damage.empty()) diagnostics->damage = damage;
  }
  if (!damage.empty()) {
    *error = Error{ErrorKind::kDamaged, damage};
    return false;
  }
  return true;
}

}  // namespace

bool RenderMessage(const Filter &filter, const std::string &path, const RenderOptions &options,
                   OutputSink &out, Error *error, Diagnostics *diagnostics) {
  std::unique_ptr<Session> session = Session::Open(filter, path, options, out, error, diagnostics);
  if (session == nullptr) return false;
  return RenderOpened(std::move(session), error, diagnostics);
}

bool RenderMessage(const Filter &filter, std::unique_ptr<Storage> storage,
                   const RenderOptions &options, OutputSink &out, Error *error,
                   Diagnostics *diagnostics) {
  std::unique_ptr<Session> session =
      Session::Open(filter, std::move(storage), options, out, error, diagnostics);
  if (session == nullptr) return false;
  return RenderOpened(std::move(session), error, diagnostics);
}

}  // namespace msgview
