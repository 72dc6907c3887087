// Runs a program and captures its standard output, standard error and exit
// status, for end-to-end tests of command-line tools.
#ifndef MSGFILTER_TESTS_SUPPORT_PROCESS_H
#define MSGFILTER_TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace clitest {

struct RunSpec {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workingDir;         // empty: the test's own
  std::string input;              // written to the program's standard input
  bool stderrTerminal = false;    // standard error on a pseudo-terminal
  bool measureMemory = false;     // fill RunResult::maxRssKiB
  std::string stdoutFile;         // standard output to this file, not captured
};

struct RunResult {
  int exitCode = -1;  // -1 when the program ended by a signal
  int signal = 0;     // the signal that ended it, else 0
  std::string out;
  std::string err;
  long maxRssKiB = -1;  // peak resident memory, with RunSpec::measureMemory
};

RunResult RunProgram(const RunSpec &spec);

// A program started in the background, for tests that signal it.
class Background {
 public:
  explicit Background(const RunSpec &spec);
  ~Background();  // kills and reaps the program if still running
  Background(const Background &) = delete;
  Background &operator=(const Background &) = delete;
  pid_t pid() const { return pid_; }
  // Waits for the end; standard output and error are not captured (they go
  // to /dev/null, standard output to RunSpec::stdoutFile when it names one).
  RunResult Wait();

 private:
  pid_t pid_ = -1;
};

}  // namespace clitest

#endif  // MSGFILTER_TESTS_SUPPORT_PROCESS_H
