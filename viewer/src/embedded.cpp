/*
 * Renders one embedded message to a string by running a whole session over its storage. The
 * refusal check comes first, then the budget is spent, the storage opened, the renderer chosen and
 * the session run to its end. Budget and diagnostics are reached through pointers in the context,
 * so their changes outlast the call.
 */
#include "embedded.h"

#include "render/formats.h"
#include "session_access.h"

namespace msgview {

std::string EmbeddedRefusal(const RenderContext &context) {
  // Depth 8 still renders and 9 is refused.
  if (context.depth > kMaxEmbeddedDepth) {
    return "nested more than " + std::to_string(kMaxEmbeddedDepth) + " deep";
  }
  if (*context.budget <= 0) {
    return "more than " + std::to_string(kMaxEmbeddedMessages) + " embedded messages";
  }
  return "";
}

std::optional<std::string> RenderEmbedded(const RenderContext &context, Storage &document,
                                          std::string_view path, const RenderOptions *options) {
  if (!EmbeddedRefusal(context).empty()) return std::nullopt;
  // Spent before the open, so a message that fails to open counts too.
  --*context.budget;
  Error error;
  std::unique_ptr<Storage> storage = OpenEmbeddedStorage(document, path, &error);
  if (storage == nullptr) {
    if (error.kind == ErrorKind::kDamaged) context.Damage(error.detail);
    return std::nullopt;
  }
  RenderOptions embedded;
  if (options != nullptr) {
    embedded = *options;
  } else {
    embedded.format = Format::kJson;
  }
  // These two settings reach the session only; the renderer below is made from the caller's
  // options unchanged.
  embedded.classic = false;
  embedded.embedded = true;
  StringSink sink;
  std::unique_ptr<Renderer> renderer = options != nullptr
                                           ? MakeRenderer(options->format, *options, sink)
                                           : MakeEmbeddedJsonRenderer(sink);
  std::unique_ptr<Session> session = SessionAccess::OpenEmbedded(
      std::move(storage), std::move(renderer), embedded, context, &error);
  if (session == nullptr) return std::nullopt;
  SessionAccess::RunToEnd(*session);
  session.reset();
  // With a place to tell it, a damaged message is no part of its document,
  // whether the damage refused its open or cut its text.
  if (context.damageFails && context.diagnostics->damaged()) return std::nullopt;
  return std::move(sink.str());
}

}  // namespace msgview
