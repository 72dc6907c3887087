#include "storage_access.h"
#include "read_stream.h"

#include "embedded.h"

namespace msgview {

std::optional<std::string> StorageAccess::ReadStream(std::string_view path, std::size_t limit) {
  std::string bytes;
  std::string damage;
  if (!ReadWholeStream(storage_, path, limit, &bytes, &damage)) {
    if (!damage.empty()) NoteDamage(damage);
    return std::nullopt;
  }
  return bytes;
}

bool StorageAccess::ReadStreamChunks(std::string_view path, std::size_t limit,
                                     const std::function<void(std::string_view)> &chunk) {
  std::string damage;
  if (!ReadStreamInBlocks(storage_, path, limit, chunk, &damage)) {
    if (!damage.empty()) NoteDamage(damage);
    return false;
  }
  return true;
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
  std::optional<std::string> text =
      msgview::RenderEmbedded(rtns_, storage_, terminated.c_str(), depth_ + 1, budget_, details_,
                              &options_, limit, damage_);
  if (!text) {
    if (!Damaged()) Warn("left out " + name + ": it does not open as a message");
    return std::nullopt;
  }
  if (text->size() > limit) {
    Warn("left out " + name + ": the message would exceed " + std::to_string(sizeLimit_ >> 20) +
         " MiB");
    return std::nullopt;
  }
  return text;
}

void StorageAccess::NoteDamage(const std::string &what) {
  if (damage_->empty()) *damage_ = what + where_;
}

void StorageAccess::Warn(std::string text) {
  if (details_ != nullptr) details_->push_back(std::string(kNoticePrefix) + text + where_);
}

}  // namespace msgview
