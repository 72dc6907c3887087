/*
 * Runs a program as a child process and collects its results, and gives tests a scratch folder
 * with file helpers. Run forks, ties the child's output and error to pipes, drains both until they
 * close, and then reaps the child for its status and peak memory. Pipe, wait, timeout and
 * file-open failures go through ADD_FAILURE, which marks the test failed but lets the code carry
 * on.
 */
#include "e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

Result Run(const std::vector<std::string> &argv, const std::string &workingDir, int timeoutSeconds,
           long addressSpaceMiB) {
  Result result;
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    if (addressSpaceMiB > 0) {
      // The shift turns MiB into bytes, so 512 becomes 536870912. With soft and hard limits equal,
      // an unprivileged program cannot raise the cap again.
      const rlimit limit{static_cast<rlim_t>(addressSpaceMiB) << 20,
                         static_cast<rlim_t>(addressSpaceMiB) << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, which must not run or be flushed twice.
    _exit(127);
  }
  // The parent has to drop its copies of the write ends, or read would never see end of file and
  // the loop below would not finish.
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&result.out, &result.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !result.timedOut) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      ADD_FAILURE() << argv[0] << " still ran after " << timeoutSeconds << " s and was killed";
    }
    // After the kill there is no time limit: the loop collects what is still in the pipes and
    // stops at their end of file.
    const int wait = result.timedOut ? -1 : static_cast<int>(left.count());
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, since a closed pipe may report it without POLLIN, and a read is needed
      // to reach the branch that retires the descriptor.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores negative descriptors, so a finished pipe cannot keep waking it while the
        // other is still open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    ADD_FAILURE() << "wait4: " << std::strerror(errno);
    return result;
  }
  result.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ScratchDir::ScratchDir(const std::string &prefix) {
  // mkdtemp replaces the six X characters in place, so the pattern becomes the real path.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Make everything removable again (a test may take permissions away).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows links, so without this check a link could alter a file outside
    // the scratch folder.
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> ListFiles(const std::string &dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory(ec)) {
      files.push_back(std::filesystem::relative(it->path(), dir, ec).string());
    }
  }
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace e2e
