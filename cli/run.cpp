/*
 * Takes one command line through to an exit status: options, operands, filter, output folder,
 * inputs, then the batch, whose result is returned. A stage that fails reports its error and
 * returns at once, so operands are expanded only when the filter and any folder are ready. Help
 * and version requests return before all of this.
 */
#include "run.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "inputs.h"
#include "options.h"
#include "output_dir.h"
#include "printable.h"

#ifndef MSGVIEW_VERSION
#define MSGVIEW_VERSION "unknown"
#endif

namespace msgview::cli {
namespace {

int UsageError(const Error &error) {
  PrintError(ErrorLine("msgview", error));
  PrintError("Try 'msgview --help' for more information.");
  return kExitUsage;
}

}  // namespace

int Run(int argc, const char *const *argv) {
  Error error;
  Options options;
  if (!ParseOptions(argc, argv, &options, &error)) return UsageError(error);
  if (options.help) {
    const std::string usage = UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    // Output to stdout is buffered, so a failed write may surface only at the flush, which
    // therefore decides the status.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }
  if (options.version) {
    std::printf("msgview %s\n", MSGVIEW_VERSION);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }

  std::vector<std::string> operands = options.paths;
  if (options.filesFrom && !ReadPathList(*options.filesFrom, &operands, &error)) {
    PrintError(ErrorLine("msgview", error));
    // An unreadable path list counts as a usage error (2), unlike a filter or folder failure (1).
    return kExitUsage;
  }

  const std::string filterPath = options.filterPath.value_or(Filter::DefaultPath());
  const std::unique_ptr<Filter> filter = Filter::Load(filterPath, &error);
  if (!filter) {
    PrintError(ErrorLine("msgview", error));
    return kExitFailed;
  }
  if (options.verbose) PrintError("msgview: filter " + filter->path());

  // -o and --attachments exclude each other: one folder at most.
  const std::optional<std::string> &folderPath =
      options.attachments ? options.attachments : options.outputDir;
  std::unique_ptr<OutputFolder> folder;
  if (folderPath) {
    folder = OutputFolder::Open(*folderPath, &error);
    if (!folder) {
      PrintError(ErrorLine("msgview: " + ShownName(*folderPath), error));
      return kExitFailed;
    }
  }

  std::vector<Input> inputs;
  for (const std::string &operand : operands) ExpandOperand(operand, &inputs);
  // With --attachments each message has a folder of its own.
  if (folder)
    MarkOutputCollisions(options.attachments ? "" : FileExtension(options.format), &inputs);

  // The batch borrows the filter and the folder, which is null without -o or --attachments. Both
  // are declared earlier, so they are destroyed after it.
  Batch batch(options, *filter, folder.get(), std::move(inputs));
  return batch.Run();
}

}  // namespace msgview::cli
