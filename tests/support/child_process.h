// Runs a piece of code in a child process with its standard input fed from a
// string and its standard output and error captured, for testing paths that
// end the process (fatal reports, exit statuses, fault signals).
//
// The child is never a fork of the test process. A fork copies only the
// calling thread, so any lock another thread held at that moment (the
// allocator's, stdio's, OpenAL's or Mesa's) stays held in the child forever,
// and a child that then exits through the sanitizers' leak check hangs.
// Instead the test program starts itself again (/proc/self/exe, through the
// emulator when the tests run under one), single-threaded, running only the
// current test. That run goes through the test's own code up to the same
// RunInChild call (earlier calls in the test return the results the parent
// saw, so the test takes the same path), then runs the body with the
// standard streams redirected and ends. The parent waits for it.
//
// What this asks of a test: the code before a RunInChild call takes the same
// path in every run (it does not depend on an earlier test of the program),
// and the body only uses state that code made. The test's temporary folders
// (temp_folder.h) are the parent's own in the child run, so what the body
// leaves in them is there for the parent to look at; the code before the
// call runs again on them, so a test that uses one folder across several
// calls sets up what each call needs before it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace twtest {

struct ChildResult {
  bool exited = false;  // ended through exit/_exit (then exitStatus is set)
  int exitStatus = -1;  // 0..255
  int signal = 0;       // the signal that ended it, when not exited
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// The first line of a text, with its line feed. An emulator may add a
// line of its own to the error output of a child ended by a signal.
std::string FirstLine(const std::string& text);

// Status the child reports when `body` returns instead of ending the process.
constexpr int ChildReturned = 97;

// Runs `body` in a fresh process of this test program whose standard input
// reads `input`; ends it with ChildReturned if body returns. Waits for it and
// returns what it did.
ChildResult RunInChild(const std::function<void()>& body, const std::string& input = "");

// A child run started by StartInChild, to be waited for once.
class ChildRun {
 public:
  ChildRun(ChildRun&&) noexcept;
  ~ChildRun();  // waits when Wait was not called
  ChildResult Wait();

 private:
  struct Running;
  explicit ChildRun(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
  friend ChildRun StartInChild(const std::function<void()>& body, const std::string& input);
};

// RunInChild without the wait: for children that must run side by side.
ChildRun StartInChild(const std::function<void()>& body, const std::string& input = "");

// RunInChild as an ordinary user, for what only mode bits forbid: run as
// root (who reads and writes through them), the child becomes "nobody"
// first, and each folder of `handedOver` is given to that user before it
// starts; anyone else runs it as themselves. A child that cannot change
// user ends with status 3 before the body runs.
ChildResult RunAsOrdinaryUser(const std::vector<std::string>& handedOver,
                              const std::function<void()>& body);

// True in a process started by RunInChild. Work only the parent may do (a
// test starting a thread to show that children do not inherit it) checks it.
bool InChildRun();

// Expects the child to have ended the way a fatal runtime error with
// `message` ends with no debugger attached: the report and an empty line on
// standard output, the debugger's marker and an empty line first on
// standard error, exit status -1 (under the sanitizers: no report of theirs,
// which would change the status).
void ExpectFatalReport(const ChildResult& result, const std::string& message);

}  // namespace twtest
