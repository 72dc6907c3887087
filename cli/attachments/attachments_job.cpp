#include "attachments_job.h"

#include "embedded_writer.h"
#include "msgview/attachments.h"
#include "saver.h"

namespace msgview::cli {

void SaveAttachmentsJob(const Options &options, const Filter &filter, OutputFolder &folder,
                        size_t worker, const Input &input, Slot &slot) {
  MessageAttachments message;
  Error damage;
  std::vector<std::string> *details = options.verbose ? &slot.details : nullptr;
  if (!ReadAttachments(filter, input.path, options.storage, &message, &slot.error, &damage,
                       details)) {
    return;
  }
  // The notices of the embedded messages' renders, shown with the others:
  // kept only when they are shown.
  std::vector<std::string> notices;
  SaveResult result;
  SaveAttachments(message, input.outputStem, folder, worker,
                  MakeEmlWriter(filter, options, options.verbose ? &notices : nullptr), &result);
  // A message damaged part-way still gives the attachments that are whole.
  if (damage.failed()) result.failures.insert(result.failures.begin(), damage);
  if (!result.failures.empty()) {
    slot.error = result.failures.front();
    for (size_t i = 1; i < result.failures.size(); ++i)
      slot.details.push_back(Describe(result.failures[i]));
  }
  if (options.verbose) {
    slot.details.insert(slot.details.end(), message.warnings->begin(), message.warnings->end());
    slot.details.insert(slot.details.end(), notices.begin(), notices.end());
    slot.details.insert(slot.details.end(), result.notes.begin(), result.notes.end());
  }
  slot.rendered = !slot.error.failed();
}

}  // namespace msgview::cli
