// RenderEmbeddedMessage (msgview/embedded_message.h): the renderer of the
// embedded messages of a document (embedded.h), from the top of a document.
#include "msgview/embedded_message.h"

#include "embedded.h"
#include "storage_access.h"

namespace msgview {

static_assert(EmbeddedBudget{}.renders == kMaxEmbeddedMessages);

bool RenderEmbeddedMessage(const Filter &filter, Storage &document, std::string_view path,
                           const RenderOptions &options, OutputSink &out, Error *error,
                           std::vector<std::string> *details, EmbeddedBudget *budget) {
  *error = Error{};
  if (path.empty() || path.size() >= VW_ATTACH_PATH_SIZE) {
    *error = Error{ErrorKind::kNotAMessage, ""};
    return false;
  }
  // An attachment of the top message: out of the message's budget, or the
  // whole budget of one. The attachment itself is rendered even when the
  // budget is spent (each is one storage of the file); the messages embedded
  // in it then are left out.
  EmbeddedBudget own;
  int *renders = budget != nullptr ? &budget->renders : &own.renders;
  if (*renders <= 0) *renders = 1;
  std::string damage;
  const std::string terminated(path);
  std::optional<std::string> text =
      RenderEmbedded(filter.rtns(), document, terminated.c_str(), 1, renders, details, &options,
                     kDocumentSizeLimit, &damage);
  if (!damage.empty()) {
    // The caller names the attachment: damage in the message itself needs
    // no "in the embedded message" of its own path (deeper ones keep theirs).
    const std::string here = " (in the embedded message " + terminated + ")";
    if (damage.ends_with(here)) damage.resize(damage.size() - here.size());
    *error = Error{ErrorKind::kDamaged, damage};
    return false;
  }
  if (!text) {
    *error = Error{ErrorKind::kNotAMessage, ""};
    return false;
  }
  out.Write(*text);
  return true;
}

}  // namespace msgview
