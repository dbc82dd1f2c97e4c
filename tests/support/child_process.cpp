#include "tests/support/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace twtest {

namespace {
std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  return text;
}
}  // namespace

std::string FirstLine(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

ChildResult RunInChild(const std::function<void()>& body, const std::string& input) {
  ChildResult result;
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!in || !out || !err) {
    std::perror("tmpfile");
    std::abort();
  }
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid == 0) {
    const rlimit noCore = {0, 0};  // a child ended by a signal leaves no core file
    setrlimit(RLIMIT_CORE, &noCore);
    lseek(fileno(in), 0, SEEK_SET);
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    body();
    std::fflush(nullptr);
    _exit(ChildReturned);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("waitpid");
      std::abort();
    }
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return result;
}

void ExpectFatalReport(const ChildResult& result, const std::string& message) {
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.out, "Kelvaran Runtime Error : " + message + "\n\n");
  // Libraries may add lines of their own at exit (OpenAL Soft names devices
  // left open); the debugger's lines come first.
  EXPECT_EQ(result.err.substr(0, 10), "{{~~~~}}\n\n") << result.err;
}

}  // namespace twtest
