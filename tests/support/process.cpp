/*
 * Starts programs with fork and execv and turns their wait status into a RunResult. RunProgram
 * connects the child to pipes, or to a pseudo-terminal for standard error, serves them in one poll
 * loop until both outputs end, and only then reaps the child. Background leaves the child running
 * and reaps it in Wait or in the destructor. Failures in the parent throw, while the child reports
 * its own by exit code: 126 for setup, 127 when execv fails.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace clitest {
namespace {

// Runs in the forked child and leaves by _exit, so the parent's buffered output and exit handlers
// do not run a second time. The directory changes first, so a relative argv[0] is resolved from
// workingDir; execv does not search PATH.
[[noreturn]] void ExecChild(const RunSpec &spec) {
  if (!spec.workingDir.empty() && chdir(spec.workingDir.c_str()) != 0) _exit(126);
  std::vector<char *> argv;
  for (const std::string &arg : spec.argv) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

RunResult Reap(pid_t pid) {
  RunResult result;
  int status = 0;
  // A signal handler in the test may interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

void Check(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

RunResult RunProgram(const RunSpec &original) {
  RunSpec spec = original;
  std::string memoryFile;
  if (spec.measureMemory) {
    char name[] = "/tmp/msgview-rss-XXXXXX";
    const int fd = mkstemp(name);
    Check(fd >= 0, "mkstemp");
    close(fd);
    memoryFile = name;
    // The probe goes in front of the command: {prog, x} becomes {RSS_PROBE, memoryFile, prog, x}.
    // The file is read back after the child has ended.
    spec.argv.insert(spec.argv.begin(), {RSS_PROBE, memoryFile});
  }
  int in[2], out[2], err[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of the new program; dup2 clears the flag on the standard
  // descriptors. A program that held in[1] itself would never see the end of its input.
  Check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0, "pipe");
  int terminal = -1;  // the parent's side of the pseudo-terminal
  if (spec.stderrTerminal) {
    int child = -1;
    Check(openpty(&terminal, &child, nullptr, nullptr, nullptr) == 0, "openpty");
    // openpty takes no close-on-exec flag, so it is set afterwards on both sides.
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    fcntl(child, F_SETFD, FD_CLOEXEC);
    err[0] = terminal;
    err[1] = child;
  } else {
    Check(pipe2(err, O_CLOEXEC) == 0, "pipe");
  }

  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    if (spec.stdoutFile.empty()) {
      dup2(out[1], STDOUT_FILENO);
    } else {
      // Opened before ExecChild changes directory, so a relative name counts from the test's own
      // directory.
      const int file = open(spec.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) _exit(126);
      dup2(file, STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    ExecChild(spec);
  }
  // The parent must drop the child's ends: with out[1] still open here, reading out[0] would never
  // report the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed standard input and drain both outputs together, so that neither
  // side can block on a full pipe.
  std::string outText, errText;
  size_t written = 0;
  int inFd = in[1];
  if (spec.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write larger than the free space in the pipe would stall the loop, even after
    // poll reported room.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int fds[2] = {out[0], err[0]};
  std::string *sinks[2] = {&outText, &errText};
  // A program that exits without reading its input then makes write fail with EPIPE instead of
  // ending the test.
  signal(SIGPIPE, SIG_IGN);
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polls[3];
    int count = 0;
    // poll ignores negative descriptors and reports no events for them, so finished streams can
    // keep their slots.
    for (int i = 0; i < 2; ++i) polls[count++] = {fds[i], POLLIN, 0};
    polls[count++] = {inFd, POLLOUT, 0};
    if (poll(polls, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Checks for any event, not just POLLIN, because a hangup without data must also lead to the
      // read that closes the stream.
      if (fds[i] < 0 || polls[i].revents == 0) continue;
      char block[65536];
      const ssize_t n = read(fds[i], block, sizeof block);
      if (n > 0) {
        sinks[i]->append(block, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of the pipe; a pseudo-terminal reports EIO once the child's
        // side is closed.
        close(fds[i]);
        fds[i] = -1;
      }
    }
    if (inFd >= 0 && polls[2].revents != 0) {
      const ssize_t n = write(inFd, spec.input.data() + written, spec.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // The program no longer reads: counting the rest as written closes the pipe below.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = spec.input.size();
      if (written == spec.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  // Both outputs can end while input is still unsent.
  if (inFd >= 0) close(inFd);
  RunResult result = Reap(pid);
  result.out = std::move(outText);
  result.err = std::move(errText);
  if (!memoryFile.empty()) {
    if (FILE *file = std::fopen(memoryFile.c_str(), "r")) {
      if (std::fscanf(file, "%ld", &result.maxRssKiB) != 1) result.maxRssKiB = -1;
      std::fclose(file);
    }
    std::remove(memoryFile.c_str());
  }
  return result;
}

// Uses only argv, workingDir and stdoutFile from spec.
Background::Background(const RunSpec &spec) {
  pid_ = fork();
  Check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (spec.stdoutFile.empty()) {
      dup2(null, STDOUT_FILENO);
    } else {
      const int file = open(spec.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) _exit(126);
      dup2(file, STDOUT_FILENO);
    }
    dup2(null, STDERR_FILENO);
    ExecChild(spec);
  }
}

Background::~Background() {
  if (pid_ > 0) {
    // A child that has ended but was not reaped still holds its pid, so the signal cannot hit
    // another process.
    kill(pid_, SIGKILL);
    Reap(pid_);
  }
}

RunResult Background::Wait() {
  RunResult result = Reap(pid_);
  // Tells the destructor that the child is reaped; the system may give its pid to another process.
  pid_ = -1;
  return result;
}

}  // namespace clitest
