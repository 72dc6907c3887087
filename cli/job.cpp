#include "job.h"

#include "attachments/attachments_job.h"

namespace msgview::cli {

void RenderJob(const Options &options, const Filter &filter, OutputFolder *folder, size_t worker,
               const Input &input, Slot &slot) {
  if (!input.error.empty()) {
    slot.error = input.error;
    return;
  }
  if (options.attachments) return SaveAttachmentsJob(options, filter, *folder, worker, input, slot);
  RenderOptions renderOptions;
  renderOptions.format = options.format;
  renderOptions.displayName = input.path;
  renderOptions.storage = options.storage;
  std::string reason;
  std::vector<std::string> *details = options.verbose ? &slot.details : nullptr;

  if (folder == nullptr) {
    slot.rendered = RenderMessage(filter, input.path, renderOptions, *slot.out, &reason, details);
    if (slot.rendered) reason = slot.out->holdError();
    if (!reason.empty()) {
      slot.rendered = false;
      slot.error = input.path + ": " + reason;
    }
    return;
  }

  const std::string relative = input.outputStem + "." + std::string(FileExtension(options.format));
  std::string writeError;
  bool rendered = false;
  folder->WriteFile(
      relative, worker,
      [&](OutputSink &sink) {
        return RenderMessage(filter, input.path, renderOptions, sink, &reason, details);
      },
      &rendered, &writeError);
  if (!writeError.empty()) {
    slot.error =
        input.path + ": cannot write " + folder->path() + "/" + relative + ": " + writeError;
  } else if (!rendered) {
    slot.error = input.path + ": " + reason;
  }
  slot.rendered = slot.error.empty();
}

}  // namespace msgview::cli
