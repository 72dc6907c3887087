// What the render of one message shares with the renders of the messages
// embedded in it: the filter, the top document's diagnostics and its budget
// of embedded renders, and this message's own place (its depth, how it is
// named in what it tells, the bytes it may gather).
#ifndef MSGVIEW_RENDER_CONTEXT_H
#define MSGVIEW_RENDER_CONTEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "msgfilter/entry.h"
#include "msgview/diagnostics.h"
#include "msgview/storage.h"
#include "msgview/viewer.h"

namespace msgview {

// How deep messages nest in messages before the host stops rendering them.
inline constexpr int kMaxEmbeddedDepth = 8;
// How many embedded messages one document renders in all, whatever their
// depth: a damaged directory can let many attachments share one storage.
inline constexpr int kMaxEmbeddedMessages = 256;
// The bytes a top message may gather from its streams and embedded messages.
inline constexpr std::size_t kDocumentSizeLimit = kMessageSizeLimit;

struct RenderContext {
  const FilterRtns *rtns = nullptr;
  // The top document's, shared by every render below it.
  Diagnostics *diagnostics = nullptr;
  int *budget = nullptr;  // the embedded renders left to the whole document
  int depth = 0;          // 0 for the top message
  std::size_t sizeLimit = kDocumentSizeLimit;
  // Follows every notice of this message: " (in the embedded message P)",
  // or "" for the top one.
  std::string where;
  // Whether the damage found here is the document's (it fails the render,
  // named by `where` when `nameDamage`): not for a json object's embedded
  // messages, which say their damage themselves.
  bool damageFails = true;
  bool nameDamage = true;
  // The document's storage, whose warnings come before a notice.
  Storage *file = nullptr;

  void Notice(const std::string &text) const {
    if (file != nullptr) file->TakeWarnings(diagnostics);
    diagnostics->Notice(text + where);
  }
  void Damage(const std::string &what) const {
    if (damageFails) diagnostics->Damage(nameDamage ? what + where : what);
  }
  // The context of the message embedded at `path`, one deeper (whether it
  // renders at all is EmbeddedRefusal's, embedded.h).
  RenderContext Embedded(std::string_view path) const {
    RenderContext child = *this;
    ++child.depth;
    child.where = " (in the embedded message " + std::string(path) + ")";
    child.nameDamage = true;
    return child;
  }
};

}  // namespace msgview

#endif  // MSGVIEW_RENDER_CONTEXT_H
