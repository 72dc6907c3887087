/*
 * Wording happens once, when the Error is built: callers pass a kind and a detail, and the
 * finished text travels in the Error until it is printed or put into JSON.
 */
#include "cli_error.h"

#include "msgview/json_text.h"

namespace msgview::cli {
namespace {

// "LABEL: DETAIL", or LABEL alone when there is no detail.
std::string Labelled(std::string_view label, const std::string &detail) {
  std::string text(label);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// kOutputTaken, kWrite and kAttachment need a detail, since their text breaks off without one;
// kNotRegularFile and kNoMessages ignore it.
std::string Worded(CliErrorKind kind, const std::string &detail) {
  switch (kind) {
    case CliErrorKind::kUsage:
      return detail;
    case CliErrorKind::kNotRegularFile:
      return "not a regular file";
    case CliErrorKind::kNoMessages:
      return "is a directory with no .msg or .oft files";
    case CliErrorKind::kOutputTaken:
      return "output file " + detail;
    case CliErrorKind::kOutputFolder:
      return Labelled("cannot use as output folder", detail);
    case CliErrorKind::kWrite:
      return "cannot write " + detail;
    case CliErrorKind::kHold:
      return Labelled("cannot hold the output in a temporary file", detail);
    case CliErrorKind::kAttachment:
      return "attachment " + detail;
  }
  // Reached only by a kind without a case; leaving out a default lets compilers warn of one.
  return detail;
}

}  // namespace

Error CliError(CliErrorKind kind, const std::string &detail) {
  return Error{ErrorKind::kProgram, Worded(kind, detail)};
}

std::string JsonErrorLine(std::string_view file, const Error &error) {
  // JsonString has to supply the quotes around both values, as none are added here.
  return "{\"file\": " + JsonString(file) + ", \"error\": " + JsonString(Describe(error)) + "}\n";
}

}  // namespace msgview::cli
