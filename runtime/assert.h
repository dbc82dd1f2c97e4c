// TW_ASSERT: preconditions that check themselves in debug and heap-checked
// builds and cost nothing in release.
//
// A header states a contract (a valid slot, a non-null object, an index in
// range, the collector in the right state); TW_ASSERT(condition) at the top
// of the operation makes a breach stop the program at the place of the
// mistake instead of corrupting memory somewhere later. It is on when NDEBUG
// is not defined (Debug builds), when the collector's checks are
// (TW_GC_CHECK, the heap-checked build the tests run), or when the build asks
// for it (TW_ASSERTS, the sanitized build, where every suite runs with its
// contracts checked), and compiles to nothing otherwise: the condition is
// then not evaluated, so it must have no effect of its own.
//
// A breach is a programming error, never bad input: input is checked with an
// ordinary test and a clear error or fallback. The report goes to standard
// error and the process aborts (no unwinding, no collector step), so that a
// debugger or a core dump shows the failing frame.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(TW_GC_CHECK) || defined(TW_ASSERTS)
#define TW_ASSERTS_ON 1
#else
#define TW_ASSERTS_ON 0
#endif

// Reports the failed condition with its place and aborts the process.
[[noreturn]] inline void TwAssertFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

#if TW_ASSERTS_ON
#define TW_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : TwAssertFailed(#condition, __FILE__, __LINE__))
#else
#define TW_ASSERT(condition) static_cast<void>(0)
#endif
