// The DocumentAccess of a document rendered from a storage: streams by path
// from it, and its embedded messages rendered by the same filter in the same
// format (embedded.h), within the bounds of depth, count and size.
#ifndef MSGVIEW_STORAGE_ACCESS_H
#define MSGVIEW_STORAGE_ACCESS_H

#include <string>
#include <vector>

#include "msgfilter/entry.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"
#include "render/document_access.h"

namespace msgview {

class StorageAccess final : public DocumentAccess {
 public:
  // `depth`: the document's nesting (0 for the top message); `budget`: the
  // embedded renders left to the whole top document; warnings join *details
  // as notices, followed by `where` (which embedded message, or ""); the
  // first damage met, here or in an embedded message, goes into *damage,
  // shared by the whole top document, followed by `where`.
  StorageAccess(const FilterRtns &rtns, Storage &storage, const RenderOptions &options, int depth,
                int *budget, std::vector<std::string> *details, std::string where,
                std::size_t sizeLimit, std::string *damage)
      : rtns_(rtns),
        storage_(storage),
        options_(options),
        depth_(depth),
        budget_(budget),
        details_(details),
        where_(std::move(where)),
        sizeLimit_(sizeLimit),
        damage_(damage) {}

  std::optional<std::string> ReadStream(std::string_view path, std::size_t limit) override;
  bool ReadStreamChunks(std::string_view path, std::size_t limit,
                        const std::function<void(std::string_view)> &chunk) override;
  std::optional<std::string> RenderEmbedded(std::string_view path, std::size_t limit) override;
  bool Damaged() const override { return !damage_->empty(); }
  void Warn(std::string text) override;
  std::size_t SizeLimit() const override { return sizeLimit_; }
  // Notes `what` (a damage found in this document) unless one came first.
  void NoteDamage(const std::string &what);

 private:
  const FilterRtns &rtns_;
  Storage &storage_;
  const RenderOptions &options_;
  int depth_;
  int *budget_;
  std::vector<std::string> *details_;
  std::string where_;
  std::size_t sizeLimit_;
  std::string *damage_;
};

// The bytes a top message may gather from its streams and embedded messages.
inline constexpr std::size_t kDocumentSizeLimit = kMessageSizeLimit;

}  // namespace msgview

#endif  // MSGVIEW_STORAGE_ACCESS_H
