// The job of one message with --attachments: its attachments read through the
// extended rendering and saved (saver.h) below its stem in the folder.
#ifndef MSGVIEW_CLI_ATTACHMENTS_ATTACHMENTS_JOB_H
#define MSGVIEW_CLI_ATTACHMENTS_ATTACHMENTS_JOB_H

#include <cstddef>

#include "inputs.h"
#include "job.h"
#include "options.h"
#include "output_dir.h"

namespace msgview::cli {

// Saves the attachments of `input` into `folder`. The message counts as
// rendered when every attachment that should be written was; otherwise
// slot.error holds the first failure and slot.details the others. With -v,
// the attachments that are listed but not written join slot.details.
void SaveAttachmentsJob(const Options &options, const Filter &filter, OutputFolder &folder,
                        size_t worker, const Input &input, Slot &slot);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_ATTACHMENTS_ATTACHMENTS_JOB_H
