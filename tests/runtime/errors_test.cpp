// Console writers, fatal reports, the debugger line protocol, fault signals
// and exceptions. Everything that ends the process runs in a child run of
// this program with its standard input fed and its output and status
// checked exactly.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/array.h"
#include "runtime/errors.h"
#include "runtime/sanitizers.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using twtest::ChildResult;
using twtest::RunInChild;

const std::string Report = "Kelvaran Runtime Error : boom\n\n";
const std::string Marker = "{{~~~~}}\n\n";

void ExpectExit(const ChildResult& r, int status) {
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitStatus, status);
}

class ErrorsTest : public twtest::HeapTest {};

// ---- [SECTION] Console writers

TEST_F(ErrorsTest, PrintLineWritesUtf8AndALineFeed) {
  const uint16_t units[] = {'h', 0xE9, 0x20AC, 0xD83D, 0xDE00};
  ChildResult r = RunInChild([&] {
    PrintLine(String::FromUnits(units, 5));
    PrintLine(String());
    _exit(0);  // stdout must already be flushed: nothing else writes it out
  });
  ExpectExit(r, 0);
  EXPECT_EQ(r.out, "h\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80\n\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ErrorsTest, WriteDebugLineWritesLowBytesToStandardError) {
  const uint16_t units[] = {'a', 0x141, 0xE9};
  std::string longText(500, 'x');
  ChildResult r = RunInChild([&] {
    WriteDebugLine(String::FromUnits(units, 3));
    WriteDebugLine(String::FromText(longText.c_str()));
    WriteDebugLine(String());
    _exit(0);
  });
  ExpectExit(r, 0);
  EXPECT_EQ(r.err, "aA\xE9\n" + longText + "\n\n");
  EXPECT_EQ(r.out, "");
}

// ---- [SECTION] Fatal errors and the debugger protocol

TEST_F(ErrorsTest, RaiseErrorWithAnEmptyMessageEndsSilentlyWithZero) {
  ChildResult r = RunInChild([] { RaiseError(String()); }, "q\n");
  ExpectExit(r, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(ErrorsTest, DebuggerProtocol) {
  const struct {
    const char* name;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"no debugger: input at its end", "", 255, Report, Marker},
      {"a line without a line feed", "r", 255, Report, Marker},
      {"a line longer than 255 bytes", std::string(300, 'r') + "\n", 255, Report, Marker},
      {"? ignored, r resumes, q quits", "?\nr\nq\n", 0, Report + Report, Marker + Marker},
      {"e, l and s resume too", "e\nl\ns\nq\n", 0, Report + Report + Report + Report,
       Marker + Marker + Marker + Marker},
      {"resume, then input ends", "r\n", 255, Report + Report, Marker + Marker},
      {"unknown command", "?\nxyz\n", 255, Report + "????? xyz ?????", Marker},
      {"empty line is unknown", "\n", 255, Report + "?????  ?????", Marker},
      {"@ with no address", "@\nq\n", 0, Report, Marker + "\n"},
      {"@ with rubbish", "@zz top\nq\n", 0, Report, Marker + "\n"},
      {"@ with an address nothing lives at", "@0x10\nq\n", 0, Report, Marker + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([] { RaiseError(String("boom")); }, c.input);
    ExpectExit(r, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

std::string AddressText(const void* p) {
  char text[64];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

TEST_F(ErrorsTest, AtCommandDescribesOnlyLiveCollectedObjects) {
  GlobalRef<Object> root;
  root = GcNew<Object>();                                // grey
  Object* white = GcNew<Object>();                       // white
  Array<int32_t> numbers = Array<int32_t>::NewArray(3);  // live, but not an Object
  GcMarkNow(numbers.GetRep());                           // black
  int onTheStack = 0;
  const std::string input = "@" + AddressText(root.get()) + "\n" +
                            "@" + AddressText(white) + "\n" +
                            "@" + AddressText(numbers.GetRep()) + "\n" +
                            "@" + AddressText(&onTheStack) + "\n" +
                            "@" + AddressText(reinterpret_cast<char*>(white) + 4) + "\n" +
                            "@" + AddressText(&gcWhiteList) + "\n" + "q\n";
  ChildResult r = RunInChild([] { RaiseError(String("boom")); }, input);
  ExpectExit(r, 0);
  EXPECT_EQ(r.out, Report);
  EXPECT_EQ(r.err, Marker + "+Object\n\n" + "+Object\n\n" + "\n" + "\n" + "\n" + "\n");

  // An object that has died is not live, though its storage is still there.
  Object* gone = GcNew<Object>();
  twtest::FullCycle();
  ASSERT_TRUE(twtest::ListContains(gcDeadList, gone));
  r = RunInChild([] { RaiseError(String("boom")); }, "@" + AddressText(gone) + "\nq\n");
  EXPECT_EQ(r.err, Marker + "\n");
}

TEST_F(ErrorsTest, ReportsCarryTheStackTextWhenSet) {
  ChildResult r = RunInChild([] {
    stackInfoText = "main.tw<12>";
    RaiseError(String("boom"));
  });
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : boom\nmain.tw<12>\n\n");
  EXPECT_EQ(r.err, "{{~~main.tw<12>~~}}\n\n");
  EXPECT_EQ(CallStackText(), String());
}

TEST_F(ErrorsTest, MessagesAreNarrowedThenWrittenAsUtf8) {
  const uint16_t units[] = {'c', 'a', 'f', 0xE9, 0x141};
  ChildResult r = RunInChild([&] { RaiseError(String::FromUnits(units, 5)); });
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : caf\xC3\xA9" "A\n\n");
}

TEST_F(ErrorsTest, ReportFatalTakesANarrowText) {
  ChildResult r = RunInChild([] { ReportFatal("boom"); }, "?\n?\n");
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, Report);
  EXPECT_EQ(r.err, Marker);
}

// A child run must not inherit a lock another thread of the parent held at
// the call: a thread allocating without pause holds the allocator's locks
// much of the time, and a fatal exit takes them again (the sanitizers' leak
// check at exit does). A copy of the parent would hang here; a fresh process
// of the program does not.
TEST_F(ErrorsTest, AFatalChildRunDoesNotHangOnAParentThreadsLocks) {
  std::atomic<bool> stop{false};
  std::thread churn;
  if (!twtest::InChildRun()) {
    churn = std::thread([&stop] {
      while (!stop.load(std::memory_order_relaxed)) {
        std::vector<std::unique_ptr<int[]>> blocks;
        for (int i = 0; i < 64; ++i) blocks.emplace_back(new int[1 + i * 16]);
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ChildResult r = RunInChild([] { RaiseError(String("boom")); });
    ExpectExit(r, 255);
    EXPECT_EQ(r.out, Report);
  }
  stop = true;
  if (churn.joinable()) churn.join();
}

// The child run's body works in the test's temporary folders themselves, and
// two started children run side by side: each waits for the other's mark.
TEST_F(ErrorsTest, ChildRunsWorkInTheParentsFoldersAndCanRunSideBySide) {
  twtest::TempFolder folder;
  const std::string given = folder.Write("given", "from the parent");
  ChildResult r = RunInChild([&] {
    std::fputs(twtest::ReadFile(given).c_str(), stdout);
    twtest::WriteFile(folder.Path("left"), "by the child");
  });
  EXPECT_EQ(r.out, "from the parent");
  EXPECT_EQ(twtest::ReadFile(folder.Path("left")), "by the child");

  auto markThenAwait = [&folder](const char* mine, const char* theirs) {
    twtest::WriteFile(folder.Path(mine), "");
    _exit(twtest::WaitForFile(folder.Path(theirs), 20000) ? 0 : 1);
  };
  twtest::ChildRun first = twtest::StartInChild([&] { markThenAwait("first", "second"); });
  twtest::ChildRun second = twtest::StartInChild([&] { markThenAwait("second", "first"); });
  ExpectExit(first.Wait(), 0);
  ExpectExit(second.Wait(), 0);
}

// ---- [SECTION] Fault signals

void InstallHandlers() {
  std::signal(SIGSEGV, OnSignal);
  std::signal(SIGILL, OnSignal);
  std::signal(SIGFPE, OnSignal);
}

TEST_F(ErrorsTest, FaultSignalsBecomeFatalReports) {
  const struct {
    int number;
    const char* text;
  } cases[] = {{SIGSEGV, "Memory access violation"},
               {SIGILL, "Illegal instruction"},
               {SIGFPE, "Floating point exception"},
               {SIGTERM, "Unknown signal"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ChildResult r = RunInChild([&] {
      InstallHandlers();
      std::signal(SIGTERM, OnSignal);
      std::raise(c.number);
    });
    ExpectExit(r, 255);
    EXPECT_EQ(r.out, std::string("Kelvaran Runtime Error : ") + c.text + "\n\n");
    EXPECT_EQ(r.err, Marker);
  }
}

// Opaque to the optimiser: not inlined, nothing about the body assumed at the
// call (GCC's noipa; clang has no such attribute, noinline with optnone does
// the same there).
#if defined(__clang__)
#define TW_OPAQUE noinline, optnone
#else
#define TW_OPAQUE noipa
#endif

// Kept out of line so the division happens at run time, and exempt from the
// sanitizer, which would report the division itself instead of letting the
// processor raise the signal.
__attribute__((TW_OPAQUE, no_sanitize("undefined"))) int Divide(int a, int b) { return a / b; }
volatile int one = 1;
volatile int zero = 0;

TEST_F(ErrorsTest, IntegerDivisionByZeroReportsAFloatingPointException) {
  ChildResult r = RunInChild([] {
    InstallHandlers();
    std::printf("%d", Divide(one, zero));
  }, "q\n");
  ExpectExit(r, 0);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : Floating point exception\n\n");
  EXPECT_EQ(r.err, Marker);
}

int* volatile nowhere = nullptr;
__attribute__((TW_OPAQUE, no_sanitize("address", "undefined"))) void WriteThrough() { *nowhere = 1; }

TEST_F(ErrorsTest, NullWriteReportsAMemoryAccessViolation) {
#if TW_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer handles memory faults itself";
#endif
  ChildResult r = RunInChild([] {
    InstallHandlers();
    WriteThrough();
  });
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : Memory access violation\n\n");
  EXPECT_EQ(r.err, Marker);
}

// ---- [SECTION] Memory exhaustion

TEST_F(ErrorsTest, FailedSystemAllocationEndsInTheFatalReport) {
#if TW_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reports failed allocations itself";
#endif
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "object" : "string");
    ChildResult r = RunInChild([which] {
      // Under an emulator the limit may be ignored; the 32-bit address
      // space then runs out after a few blocks instead.
      const rlimit small = {256 << 20, 256 << 20};
      setrlimit(RLIMIT_AS, &small);
      std::vector<String> kept;
      for (int i = 0; i < 64; ++i) {
        gcBytesSinceCycle = gcLiveBytes = 0;  // keep the counters in range meanwhile
        if (which == 0) {
          GcAllocate(700 << 20);
        } else {
          kept.push_back(String::WithLength(350 << 20));
        }
      }
    });
    ExpectExit(r, 255);
    EXPECT_EQ(r.out, "Kelvaran Runtime Error : Out of memory\n\n");
    EXPECT_EQ(r.err, Marker);
  }
}

// ---- [SECTION] Exceptions

class StreamFailure : public ThrowableObject {
 public:
  explicit StreamFailure(int code) : code(code) {}
  int code;
};

TEST_F(ErrorsTest, ThrowablesAreThrownAndCaughtAsTheirBase) {
  try {
    throw GcNew<StreamFailure>(7);
  } catch (ThrowableObject* thrown) {
    auto* failure = dynamic_cast<StreamFailure*>(thrown);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code, 7);
    EXPECT_TRUE(GcIsLiveObject(thrown));
  }
}

TEST_F(ErrorsTest, UncaughtReportEndsWithMinusOne) {
  ChildResult r = RunInChild([] { ReportUncaughtBase(); }, "q\n");
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : Uncaught Kelvaran Exception\n");
  EXPECT_EQ(r.err, "");
}

// ---- [SECTION] Shutdown steps

void StepA() { std::fputs("A\n", stdout); }
void StepB() { std::fputs("B\n", stdout); }
void FailingStep() { RaiseError(String("inner")); }

struct EndingCase {
  const char* name;
  void (*end)();
  std::string input;
  int status;
  std::string out;
};

// Every way the process ends runs the registered steps once, newest first,
// after any report; a step registered twice still runs once.
TEST_F(ErrorsTest, EveryEndRunsTheShutdownStepsNewestFirstAndOnce) {
  const EndingCase cases[] = {
      {"close key", [] { RaiseError(String()); }, "", 0, "B\nA\n"},
      {"fatal error, no debugger", [] { RaiseError(String("boom")); }, "", 255, Report + "B\nA\n"},
      {"fatal error, debugger quits", [] { RaiseError(String("boom")); }, "q\n", 0, Report + "B\nA\n"},
      {"uncaught throwable", [] { ReportUncaughtBase(); }, "", 255,
       "Kelvaran Runtime Error : Uncaught Kelvaran Exception\nB\nA\n"},
      {"steps run directly, then the end", [] { RunShutdownSteps(); EndProcess(3); }, "", 3, "B\nA\n"},
  };
  for (const EndingCase& c : cases) {
    ChildResult r = RunInChild([&] {
      AddShutdownStep(StepA);
      AddShutdownStep(StepB);
      AddShutdownStep(StepA);
      c.end();
    }, c.input);
    ExpectExit(r, c.status);
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST_F(ErrorsTest, AStepThatFailsEndsTheProcessWithoutRunningTheStepsAgain) {
  ChildResult r = RunInChild([] {
    AddShutdownStep(StepA);
    AddShutdownStep(FailingStep);
    AddShutdownStep(StepB);
    EndProcess(0);
  });
  ExpectExit(r, 255);
  EXPECT_EQ(r.out, "B\nKelvaran Runtime Error : inner\n\n");
}

}  // namespace
