#include "runtime/errors.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/convert.h"

const char* stackInfoText = nullptr;

namespace {
// A fixed table: registering must work without allocating, and the number
// of layers that register is small and known.
constexpr int MaxShutdownSteps = 16;
void (*shutdownSteps[MaxShutdownSteps])() = {};
int shutdownStepCount = 0;
bool shuttingDown = false;  // set while the steps run, so none runs twice

std::string printBuffer;  // reused by PrintLine
std::string debugBuffer;  // reused by WriteDebugLine

void WriteAll(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// The UTF-8 encoding of a narrow text taken one unit per byte, on standard
// output, without allocating: the fatal report must still work when memory
// has run out or the heap is damaged (a fault signal can arrive inside the
// allocator).
void PutBytesAsUtf8(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x80) {
      std::fputc(*p, stdout);
    } else {
      std::fputc(0xC0 + (*p >> 6), stdout);
      std::fputc(0x80 + (*p & 0x3F), stdout);
    }
  }
}

// PrintLine of the concatenation of two narrow texts.
void PrintBytesLine(const char* first, const char* second) {
  PutBytesAsUtf8(first);
  PutBytesAsUtf8(second);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The "@" command: print the debug text of a live collected object. The
// address is only compared against the collector's lists, never followed
// unless it names a live object.
void DescribeAddress(const char* text) {
  // Hexadecimal, "0x" optional, as "%p" prints it; strtoull rather than
  // sscanf keeps a whole scanf out of the page for this one command.
  char* end = nullptr;
  unsigned long long number = std::strtoull(text, &end, 16);
  void* address = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
  if (end != text && number <= UINTPTR_MAX && GcIsLiveObject(address)) {
    auto* object = dynamic_cast<Object*>(static_cast<gc_object*>(address));
    if (object) {
      WriteDebugLine(object->DebugText());
      return;
    }
  }
  WriteDebugLine(String());
}
}  // namespace

void PrintLine(const String& text) {
  printBuffer.clear();
  AppendUtf8(text.Units(), text.UnitCount(), printBuffer);
  printBuffer.push_back('\n');
  WriteAll(stdout, printBuffer);
}

void PrintErrorLine(const String& text) {
  std::string bytes;
  AppendUtf8(text.Units(), text.UnitCount(), bytes);
  bytes.push_back('\n');
  WriteAll(stderr, bytes);
}

void WriteDebugLine(const String& text) {
  size_t need = static_cast<size_t>(text.UnitCount()) + 100;
  if (debugBuffer.capacity() < need) debugBuffer.reserve(need);
  debugBuffer.clear();
  AppendOneByte(text.Units(), text.UnitCount(), debugBuffer);
  debugBuffer.push_back('\n');
  WriteAll(stderr, debugBuffer);
}

void RaiseError(const String& message) {
  if (message.IsEmpty()) EndProcess(0);
  std::string narrow = message.ToNarrow();
  ReportFatal(narrow.c_str());
}

void ReportFatal(const char* text) {
  for (;;) {
    PrintBytesLine("Kelvaran Runtime Error : ", text);
    // The call stack line (CallStackText), written the same allocation-free way.
    const bool haveStack = stackInfoText && *stackInfoText;
    PrintBytesLine(haveStack ? stackInfoText : "", haveStack ? "\n" : "");
    DebuggerStop();
  }
}

String CallStackText() {
  if (!stackInfoText || !*stackInfoText) return String();
  return String::Concat(String::FromText(stackInfoText), String::FromText("\n"));
}

void DebuggerStop() {
  std::fputs("{{~~", stderr);
  std::fputs(stackInfoText ? stackInfoText : "", stderr);
  std::fputs("~~}}\n", stderr);
  std::fputc('\n', stderr);  // WriteDebugLine of the empty string
  std::fflush(stderr);
  for (;;) {
    char line[256];
    if (!std::fgets(line, sizeof line, stdin)) EndProcess(-1);
    char* newline = std::strchr(line, '\n');
    if (!newline) EndProcess(-1);
    *newline = 0;
    switch (line[0]) {
      case '?':
        continue;
      case '@':
        DescribeAddress(line + 1);
        continue;
      case 'e':
      case 'l':
      case 'r':
      case 's':
        return;
      case 'q':
        EndProcess(0);
      default:
        std::fputs("????? ", stdout);
        std::fputs(line, stdout);
        std::fputs(" ?????", stdout);
        std::fflush(stdout);
        EndProcess(-1);
    }
  }
}

void OnSignal(int number) {
  switch (number) {
    case 11:
      ReportFatal("Memory access violation");
    case 4:
      ReportFatal("Illegal instruction");
    case 8:
      ReportFatal("Floating point exception");
    default:
      ReportFatal("Unknown signal");
  }
}

void ReportUncaughtBase() {
  PrintLine(String::FromText("Kelvaran Runtime Error : Uncaught Kelvaran Exception"));
  EndProcess(-1);
}

void AddShutdownStep(void (*step)()) {
  for (int i = 0; i < shutdownStepCount; ++i)
    if (shutdownSteps[i] == step) return;
  if (shutdownStepCount < MaxShutdownSteps) shutdownSteps[shutdownStepCount++] = step;
}

void RunShutdownSteps() {
  if (shuttingDown) return;
  shuttingDown = true;
  while (shutdownStepCount > 0) shutdownSteps[--shutdownStepCount]();
  shuttingDown = false;
}

void EndProcess(int status) {
  RunShutdownSteps();
  std::exit(status);
}
