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
  bool classic = false;                     // --classic
  bool bcc = false;                         // --bcc
  bool keepHeaders = false;                 // --keep-headers
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// Parses argv[1..argc) into *options. On a usage error returns false and sets
// *error (CliErrorKind::kUsage, a one-line description without the program name).
bool ParseOptions(int argc, const char *const *argv, Options *options, Error *error);

// The text of --help.
std::string UsageText();

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_OPTIONS_H
