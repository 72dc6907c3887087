// msgview: the one error type of the host and of msgview.
//
// Every function that can fail returns its value (null or false on failure)
// and fills an Error: what kind of failure, and the detail that only this
// failure has (a strerror text, where the file is damaged, ...). The text a
// person sees is made in one place, ErrorLine, from the kind and the detail,
// e.g. "mail/a.msg: damaged compound file: FAT chain of ... loops". A
// program's own failures (msgview's: cli/cli_error.h) come worded in full as
// kProgram.
#ifndef MSGVIEW_ERROR_H
#define MSGVIEW_ERROR_H

#include <iosfwd>
#include <string>
#include <string_view>

namespace msgview {

enum class ErrorKind {
  kNone,             // no failure
  kIo,               // the system's reason, in detail ("No such file or directory")
  kEmptyFile,        // "empty file": no byte at all
  kNotCompoundFile,  // "not a compound file"
  kNotAMessage,      // "not an Outlook message (no property stream)"
  kDamaged,          // "damaged compound file: DETAIL"
  kLoad,             // "library not found: DETAIL" (DETAIL: "PATH: REASON")
  kNotAFilter,       // "DETAIL: not a message filter" (DETAIL: the library's path)
  kProgram,          // DETAIL: a program's own failure, worded by the program
};

struct Error {
  ErrorKind kind = ErrorKind::kNone;
  std::string detail;

  bool failed() const { return kind != ErrorKind::kNone; }
  bool operator==(const Error &) const = default;
};

// What failed, without the subject: "not a compound file", "damaged
// compound file: DETAIL", the system's reason for kIo.
std::string Describe(const Error &error);

// The line a person sees: "SUBJECT: " and Describe(error). The subject is
// the file the error is about, or "msgview" for the program's own.
std::string ErrorLine(std::string_view subject, const Error &error);

// Writes Describe(error), for logs and test messages.
std::ostream &operator<<(std::ostream &out, const Error &error);

}  // namespace msgview

#endif  // MSGVIEW_ERROR_H
