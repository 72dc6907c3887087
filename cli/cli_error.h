// The failures of msgview itself, beside the host's (msgview/error.h): each
// kind worded here, made into the host's Error of kind kProgram, so that
// ErrorLine words every line alike. And the JSON Lines line of a message
// that failed.
#ifndef MSGVIEW_CLI_CLI_ERROR_H
#define MSGVIEW_CLI_CLI_ERROR_H

#include <string>
#include <string_view>

#include "msgview/error.h"

namespace msgview::cli {

enum class CliErrorKind {
  kUsage,           // DETAIL: what is wrong with the command line
  kNotRegularFile,  // "not a regular file"
  kNoMessages,      // "is a directory with no .msg files"
  kOutputTaken,     // "output file DETAIL" ("x.json is already written for y.msg")
  kOutputFolder,    // "cannot use as output folder: DETAIL"
  kWrite,           // "cannot write DETAIL" ("out/a.txt: No space left on device")
  kHold,            // "cannot hold the output in a temporary file: DETAIL"
  kAttachment,      // "attachment DETAIL" ("\"a.pdf\": damaged (3 of 9 bytes readable)")
};

// The error of `kind` with `detail`, worded.
Error CliError(CliErrorKind kind, const std::string &detail = "");

// The JSON Lines line of a message that failed, newline included:
// {"file": FILE, "error": Describe(error)}, both strings escaped as the json
// format escapes them.
std::string JsonErrorLine(std::string_view file, const Error &error);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_CLI_ERROR_H
