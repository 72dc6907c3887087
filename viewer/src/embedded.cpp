#include "embedded.h"

#include <cstring>

#include "host_file.h"
#include "msgview/viewer.h"
#include "notices.h"
#include "render/formats.h"
#include "renderer.h"

namespace msgview {

std::optional<std::string> RenderEmbeddedJson(const FilterRtns &rtns, Storage &document,
                                              const char *path, int depth, int *budget,
                                              std::vector<std::string> *details) {
  if (depth > kMaxEmbeddedDepth || *budget <= 0) return std::nullopt;
  --*budget;
  const std::string_view where(path, strnlen(path, VW_ATTACH_PATH_SIZE));
  std::vector<std::string_view> names;
  if (!SplitStoragePath(where, &names)) return std::nullopt;
  // Each step keeps what it needs of its parent alive.
  std::unique_ptr<Storage> storage;
  for (std::string_view name : names) {
    Storage &parent = storage == nullptr ? document : *storage;
    std::unique_ptr<Storage> child = parent.OpenStorage(name, nullptr);
    if (child == nullptr) return std::nullopt;
    storage = std::move(child);
  }
  if (storage == nullptr) return std::nullopt;

  HostStorage host(*storage);
  FilterProc *proc = rtns.allocProc();
  if (proc == nullptr) return std::nullopt;
  VwWord localWord = 0;
  rtns.localUp(0, &localWord, proc);
  StringSink sink;
  std::unique_ptr<Renderer> renderer = MakeEmbeddedJsonRenderer(sink);
  renderer->Register(rtns, proc, true);
  const std::string in = " (in the embedded message " + std::string(where) + ")";
  renderer->SetNoticeSink([&](uint32_t kind, uint32_t index) {
    if (details != nullptr) details->push_back(NoticeText(kind, index) + in);
  });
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
  if (!rendered) return std::nullopt;
  return std::move(sink.str());
}

}  // namespace msgview
