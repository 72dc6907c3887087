#include "storage_access.h"

#include "embedded.h"

namespace msgview {

std::optional<std::string> StorageAccess::ReadStream(std::string_view path, std::size_t limit) {
  std::unique_ptr<Stream> stream = storage_.OpenStreamAtPath(path, nullptr);
  if (stream == nullptr || stream->Size() > limit) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t count = 0;
    // Short of its size is as damaged as unreadable (as Session::ReadStream).
    if (!stream->Read(bytes.data() + done, bytes.size() - done, &count) || count == 0) {
      return std::nullopt;
    }
    done += count;
  }
  return bytes;
}

std::optional<std::string> StorageAccess::RenderEmbedded(std::string_view path, std::size_t limit) {
  const std::string name = "the embedded message " + std::string(path);
  if (depth_ + 1 > kMaxEmbeddedDepth) {
    Warn("left out " + name + ": nested more than " + std::to_string(kMaxEmbeddedDepth) + " deep");
    return std::nullopt;
  }
  if (*budget_ <= 0) {
    Warn("left out " + name + ": more than " + std::to_string(kMaxEmbeddedMessages) +
         " embedded messages");
    return std::nullopt;
  }
  if (path.size() >= VW_ATTACH_PATH_SIZE) return std::nullopt;
  const std::string terminated(path);
  std::optional<std::string> text = msgview::RenderEmbedded(
      rtns_, storage_, terminated.c_str(), depth_ + 1, budget_, details_, &options_, limit);
  if (!text) {
    Warn("left out " + name + ": it does not open as a message");
    return std::nullopt;
  }
  if (text->size() > limit) {
    Warn("left out " + name + ": the message would exceed " + std::to_string(sizeLimit_ >> 20) +
         " MiB");
    return std::nullopt;
  }
  return text;
}

void StorageAccess::Warn(std::string text) {
  if (details_ != nullptr) details_->push_back(std::string(kNoticePrefix) + text + where_);
}

}  // namespace msgview
