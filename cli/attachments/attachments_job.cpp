#include "attachments_job.h"

#include "embedded_writer.h"
#include "job.h"
#include "msgview/attachments.h"
#include "saver.h"

namespace msgview::cli {

void SaveAttachmentsJob(const Options &options, const Filter &filter, OutputFolder &folder,
                        size_t worker, const Input &input, Slot &slot) {
  MessageAttachments message;
  Error damage;
  // With -v only, all of them: the message's, then those of the embedded
  // messages' renders and of the reads while saving.
  Diagnostics read;
  const bool opened =
      ReadAttachments(filter, input.path, options.storage, &message, &slot.error, &damage, &read);
  if (options.verbose) AddDiagnostics(read, true, &slot.details);
  if (!opened) return;
  Diagnostics saving;
  SaveResult result;
  SaveAttachments(message, input.outputStem, folder, worker,
                  MakeEmlWriter(filter, options, &saving), &result);
  message.storage->TakeWarnings(&saving);
  // A message damaged part-way still gives the attachments that are whole.
  if (damage.failed()) result.failures.insert(result.failures.begin(), damage);
  if (!result.failures.empty()) {
    slot.error = result.failures.front();
    for (size_t i = 1; i < result.failures.size(); ++i)
      slot.details.push_back(Describe(result.failures[i]));
  }
  if (options.verbose) {
    AddDiagnostics(saving, true, &slot.details);
    slot.details.insert(slot.details.end(), result.notes.begin(), result.notes.end());
  }
  slot.rendered = !slot.error.failed();
}

}  // namespace msgview::cli
