// OpenEmbeddedStorage (msgview/storage.h): an embedded message's storage as
// a document of its own. An embedded message holds no named-property map: its
// named properties are named in the map at the top of its file. The storage
// given to the filter is the message's own, but the map's storage and its
// streams come from the document it is embedded in (which, for a message
// embedded deeper, hands them on from the top the same way).
#include <memory>
#include <string_view>

#include "msgview/storage.h"

namespace msgview {
namespace {

constexpr std::string_view kNamedMap = "__nameid_version1.0";

class EmbeddedStorage final : public Storage {
 public:
  EmbeddedStorage(std::unique_ptr<Storage> message, Storage &document,
                  std::unique_ptr<Storage> owned)
      : owned_(std::move(owned)), message_(std::move(message)), document_(document) {}

  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    return message_->OpenStream(name, error);
  }
  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    if (StreamNamesEqual(name, kNamedMap)) return document_.OpenStorage(name, error);
    return message_->OpenStorage(name, error);
  }
  bool ListChildren(std::vector<StorageEntry> *children, Error *error) override {
    return message_->ListChildren(children, error);
  }
  std::unique_ptr<Stream> OpenStreamAtPath(std::string_view path, Error *error) override {
    const std::string_view first = path.substr(0, path.find('/'));
    if (first.size() < path.size() && StreamNamesEqual(first, kNamedMap)) {
      return document_.OpenStreamAtPath(path, error);
    }
    return message_->OpenStreamAtPath(path, error);
  }
  void TakeWarnings(Diagnostics *diagnostics) override { message_->TakeWarnings(diagnostics); }

 private:
  std::unique_ptr<Storage> owned_;  // the document, when this storage keeps it
  std::unique_ptr<Storage> message_;
  Storage &document_;
};

}  // namespace

std::unique_ptr<Storage> OpenEmbeddedStorage(Storage &document, std::string_view path,
                                             Error *error) {
  std::unique_ptr<Storage> message = OpenStorageAtPath(document, path, error);
  if (message == nullptr) return nullptr;
  return std::make_unique<EmbeddedStorage>(std::move(message), document, nullptr);
}

std::unique_ptr<Storage> OpenEmbeddedStorage(std::unique_ptr<Storage> document,
                                             std::string_view path, Error *error) {
  std::unique_ptr<Storage> message = OpenStorageAtPath(*document, path, error);
  if (message == nullptr) return nullptr;
  Storage &top = *document;
  return std::make_unique<EmbeddedStorage>(std::move(message), top, std::move(document));
}

}  // namespace msgview
