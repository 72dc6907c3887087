#include "attachments_job.h"

#include "msgview/attachments.h"
#include "saver.h"

namespace msgview::cli {

void SaveAttachmentsJob(const Options &options, const Filter &filter, OutputFolder &folder,
                        size_t worker, const Input &input, Slot &slot) {
  MessageAttachments message;
  std::string reason;
  std::string damage;
  std::vector<std::string> *details = options.verbose ? &slot.details : nullptr;
  if (!ReadAttachments(filter, input.path, options.storage, &message, &reason, &damage, details)) {
    slot.error = input.path + ": " + reason;
    return;
  }
  SaveResult result;
  SaveAttachments(message, input.outputStem, folder, worker, EmbeddedWriter(), &result);
  // A damaged message still gives the attachments that are whole.
  if (!damage.empty())
    result.failures.insert(result.failures.begin(), "damaged compound file: " + damage);
  if (!result.failures.empty()) {
    slot.error = input.path + ": " + result.failures.front();
    slot.details.insert(slot.details.end(), result.failures.begin() + 1, result.failures.end());
  }
  if (options.verbose)
    slot.details.insert(slot.details.end(), result.notes.begin(), result.notes.end());
  slot.rendered = slot.error.empty();
}

}  // namespace msgview::cli
