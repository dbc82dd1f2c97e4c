// Runs a piece of test code in a forked child with standard input empty and
// standard output captured, and reports how the child ended. For the fatal
// and exit paths, whose text goes to standard output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace fwtest {

struct ChildResult {
  bool exited = false;  // false: killed by a signal
  int status = -1;      // exit status (0-255) when exited
  std::string output;   // everything written to standard output
};

// body runs in the child; returning from it ends the child with status 99.
inline ChildResult RunInChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], 1);
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 2);  // the debugger prompt; not part of what is checked
    body();
    std::fflush(stdout);
    _exit(99);
  }
  close(pipeEnds[1]);
  ChildResult result;
  char chunk[4096];
  ssize_t n;
  while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace fwtest
