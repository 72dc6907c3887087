// RenderEmbeddedMessage (msgview/embedded_message.h): the renderer of the
// embedded messages of a document (embedded.h), from the top of a document.
#include "msgview/embedded_message.h"

#include "embedded.h"

namespace msgview {

static_assert(EmbeddedBudget{}.renders == kMaxEmbeddedMessages);

bool RenderEmbeddedMessage(const Filter &filter, Storage &document, std::string_view path,
                           const RenderOptions &options, OutputSink &out, Error *error,
                           Diagnostics *diagnostics, EmbeddedBudget *budget) {
  *error = Error{};
  if (path.empty() || path.size() >= VW_ATTACH_PATH_SIZE) {
    *error = Error{ErrorKind::kNotAMessage, ""};
    return false;
  }
  // An attachment of the top message: out of the message's budget, or the
  // whole budget of one. The attachment itself is rendered even when the
  // budget is spent (each is one storage of the file); the messages embedded
  // in it then are left out. The caller names the attachment: damage in the
  // message itself needs no "in the embedded message" of its own path
  // (deeper ones keep theirs). Its own damage, whatever the caller's
  // diagnostics hold.
  Diagnostics found;
  EmbeddedBudget own;
  int *renders = budget != nullptr ? &budget->renders : &own.renders;
  if (*renders <= 0) *renders = 1;
  RenderContext top;
  top.rtns = &filter.rtns();
  top.diagnostics = &found;
  top.budget = renders;
  top.file = &document;
  RenderContext context = top.Embedded(path);
  context.nameDamage = false;
  std::optional<std::string> text = RenderEmbedded(context, document, path, &options);
  if (diagnostics != nullptr) {
    Diagnostics lines = found;
    lines.damage.clear();
    diagnostics->Append(std::move(lines));
  }
  if (found.damaged()) {
    *error = Error{ErrorKind::kDamaged, found.damage};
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
