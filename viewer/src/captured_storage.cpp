/*
 * Puts a log capture around calls into a wrapped storage or stream, so that warnings raised during
 * a call land in one list of lines. What is opened from a storage is wrapped with the same list,
 * so a whole tree of objects feeds it, and shared ownership keeps it alive until the last of them
 * is gone. TakeWarnings empties that list into the diagnostics; lines logged later wait for the
 * next call.
 */
#include "captured_storage.h"

#include "log_capture.h"

namespace msgview {
namespace {

class CapturedStream final : public Stream {
 public:
  CapturedStream(std::unique_ptr<Stream> inner, LogLines lines)
      : inner_(std::move(inner)), lines_(std::move(lines)) {}
  ~CapturedStream() override {
    LogCapture capture(lines_.get());
    // Closed here, while the capture is in place: left to member destruction, it would close after
    // the capture had ended, and what it logs would escape.
    inner_.reset();
  }
  CapturedStream(const CapturedStream &) = delete;
  CapturedStream &operator=(const CapturedStream &) = delete;
  bool Read(void *buffer, std::size_t size, std::size_t *count) override {
    LogCapture capture(lines_.get());
    return inner_->Read(buffer, size, count);
  }
  bool Seek(std::uint64_t offset) override {
    LogCapture capture(lines_.get());
    return inner_->Seek(offset);
  }
  std::uint64_t Tell() const override { return inner_->Tell(); }
  std::uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<Stream> inner_;
  LogLines lines_;
};

class CapturedStorage final : public Storage {
 public:
  CapturedStorage(std::unique_ptr<Storage> inner, LogLines lines)
      : inner_(std::move(inner)), lines_(std::move(lines)) {}
  ~CapturedStorage() override {
    LogCapture capture(lines_.get());
    inner_.reset();
  }
  CapturedStorage(const CapturedStorage &) = delete;
  CapturedStorage &operator=(const CapturedStorage &) = delete;

  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    LogCapture capture(lines_.get());
    return Wrap(inner_->OpenStream(name, error));
  }
  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    LogCapture capture(lines_.get());
    std::unique_ptr<Storage> child = inner_->OpenStorage(name, error);
    if (child == nullptr) return nullptr;
    return std::make_unique<CapturedStorage>(std::move(child), lines_);
  }
  bool ListChildren(std::vector<StorageEntry> *children, Error *error) override {
    LogCapture capture(lines_.get());
    return inner_->ListChildren(children, error);
  }
  std::unique_ptr<Stream> OpenStreamAtPath(std::string_view path, Error *error) override {
    LogCapture capture(lines_.get());
    return Wrap(inner_->OpenStreamAtPath(path, error));
  }
  void TakeWarnings(Diagnostics *diagnostics) override {
    // The limit counts lines the diagnostics already hold: with 1000 there, none is moved. What
    // does not fit is dropped by the clear below, which also keeps a second call from reporting
    // moved-from lines.
    for (std::string &line : *lines_) {
      if (diagnostics->lines.size() >= kMaxDiagnosticLines) break;
      diagnostics->StorageWarning(std::move(line));
    }
    lines_->clear();
  }

 private:
  std::unique_ptr<Stream> Wrap(std::unique_ptr<Stream> stream) const {
    // A failed open stays null, so callers can still test for it.
    if (stream == nullptr) return nullptr;
    return std::make_unique<CapturedStream>(std::move(stream), lines_);
  }

  std::unique_ptr<Storage> inner_;
  LogLines lines_;
};

}  // namespace

std::unique_ptr<Storage> CaptureLogs(std::unique_ptr<Storage> inner, LogLines lines) {
  return std::make_unique<CapturedStorage>(std::move(inner), std::move(lines));
}

}  // namespace msgview
