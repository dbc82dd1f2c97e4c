#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace twtest {

namespace {

// Names the working folder of a child run in the child's environment. The
// folder holds the test's name ("test"), the index of the call to run
// ("call"), the results of the earlier calls ("result-<i>"), the captured
// streams ("out", "err"), what the run wrote before the call ("log"), a mark
// that the call was reached ("reached") and the run's temporary folder.
constexpr const char* RunFolderVariable = "TW_CHILD_RUN";
// Set by the build when test programs run under an emulator (qemu-i386): the
// child run goes through it too.
constexpr const char* EmulatorVariable = "TW_TEST_EMULATOR";

// Calls made so far in the current test, and what the earlier ones returned.
struct CallHistory {
  int calls = 0;
  std::vector<ChildResult> results;
};
CallHistory history;

// Starts every test with no calls made.
class CallCounter : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { history = CallHistory(); }
};

const bool counterInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new CallCounter);
  return true;
}();

std::string CurrentTestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (!info) {
    std::fprintf(stderr, "RunInChild is only for use inside a test\n");
    std::abort();
  }
  return std::string(info->test_suite_name()) + "." + info->name();
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// ---- Results passed from the parent to a child run: a line of three
// numbers, then the two texts, each after a line with its length.

void WriteResult(const std::string& path, const ChildResult& r) {
  std::ostringstream text;
  text << r.exited << ' ' << r.exitStatus << ' ' << r.signal << '\n'
       << r.out.size() << '\n' << r.out << r.err.size() << '\n' << r.err;
  WriteFile(path, text.str());
}

ChildResult ReadResult(const std::string& path) {
  std::istringstream text(ReadFile(path));
  ChildResult r;
  size_t size = 0;
  text >> r.exited >> r.exitStatus >> r.signal >> size;
  text.ignore(1);
  r.out.resize(size);
  text.read(&r.out[0], static_cast<std::streamsize>(size));
  text >> size;
  text.ignore(1);
  r.err.resize(size);
  text.read(&r.err[0], static_cast<std::streamsize>(size));
  if (!text) {
    std::fprintf(stderr, "child run: unreadable result %s\n", path.c_str());
    std::abort();
  }
  return r;
}

// ---- The child's side

int OpenForWriting(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail(path.c_str());
  return fd;
}

// Runs the body with the standard streams redirected, then ends.
[[noreturn]] void RunBodyHere(const std::function<void()>& body, const std::string& input,
                              const std::string& folder) {
  WriteFile(folder + "/reached", "");
  std::FILE* in = std::tmpfile();
  if (!in) Fail("tmpfile");
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  ::lseek(fileno(in), 0, SEEK_SET);
  std::fflush(nullptr);  // what the run printed so far stays in its log
  int out = OpenForWriting(folder + "/out");
  int err = OpenForWriting(folder + "/err");
  ::dup2(fileno(in), 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  const rlimit noCore = {0, 0};  // a child ended by a signal leaves no core file
  ::setrlimit(RLIMIT_CORE, &noCore);
  body();
  std::fflush(nullptr);
  ::_exit(ChildReturned);
}

// In a child run: replays an earlier call's result, or runs the call the
// parent asked for. The body's input is this run's own (it may name
// addresses, which differ from the parent's).
ChildResult RunAsChild(int call, const std::function<void()>& body, const std::string& input,
                       const std::string& folder) {
  int target = std::atoi(ReadFile(folder + "/call").c_str());
  if (ReadFile(folder + "/test") != CurrentTestName() || call > target) {
    std::fprintf(stderr, "child run: call %d of %s is not the one asked for\n", call,
                 CurrentTestName().c_str());
    std::abort();
  }
  if (call < target) return ReadResult(folder + "/result-" + std::to_string(call));
  RunBodyHere(body, input, folder);
}

// ---- The parent's side

std::string ThisProgram() {
  std::vector<char> path(4096);
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) Fail("readlink /proc/self/exe");
  return std::string(path.data(), static_cast<size_t>(length));
}

// The environment of a child run: this one without what would make the run
// write the parent's test report, pick another shard or keep another filter.
std::vector<std::string> ChildEnvironment(const TempFolder& work) {
  static const char* const dropped[] = {"GTEST_OUTPUT", "GTEST_FILTER", "GTEST_SHARD_INDEX",
                                        "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE",
                                        "GTEST_REPEAT", "TMPDIR", RunFolderVariable};
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    bool keep = true;
    for (const char* name : dropped) {
      size_t n = std::strlen(name);
      if (std::strncmp(*entry, name, n) == 0 && (*entry)[n] == '=') keep = false;
    }
    if (keep) env.emplace_back(*entry);
  }
  env.push_back(std::string(RunFolderVariable) + "=" + work.Root());
  env.push_back("TMPDIR=" + work.MakeFolder("tmp"));
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Starts this program on the current test alone; returns its wait status.
int RunChildProgram(const TempFolder& work, const std::string& test) {
  std::vector<std::string> args;
  if (const char* emulator = std::getenv(EmulatorVariable)) {
    std::istringstream words(emulator);  // the program, then its options
    for (std::string word; words >> word;) args.push_back(word);
  }
  args.push_back(ThisProgram());
  args.push_back("--gtest_filter=" + test);
  args.emplace_back("--gtest_also_run_disabled_tests");
  std::vector<std::string> env = ChildEnvironment(work);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string log = work.Path("log");
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    Fail(argv[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  return status;
}

ChildResult RunAsParent(int call, const std::string& input) {
  (void)input;  // the child run computes its own
  std::string test = CurrentTestName();
  TempFolder work("tw-child");
  work.Write("test", test);
  work.Write("call", std::to_string(call));
  for (size_t i = 0; i < history.results.size(); ++i) {
    WriteResult(work.Path("result-" + std::to_string(i)), history.results[i]);
  }
  std::fflush(nullptr);
  int status = RunChildProgram(work, test);
  ChildResult result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  if (::access(work.Path("reached").c_str(), F_OK) != 0) {
    ADD_FAILURE() << "the child run of " << test << " never reached its call " << call
                  << " (the test must take the same path in every run); it wrote:\n"
                  << ReadFile(work.Path("log"));
  }
  result.out = ReadFile(work.Path("out"));
  result.err = ReadFile(work.Path("err"));
  return result;
}

}  // namespace

std::string FirstLine(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

bool InChildRun() { return std::getenv(RunFolderVariable) != nullptr; }

ChildResult RunInChild(const std::function<void()>& body, const std::string& input) {
  (void)counterInstalled;
  int call = history.calls++;
  if (const char* folder = std::getenv(RunFolderVariable)) {
    return RunAsChild(call, body, input, folder);
  }
  ChildResult result = RunAsParent(call, input);
  history.results.push_back(result);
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
