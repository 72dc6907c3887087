// What one job of the batch does: renders one input, into its slot of the
// ordered standard output or into its file in the -o folder, and keeps what
// the batch reports of it.
#ifndef MSGVIEW_CLI_JOB_H
#define MSGVIEW_CLI_JOB_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inputs.h"
#include "options.h"
#include "ordered_output.h"
#include "output_dir.h"

namespace msgview::cli {

// One message of the batch, from the moment a worker takes it up until it
// has been reported.
struct Slot {
  std::unique_ptr<OrderedSlot> out;  // standard output only
  bool done = false;
  bool rendered = false;
  Error error;          // when it failed
  std::string subject;  // what the error line names, when not the input
  std::vector<std::string> details;
};

// The bytes that the eml of `input` is expected to take, held whole on
// standard output: its file's size and three eighths (base64 in lines),
// 0 when it has none.
std::uint64_t HeldBytes(const Input &input);

// The lines of `diagnostics` that the batch reports after a message: the
// notices ("notice: " and the text) and, with `verbose`, the storage
// library's warnings as well, in the order they came.
void AddDiagnostics(const Diagnostics &diagnostics, bool verbose,
                    std::vector<std::string> *details);

// Renders `input` into `slot`: into slot.out when `folder` is null, else into
// its file in `folder`. `worker` is the worker's own slot in the
// TempRegistry. A failure leaves its reason in slot.error.
void RenderJob(const Options &options, const Filter &filter, OutputFolder *folder, size_t worker,
               const Input &input, Slot &slot);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_JOB_H
