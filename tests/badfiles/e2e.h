// Helpers for end-to-end tests of msgview: a scratch folder, and running a
// program with its output, error, exit status and peak memory captured.
#ifndef MSGFILTER_TESTS_BADFILES_E2E_H
#define MSGFILTER_TESTS_BADFILES_E2E_H

#include <string>
#include <vector>

namespace e2e {

struct Result {
  int exitCode = -1;  // -1 when the program ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long maxRssKiB = 0;     // the program's peak resident memory, as the kernel counts it
  bool timedOut = false;  // killed after the time limit
};

// Runs argv[0] (a path) with `argv`, in `workingDir` when not empty, with
// standard input from /dev/null. A program still running after
// `timeoutSeconds` is killed (and the current test fails), so that a hang
// cannot stall the suite. `addressSpaceMiB`, when not 0, caps the program's
// address space (not for sanitizer builds, whose shadow memory needs more).
Result Run(const std::vector<std::string> &argv, const std::string &workingDir = "",
           int timeoutSeconds = 300, long addressSpaceMiB = 0);

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string &prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Whole-file helpers; they fail the current test on an error.
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
// Every regular file below `dir`, as paths relative to it, sorted.
std::vector<std::string> ListFiles(const std::string &dir);

}  // namespace e2e

#endif
