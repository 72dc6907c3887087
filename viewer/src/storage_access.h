// The DocumentAccess of a document rendered from a storage: streams by path
// from it, and its embedded messages rendered by the same filter in the same
// format (embedded.h), within the bounds of its render context.
#ifndef MSGVIEW_STORAGE_ACCESS_H
#define MSGVIEW_STORAGE_ACCESS_H

#include <string>

#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "render/document_access.h"
#include "render_context.h"

namespace msgview {

class StorageAccess final : public DocumentAccess {
 public:
  // Warnings are notices of `context`, damage the document's; both outlive
  // the access.
  StorageAccess(const RenderContext &context, Storage &storage, const RenderOptions &options)
      : context_(context), storage_(storage), options_(options) {}

  std::optional<std::string> ReadStream(std::string_view path, std::size_t limit) override;
  bool ReadStreamChunks(std::string_view path, std::size_t limit,
                        const std::function<void(std::string_view)> &chunk) override;
  std::optional<std::string> ReadValue(std::string_view path, std::size_t limit) override;
  std::optional<std::string> RenderEmbedded(std::string_view path, std::size_t limit) override {
    return Embedded(path, limit, true);
  }
  std::optional<std::string> RenderEmbeddedApart(std::string_view path,
                                                 std::size_t limit) override {
    return Embedded(path, limit, false);
  }
  bool Damaged() const override { return context_.diagnostics->damaged(); }
  void Warn(std::string text) override { context_.Notice(text); }
  std::size_t SizeLimit() const override { return context_.sizeLimit; }

 private:
  std::optional<std::string> Embedded(std::string_view path, std::size_t limit, bool damageFails);

  const RenderContext &context_;
  Storage &storage_;
  const RenderOptions &options_;
};

}  // namespace msgview

#endif  // MSGVIEW_STORAGE_ACCESS_H
