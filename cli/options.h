// Command-line options of msgview.
#ifndef MSGVIEW_CLI_OPTIONS_H
#define MSGVIEW_CLI_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "msgview/viewer.h"

namespace msgview::cli {

struct Options {
  Format format = Format::kText;
  std::optional<std::string> outputDir;     // -o: one file per message
  std::optional<std::string> attachments;   // -a: the attachments' folder
  unsigned jobs = 0;                        // -j: 0 means one per core
  std::vector<std::string> paths;           // the PATH operands, in order
  std::optional<std::string> filesFrom;     // --files-from: a file, or "-" for stdin
  std::optional<std::string> filterPath;    // --filter
  StorageKind storage = StorageKind::kCfb;  // --storage
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// Parses argv[1..argc). On a usage error returns nullopt and sets *error to a
// one-line description (without the program name).
std::optional<Options> ParseOptions(int argc, const char *const *argv, std::string *error);

// The text of --help.
std::string UsageText();

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_OPTIONS_H
