#include "job.h"

#include <sys/stat.h>

#include "attachments/attachments_job.h"
#include "cli_error.h"
#include "printable.h"

namespace msgview::cli {

std::uint64_t HeldBytes(const Input &input) {
  struct stat info {};
  if (input.error.failed() || stat(input.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return 0;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Base64 in lines of 76 is 1.351 times the bytes; the file holds them.
  return size + size / 8 * 3 + 4096;
}

void AddDiagnostics(const Diagnostics &diagnostics, bool verbose,
                    std::vector<std::string> *details) {
  for (const Diagnostics::Line &line : diagnostics.lines) {
    if (line.kind == Diagnostics::Kind::kNotice) {
      details->push_back("notice: " + line.text);
    } else if (verbose) {
      details->push_back(line.text);
    }
  }
}

void RenderJob(const Options &options, const Filter &filter, OutputFolder *folder, size_t worker,
               const Input &input, Slot &slot) {
  if (input.error.failed()) {
    slot.error = input.error;
    return;
  }
  if (options.attachments) return SaveAttachmentsJob(options, filter, *folder, worker, input, slot);
  RenderOptions renderOptions;
  renderOptions.format = options.format;
  // json's "file" names the message as its error lines do.
  renderOptions.displayName = options.format == Format::kJson ? ShownName(input.path) : input.path;
  renderOptions.storage = options.storage;
  renderOptions.classic = options.classic;
  renderOptions.bcc = options.bcc;
  renderOptions.keepHeaders = options.keepHeaders;
  // Standard output holds such a message whole (OrderedSlot::HoldWhole),
  // and a file in the output folder is kept only when it rendered.
  renderOptions.sinkDropsFailed = TraitsOf(options.format).wholeOrNothing;
  Error reason;
  // The notices of the extended rendering are for everyone; the storage
  // library's warnings only for -v.
  Diagnostics found;
  Diagnostics *details = &found;
  struct Keep {
    const Diagnostics &found;
    Slot &slot;
    bool verbose;
    ~Keep() { AddDiagnostics(found, verbose, &slot.details); }
  } keep{found, slot, options.verbose};

  if (folder == nullptr) {
    slot.rendered = RenderMessage(filter, input.path, renderOptions, *slot.out, &reason, details);
    if (slot.rendered) reason = slot.out->holdError();
    if (reason.failed()) {
      slot.rendered = false;
      slot.error = reason;
    }
    return;
  }

  if (TraitsOf(options.format).maildir && folder->maildir() != nullptr) {
    // A Maildir: one message in new/ under a unique name.
    std::string name;
    std::string writeError;
    bool rendered = false;
    folder->maildir()->WriteMessage(
        worker,
        [&](OutputSink &sink) {
          return RenderMessage(filter, input.path, renderOptions, sink, &reason, details);
        },
        &rendered, &name, &writeError);
    if (!writeError.empty()) {
      slot.error = CliError(CliErrorKind::kWrite, folder->path() + "/tmp: " + writeError);
    } else if (!rendered) {
      slot.error = reason;
    }
    slot.rendered = !slot.error.failed();
    return;
  }

  const std::string relative = input.outputStem + "." + std::string(FileExtension(options.format));
  Error writeError;
  bool rendered = false;
  folder->WriteFile(
      relative, worker,
      [&](OutputSink &sink) {
        return RenderMessage(filter, input.path, renderOptions, sink, &reason, details);
      },
      &rendered, &writeError);
  if (writeError.failed()) {
    slot.error = writeError;
  } else if (!rendered) {
    slot.error = reason;
  }
  slot.rendered = !slot.error.failed();
}

}  // namespace msgview::cli
