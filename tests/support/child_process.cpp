#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

// Calls made so far in the current test, and what those that ended returned.
struct CallHistory {
  int calls = 0;
  std::map<int, ChildResult> results;
};
// Made at first use and never destroyed (static objects come and go in no
// order with this file's statics).
CallHistory& History() {
  static CallHistory* history = new CallHistory;
  return *history;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Starts every test with no calls made and, in a child run, the parent's
// temporary folders to take over.
class CallCounter : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    History() = CallHistory();
    const char* folder = std::getenv(RunFolderVariable);
    StartTestFolders(folder ? Lines(ReadFile(std::string(folder) + "/folders")) : std::vector<std::string>());
  }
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

// The index of the call a child run is to run.
int TargetCall(const std::string& folder) {
  return std::atoi(ReadFile(folder + "/call").c_str());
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
std::vector<std::string> ChildEnvironment(const std::string& work) {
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
  env.push_back(std::string(RunFolderVariable) + "=" + work);
  std::filesystem::create_directory(work + "/tmp");
  env.push_back("TMPDIR=" + work + "/tmp");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Starts this program on the current test alone, in the working folder
// `work`; returns its process id.
pid_t StartChildProgram(const std::string& work, const std::string& test) {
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
#ifdef __EMSCRIPTEN__
  // WebAssembly starts no process: the suites leave such tests out there
  // (scripts/web-suites.sh), and one that is not left out fails here.
  errno = ENOSYS;
  Fail(argv[0]);
  return 0;
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string log = work + "/log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    Fail(argv[0]);
  }
  return pid;
#endif
}

// A fresh working folder for one child run. Not a TempFolder: the test's
// own folders are numbered, and a child run makes none of these.
std::string MakeWorkFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tw-child-XXXXXX").string();
  if (!::mkdtemp(&pattern[0])) Fail("mkdtemp");
  return pattern;
}

// Writes what the child run needs to reach call `call` of `test`.
void PrepareWorkFolder(const std::string& work, const std::string& test, int call) {
  WriteFile(work + "/test", test);
  WriteFile(work + "/call", std::to_string(call));
  for (const auto& [index, result] : History().results) {
    WriteResult(work + "/result-" + std::to_string(index), result);
  }
  std::string folders;
  for (const std::string& path : FoldersOfThisTest()) folders += path + "\n";
  WriteFile(work + "/folders", folders);
}

}  // namespace

struct ChildRun::Running {
  int call = 0;
  std::string test;
  std::string work;  // the parent's working folder of the run
  pid_t pid = 0;
  bool done = false;  // waited for, or replayed in a child run
  ChildResult result;
};

ChildRun::ChildRun(std::unique_ptr<Running> running) : running_(std::move(running)) {}
ChildRun::ChildRun(ChildRun&&) noexcept = default;

ChildRun::~ChildRun() {
  if (running_ && !running_->done) Wait();
}

ChildResult ChildRun::Wait() {
  Running& r = *running_;
  if (r.done) return r.result;
  r.done = true;
  int status = 0;
  while (::waitpid(r.pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) {
    r.result.exited = true;
    r.result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.result.signal = WTERMSIG(status);
  }
  if (!FileExists(r.work + "/reached")) {
    ADD_FAILURE() << "the child run of " << r.test << " never reached its call " << r.call
                  << " (the test must take the same path in every run); it wrote:\n"
                  << ReadFile(r.work + "/log");
  }
  r.result.out = ReadFile(r.work + "/out");
  r.result.err = ReadFile(r.work + "/err");
  if (!std::getenv("TW_KEEP_TEMP")) {
    std::error_code ignored;
    std::filesystem::remove_all(r.work, ignored);
  }
  History().results[r.call] = r.result;
  return r.result;
}

ChildRun StartInChild(const std::function<void()>& body, const std::string& input) {
  (void)counterInstalled;
  auto running = std::make_unique<ChildRun::Running>();
  running->call = History().calls++;
  if (const char* folder = std::getenv(RunFolderVariable)) {
    // A child run: an earlier call returns what it returned in the parent
    // (a call still running there when this run started has no result, and
    // the test cannot wait for it before reaching this run's call).
    int target = TargetCall(folder);
    if (ReadFile(std::string(folder) + "/test") != CurrentTestName() || running->call > target) {
      std::fprintf(stderr, "child run: call %d of %s is not the one asked for\n", running->call,
                   CurrentTestName().c_str());
      std::abort();
    }
    if (running->call == target) RunBodyHere(body, input, folder);
    std::string saved = std::string(folder) + "/result-" + std::to_string(running->call);
    if (FileExists(saved)) running->result = ReadResult(saved);
    running->done = true;
    return ChildRun(std::move(running));
  }
  running->test = CurrentTestName();
  running->work = MakeWorkFolder();
  PrepareWorkFolder(running->work, running->test, running->call);
  std::fflush(nullptr);
  running->pid = StartChildProgram(running->work, running->test);
  return ChildRun(std::move(running));
}

std::string FirstLine(const std::string& text) {
  size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

bool InChildRun() { return std::getenv(RunFolderVariable) != nullptr; }

ChildResult RunInChild(const std::function<void()>& body, const std::string& input) {
  return StartInChild(body, input).Wait();
}

void ExpectFatalReport(const ChildResult& result, const std::string& message) {
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.out, "Kelvaran Runtime Error : " + message + "\n\n");
  // Libraries may add lines of their own at exit (OpenAL Soft names devices
  // left open); the debugger's lines come first.
  EXPECT_EQ(result.err.substr(0, 10), "{{~~~~}}\n\n") << result.err;
}

ChildResult RunAsOrdinaryUser(const std::vector<std::string>& handedOver,
                              const std::function<void()>& body) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    EXPECT_NE(nobody, nullptr);
    if (!nobody) return {};
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    for (const std::string& folder : handedOver) EXPECT_EQ(chown(folder.c_str(), uid, gid), 0);
  }
  return RunInChild([&] {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                           setresuid(uid, uid, uid) != 0))
      _exit(3);
    body();
    std::fflush(nullptr);
  });
}

}  // namespace twtest
