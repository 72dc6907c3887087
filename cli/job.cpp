#include "job.h"

#include <sys/stat.h>

#include "attachments/attachments_job.h"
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
  // Standard output holds an eml message whole (OrderedSlot::HoldWhole),
  // and a file in the output folder is kept only when it rendered.
  renderOptions.sinkDropsFailed = options.format == Format::kEml;
  Error reason;
  // The notices of the extended rendering are for everyone; the storage
  // library's warnings only for -v.
  std::vector<std::string> all;
  std::vector<std::string> *details = options.verbose ? &slot.details : &all;
  struct KeepNotices {
    std::vector<std::string> &all;
    std::vector<std::string> &kept;
    bool verbose;
    ~KeepNotices() {
      if (verbose) return;
      for (std::string &line : all) {
        if (line.starts_with(kNoticePrefix)) kept.push_back(std::move(line));
      }
    }
  } keep{all, slot.details, options.verbose};

  if (folder == nullptr) {
    slot.rendered = RenderMessage(filter, input.path, renderOptions, *slot.out, &reason, details);
    if (slot.rendered) reason = slot.out->holdError();
    if (reason.failed()) {
      slot.rendered = false;
      slot.error = reason;
    }
    return;
  }

  if (options.format == Format::kEml && folder->maildir() != nullptr) {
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
      slot.error = Error{ErrorKind::kWrite, folder->path() + "/tmp: " + writeError};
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
