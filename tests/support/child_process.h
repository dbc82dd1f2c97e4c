// Runs a piece of code in a forked child with its standard input fed from a
// string and its standard output and error captured, for testing paths that
// end the process (fatal reports, exit statuses, fault signals).
//
// The child is a plain fork of the test process, with no exec, so it also
// works where the test runs under an emulator (qemu-i386) that cannot start
// a new program of its own architecture. Output goes through temporary files,
// so a child that writes a lot cannot block on a full pipe.
#pragma once

#include <functional>
#include <string>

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

// Forks; the child reads `input` on standard input, runs `body`, and ends
// with ChildReturned if body returns. Waits for it and returns what it did.
ChildResult RunInChild(const std::function<void()>& body, const std::string& input = "");

// Expects the child to have ended the way a fatal runtime error with
// `message` ends with no debugger attached: the report and an empty line on
// standard output, the debugger's marker and an empty line first on
// standard error, exit status -1 (under the sanitizers: no report of theirs,
// which would change the status).
void ExpectFatalReport(const ChildResult& result, const std::string& message);

}  // namespace twtest
