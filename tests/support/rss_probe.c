/*
 * rss_probe: runs a program and writes its peak resident memory (KiB) to a
 * file.
 *
 *   rss_probe RESULT-FILE PROGRAM [ARGS...]
 *
 * The kernel's peak for a process includes the image it was forked from, so
 * a large test process cannot measure a child directly. This small program
 * forks the child from its own small image instead. It exits with the
 * child's status, or ends by the child's signal.
 */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: rss_probe RESULT-FILE PROGRAM [ARGS...]\n");
    return 125;
  }
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  FILE *result = fopen(argv[1], "w");
  if (result == NULL) return 125;
  fprintf(result, "%ld\n", usage.ru_maxrss);
  fclose(result);
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
