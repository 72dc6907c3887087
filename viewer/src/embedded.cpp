#include "embedded.h"

#include <cstring>

#include "host_file.h"
#include "msgview/viewer.h"
#include "notices.h"
#include "render/formats.h"
#include "renderer.h"
#include "storage_access.h"

namespace msgview {

std::optional<std::string> RenderEmbeddedJson(const FilterRtns &rtns, Storage &document,
                                              const char *path, int depth, int *budget,
                                              std::vector<std::string> *details) {
  return RenderEmbedded(rtns, document, path, depth, budget, details, nullptr, 0, nullptr);
}

std::optional<std::string> RenderEmbedded(const FilterRtns &rtns, Storage &document,
                                          const char *path, int depth, int *budget,
                                          std::vector<std::string> *details,
                                          const RenderOptions *options, std::size_t sizeLimit,
                                          std::string *damage) {
  if (depth > kMaxEmbeddedDepth || *budget <= 0) return std::nullopt;
  --*budget;
  const std::string_view where(path, strnlen(path, VW_ATTACH_PATH_SIZE));
  const std::string in = " (in the embedded message " + std::string(where) + ")";
  const auto noteDamage = [&](const std::string &what) {
    if (damage != nullptr && damage->empty()) *damage = what + in;
  };
  Error error;
  std::unique_ptr<Storage> storage = OpenStorageAtPath(document, where, &error);
  if (storage == nullptr) {
    if (error.kind == ErrorKind::kDamaged) noteDamage(error.detail);
    return std::nullopt;
  }

  HostStorage host(*storage);
  FilterProc *proc = rtns.allocProc();
  if (proc == nullptr) return std::nullopt;
  VwWord localWord = 0;
  rtns.localUp(0, &localWord, proc);
  StringSink sink;
  std::unique_ptr<Renderer> renderer = options == nullptr
                                           ? MakeEmbeddedJsonRenderer(sink)
                                           : MakeRenderer(options->format, *options, sink);
  renderer->Register(rtns, proc, true);
  std::string unused;  // the json object's embedded messages say their damage themselves
  std::optional<StorageAccess> access;
  if (options != nullptr) {
    access.emplace(rtns, *storage, *options, depth, budget, details, in, sizeLimit,
                   damage != nullptr ? damage : &unused);
    renderer->SetDocumentAccess(&*access);
  }
  renderer->SetNoticeSink(
      [&](uint32_t kind, uint32_t index) { AddNotice(details, NoticeText(kind, index) + in); });
  Storage &inner = *storage;
  renderer->SetEmbeddedRender([&rtns, &inner, depth, budget, details](
                                  const AttachmentRecord &record) -> std::optional<std::string> {
    return RenderEmbeddedJson(rtns, inner, record.data, depth + 1, budget, details);
  });
  VwRequestExtended(proc, VW_EXTENDED_EMBEDDED);

  bool rendered = false;
  {
    HostStorage::Active active(host);
    if (rtns.streamOpen(host.file(), 0, 0, 0, proc) == VW_STATUS_OK) {
      rendered = true;
      rtns.streamSection(host.file(), proc);
      rtns.streamRead(host.file(), proc);
      if (host.damage().empty()) {
        renderer->Finish();
      } else {
        renderer->FinishWithError("damaged compound file: " + host.damage());
      }
    }
    rtns.freeProc(proc);
  }
  // With a place to tell it, a damaged message is no part of its document,
  // whether the damage refused its open or cut its text.
  if (!host.damage().empty()) noteDamage(host.damage());
  if (!rendered || (damage != nullptr && !damage->empty())) return std::nullopt;
  return std::move(sink.str());
}

}  // namespace msgview
