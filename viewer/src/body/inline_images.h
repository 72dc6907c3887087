// The attachments a shown body may show as its images: by content id or by
// content location (references.h), each read when the body first refers to
// it and written as a data: URL, so that a page shows them without asking
// anyone for anything.
#ifndef MSGVIEW_BODY_INLINE_IMAGES_H
#define MSGVIEW_BODY_INLINE_IMAGES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgview {

class DocumentAccess;

class InlineImages {
 public:
  // An attachment by value with its data's stream, as the filter names it;
  // `contentId` and `contentLocation` may be empty (not both).
  void Add(std::string contentId, std::string contentLocation, std::string mimeType,
           std::string fileName, std::string dataPath);
  // The data: URL of the attachment that `url` names ("cid:ID",
  // percent-encoded, by its content id; any other URL by its content
  // location), its bytes read through `access` within `*budget` (which it
  // lessens); "" when no attachment has that id or location, it is no
  // image, it does not read, or it is beyond the budget.
  std::string DataUrl(std::string_view url, DocumentAccess &access, std::size_t *budget) const;

 private:
  struct Image {
    std::string contentId, contentLocation, mimeType, fileName, dataPath;
  };
  std::vector<Image> images_;
};

// Standard base64 without line breaks.
std::string Base64(std::string_view bytes);

}  // namespace msgview

#endif  // MSGVIEW_BODY_INLINE_IMAGES_H
