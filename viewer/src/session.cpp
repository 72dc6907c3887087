// One document through the filter's table: open, section, reads, positions.
#include <cerrno>
#include <cstring>
#include <optional>

#include "embedded.h"
#include "host_file.h"
#include "log_capture.h"
#include "msgfilter/extended.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "notices.h"
#include "read_stream.h"
#include "renderer.h"
#include "session_access.h"
#include "storage_access.h"

namespace msgview {

struct Session::Impl {
  const FilterRtns *rtns = nullptr;
  std::vector<std::string> details;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<HostStorage> host;
  std::unique_ptr<Renderer> renderer;
  FilterProc *proc = nullptr;
  VwWord localWord = 0;
  std::size_t positionSize = VW_READ_POSITION_SIZE;
  int embeddedBudget = kMaxEmbeddedMessages;
  RenderOptions options;
  std::unique_ptr<StorageAccess> access;
  // The damage the format's own reads met (the streams and embedded messages
  // it copies), beside the filter's in the host storage.
  std::string accessDamage;
  bool finished = false;

  ~Impl() {
    LogCapture capture(&details);
    if (proc != nullptr) {
      // The filter may close the children it still holds.
      std::optional<HostStorage::Active> active;
      if (host != nullptr) active.emplace(*host);
      rtns->freeProc(proc);
    }
    host.reset();  // closes any child the filter left open
    storage.reset();
  }
};

namespace {

// Why VwStreamOpen refused a file that opened as a compound file: the
// property stream is missing, or the file is damaged where libgsf could not
// list or reach it (it says so in its warnings).
Error OpenFailure(const Session::Impl &impl) {
  if (!impl.host->damage().empty()) return Error{ErrorKind::kDamaged, impl.host->damage()};
  if (!impl.details.empty()) {
    std::string detail = impl.details.front();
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

}  // namespace

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Session::~Session() { Finish(); }

std::unique_ptr<Session> Session::Open(const Filter &filter, const std::string &path,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       std::vector<std::string> *details) {
  auto impl = std::make_unique<Impl>();
  {
    LogCapture capture(&impl->details);
    impl->storage = OpenStorage(options.storage, path, error);
    if (impl->storage == nullptr) {
      if (details != nullptr) *details = impl->details;
      return nullptr;
    }
  }
  return Start(std::move(impl), filter, options, out, error, details);
}

std::unique_ptr<Session> Session::Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                       const RenderOptions &options, OutputSink &out, Error *error,
                                       std::vector<std::string> *details) {
  auto impl = std::make_unique<Impl>();
  impl->storage = std::move(storage);
  return Start(std::move(impl), filter, options, out, error, details);
}

std::unique_ptr<Session> Session::Start(std::unique_ptr<Impl> impl, const Filter &filter,
                                        const RenderOptions &options, OutputSink &out, Error *error,
                                        std::vector<std::string> *details) {
  // On failure the warnings go to the caller before the session goes away.
  struct Hand {
    Impl *impl;
    std::vector<std::string> *details;
    ~Hand() {
      if (details != nullptr && impl != nullptr) *details = impl->details;
    }
  } hand{impl.get(), details};
  impl->rtns = &filter.rtns();
  LogCapture capture(&impl->details);
  impl->host = std::make_unique<HostStorage>(*impl->storage);

  const FilterRtns &rtns = *impl->rtns;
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
    impl->renderer->SetNoticeSink([self](uint32_t kind, uint32_t index) {
      self->details.push_back(NoticeText(kind, index));
    });
    impl->renderer->SetEmbeddedRender(
        [self](const AttachmentRecord &record) -> std::optional<std::string> {
          return RenderEmbeddedJson(*self->rtns, *self->storage, record.data, 1,
                                    &self->embeddedBudget, &self->details);
        });
    self->options = options;
    self->access = std::make_unique<StorageAccess>(
        *self->rtns, *self->storage, self->options, 0, &self->embeddedBudget, &self->details,
        std::string(), kDocumentSizeLimit, &self->accessDamage);
    impl->renderer->SetDocumentAccess(self->access.get());
    VwRequestExtended(impl->proc, options.embedded ? VW_EXTENDED_EMBEDDED : 0);
  }

  HostStorage::Active active(*impl->host);
  const int16_t opened = rtns.streamOpen(impl->host->file(), 0, 0, 0, impl->proc);
  impl->renderer->Flush();
  if (opened != VW_STATUS_OK) {
    *error = OpenFailure(*impl);
    impl->finished = true;
    return nullptr;
  }
  hand.impl = nullptr;
  return std::unique_ptr<Session>(new Session(std::move(impl)));
}

std::unique_ptr<Session> SessionAccess::Open(const Filter &filter, std::unique_ptr<Storage> storage,
                                             std::unique_ptr<Renderer> renderer,
                                             const RenderOptions &options, Error *error,
                                             std::vector<std::string> *details) {
  auto impl = std::make_unique<Session::Impl>();
  impl->storage = std::move(storage);
  impl->renderer = std::move(renderer);
  StringSink unused;  // only a renderer made by the session writes to it
  return Session::Start(std::move(impl), filter, options, unused, error, details);
}

std::unique_ptr<Storage> SessionAccess::Release(std::unique_ptr<Session> session) {
  // The storage outlives the session, which closes what the filter left
  // open in it.
  std::unique_ptr<Storage> storage = std::move(session->impl_->storage);
  session.reset();
  return storage;
}

void Session::SetBreakAnswer(BreakAnswer answer) {
  impl_->renderer->SetBreakAnswer(std::move(answer));
}

int16_t Session::Section() {
  LogCapture capture(&impl_->details);
  HostStorage::Active active(*impl_->host);
  const int16_t status = impl_->rtns->streamSection(impl_->host->file(), impl_->proc);
  impl_->renderer->Flush();
  return status;
}

int16_t Session::Read() {
  LogCapture capture(&impl_->details);
  HostStorage::Active active(*impl_->host);
  const int16_t status = impl_->rtns->streamRead(impl_->host->file(), impl_->proc);
  impl_->renderer->Flush();
  return status;
}

std::vector<uint8_t> Session::SavePosition() const {
  // Room beyond the size the filter told, in case it writes more.
  std::vector<uint8_t> position(impl_->positionSize + 64, 0);
  HostStorage::Active active(*impl_->host);
  impl_->rtns->getData(position.data(), impl_->proc);
  position.resize(impl_->positionSize);
  return position;
}

void Session::RestorePosition(const std::vector<uint8_t> &position) {
  std::vector<uint8_t> copy = position;
  copy.resize(impl_->positionSize + 64, 0);
  HostStorage::Active active(*impl_->host);
  impl_->rtns->setData(copy.data(), impl_->proc);
}

void Session::Finish() {
  if (impl_ == nullptr || impl_->finished) return;
  impl_->finished = true;
  impl_->renderer->Finish();
}

void Session::FinishWithError(const std::string &error) {
  if (impl_ == nullptr || impl_->finished) return;
  impl_->finished = true;
  impl_->renderer->FinishWithError(error);
}

const std::vector<std::string> &Session::details() const { return impl_->details; }

FilterProc *Session::proc() const { return impl_->proc; }

std::size_t Session::OpenChildren() const { return impl_->host->openChildren(); }

std::string Session::Damage() const {
  const std::string &damage = impl_->host->damage();
  return damage.empty() ? impl_->accessDamage : damage;
}

const std::vector<AttachmentEntry> &Session::Attachments() const {
  return impl_->renderer->attachments().entries();
}

bool Session::ReadStream(std::string_view path, std::size_t limit,
                         std::vector<uint8_t> *bytes) const {
  return ReadWholeStream(*impl_->storage, path, limit, bytes);
}

namespace {

// The rest of RenderMessage once the session opened.
bool RenderOpened(std::unique_ptr<Session> session, const RenderOptions &options, Error *error,
                  std::vector<std::string> *details) {
  session->Section();
  session->Read();
  // A stream that exists but could not be read or opened means lost text.
  std::string damage = session->Damage();
  if (damage.empty() || options.classic) {
    session->Finish();
    // A stream that a format copies as it writes its output at the end
    // (eml's attachments) may fail only then.
    damage = session->Damage();
  } else {
    // The output says so too, after what was rendered.
    session->FinishWithError("damaged compound file: " + damage);
  }
  if (details != nullptr) *details = session->details();
  if (!damage.empty()) {
    *error = Error{ErrorKind::kDamaged, damage};
    return false;
  }
  return true;
}

}  // namespace

bool RenderMessage(const Filter &filter, const std::string &path, const RenderOptions &options,
                   OutputSink &out, Error *error, std::vector<std::string> *details) {
  std::unique_ptr<Session> session = Session::Open(filter, path, options, out, error, details);
  if (session == nullptr) return false;
  return RenderOpened(std::move(session), options, error, details);
}

bool RenderMessage(const Filter &filter, std::unique_ptr<Storage> storage,
                   const RenderOptions &options, OutputSink &out, Error *error,
                   std::vector<std::string> *details) {
  std::unique_ptr<Session> session =
      Session::Open(filter, std::move(storage), options, out, error, details);
  if (session == nullptr) return false;
  return RenderOpened(std::move(session), options, error, details);
}

}  // namespace msgview
