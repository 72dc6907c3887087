/*
 * Answers requests for streams and embedded messages from one storage, with failures reported
 * through the shared render context. A failure returns an empty optional or false, and the methods
 * differ in what they record: ReadStream and ReadStreamChunks mark damage on the document, while
 * ReadValue only leaves a notice. Embedded runs its refusal and path length checks before it
 * renders.
 */
#include "storage_access.h"

#include "embedded.h"
#include "read_stream.h"

namespace msgview {

std::optional<std::string> StorageAccess::ReadStream(std::string_view path, std::size_t limit) {
  std::string bytes;
  std::string damage;
  if (!ReadWholeStream(storage_, path, limit, &bytes, &damage)) {
    if (!damage.empty()) context_.Damage(damage);
    return std::nullopt;
  }
  return bytes;
}

bool StorageAccess::ReadStreamChunks(std::string_view path, std::size_t limit,
                                     const std::function<void(std::string_view)> &chunk) {
  std::string damage;
  if (!ReadStreamInBlocks(storage_, path, limit, chunk, &damage)) {
    if (!damage.empty()) context_.Damage(damage);
    return false;
  }
  return true;
}

std::optional<std::string> StorageAccess::ReadValue(std::string_view path, std::size_t limit) {
  std::string bytes;
  std::string damage;
  if (!ReadWholeStream(storage_, path, limit, &bytes, &damage)) {
    // The document is not marked damaged for a lost value; a failure without damage text adds no
    // notice.
    if (!damage.empty()) Warn("left out the value of " + std::string(path) + ": " + damage);
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> StorageAccess::Embedded(std::string_view path, std::size_t limit,
                                                   bool damageFails) {
  const std::string name = "the embedded message " + std::string(path);
  RenderContext child = context_.Embedded(path);
  child.sizeLimit = limit;
  // This can only clear the flag: with damageFails true, the child keeps what context_.Embedded
  // gave it.
  if (!damageFails) child.damageFails = false;
  const std::string refused = EmbeddedRefusal(child);
  if (!refused.empty()) {
    Warn("left out " + name + ": " + refused);
    return std::nullopt;
  }
  if (path.size() >= VW_ATTACH_PATH_SIZE) return std::nullopt;
  std::optional<std::string> text = msgview::RenderEmbedded(child, storage_, path, &options_);
  if (!text) {
    // No notice once the document is marked damaged, by this render or earlier.
    if (!Damaged()) Warn("left out " + name + ": it does not open as a message");
    return std::nullopt;
  }
  // Text of exactly limit bytes is kept.
  if (text->size() > limit) {
    Warn("left out " + name + ": the message would exceed " +
         std::to_string(context_.sizeLimit >> 20) + " MiB");
    return std::nullopt;
  }
  return text;
}

}  // namespace msgview
