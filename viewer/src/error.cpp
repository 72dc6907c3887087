// The texts of errors: the one place that words them.
#include "msgview/error.h"

#include <ostream>

namespace msgview {
namespace {

// "LABEL: DETAIL", or LABEL alone when there is no detail.
std::string Labelled(std::string_view label, const std::string &detail) {
  std::string text(label);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace

// Kinds that return the detail alone rely on whoever made the error to word it in full; the fixed
// texts for an empty file, a non-compound file and a non-message ignore any detail.
std::string Describe(const Error &error) {
  switch (error.kind) {
    case ErrorKind::kNone:
      return "";
    case ErrorKind::kIo:
    case ErrorKind::kProgram:
      return error.detail;
    case ErrorKind::kEmptyFile:
      return "empty file";
    case ErrorKind::kNotCompoundFile:
      return "not a compound file";
    case ErrorKind::kNotAMessage:
      return "not an Outlook message (no property stream)";
    case ErrorKind::kDamaged:
      return Labelled("damaged compound file", error.detail);
    case ErrorKind::kLoad:
      return Labelled("library not found", error.detail);
    case ErrorKind::kNotAFilter:
      // The detail goes in front here, unlike in Labelled: "x.so" gives "x.so: not a message
      // filter".
      return error.detail.empty() ? "not a message filter"
                                  : error.detail + ": not a message filter";
  }
  // Reached only by a value outside the cases above.
  return error.detail;
}

// An error of kind kNone still gives the subject and a colon, so callers should have a failure in
// hand.
std::string ErrorLine(std::string_view subject, const Error &error) {
  return std::string(subject) + ": " + Describe(error);
}

std::ostream &operator<<(std::ostream &out, const Error &error) { return out << Describe(error); }

}  // namespace msgview
