/*
 * Keeps the attachments a body may refer to and turns a reference into a data: URL on request. Add
 * only stores names and the stream's path; DataUrl finds the image, reads its stream and encodes
 * the bytes with Base64. The caller's budget is shared by successive calls, so images read earlier
 * leave less for later ones.
 */
#include "inline_images.h"

#include "mime/mime.h"
#include "references.h"
#include "render/document_access.h"
#include "shown_body.h"

namespace msgview {

void InlineImages::Add(std::string contentId, std::string contentLocation, std::string mimeType,
                       std::string fileName, std::string dataPath) {
  // Without an id or a location no URL could name the image, and without a path there is nothing
  // to read.
  if ((contentId.empty() && contentLocation.empty()) || dataPath.empty()) return;
  images_.push_back({std::move(contentId), std::move(contentLocation), std::move(mimeType),
                     std::move(fileName), std::move(dataPath)});
}

std::string InlineImages::DataUrl(std::string_view url, DocumentAccess &access,
                                  std::size_t *budget) const {
  // A bare "cid:" is not longer than four characters and so is compared as a location.
  const bool cid = url.size() > 4 && (url.substr(0, 4) == "cid:" || url.substr(0, 4) == "CID:");
  const std::vector<std::string> ids = cid ? CidReferences(url) : std::vector<std::string>{};
  if (cid && ids.empty()) return {};
  for (const Image &image : images_) {
    // The first match in the order of Add decides: if it is no image or does not read, later ones
    // with the same name are not tried.
    if (cid ? !ContentIdMatches(image.contentId, ids.front())
            : !LocationMatches(image.contentLocation, url)) {
      continue;
    }
    std::string type = mime::ContentTypeFor(image.mimeType, image.fileName);
    // Parameters are cut off, so "image/png; name=a" becomes "image/png" in the URL.
    const std::size_t semicolon = type.find(';');
    if (semicolon != std::string::npos) type.resize(semicolon);
    if (type.rfind("image/", 0) != 0) return {};
    std::optional<std::string> bytes = access.ReadStream(image.dataPath, *budget);
    if (!bytes) return {};
    *budget -= bytes->size();
    return "data:" + type + ";base64," + Base64(*bytes);
  }
  return {};
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Sized once and written through a pointer: an image of megabytes is
  // not a call per digit.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  char *to = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Bytes pass through unsigned char because a negative char would set the upper bits. "Man" is
    // 77, 97, 110, which gives the digits 19, 22, 5, 46: "TWFu".
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    *to++ = kDigits[v >> 18];
    *to++ = kDigits[(v >> 12) & 63];
    *to++ = kDigits[(v >> 6) & 63];
    *to++ = kDigits[v & 63];
  }
  // One or two bytes left over still make four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    *to++ = kDigits[v >> 18];
    *to++ = kDigits[(v >> 12) & 63];
    *to++ = i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    *to++ = '=';
  }
  return out;
}

}  // namespace msgview
