#include "fuzz/support/fuzz_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/app.h"
#include "runtime/gc.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/temp_folder.h"

namespace fuzzhost {
namespace {

std::string folder;

}  // namespace

QzGlfwGame* StartFuzzHost() {
  static QzGlfwGame* host = nullptr;
  if (host) return host;
  GcInit();
  GcEnqueueGlobals();
  // Every run writes its input as a file: in memory (/dev/shm) that costs a
  // few microseconds, on this machine's disk seven times more. libFuzzer
  // ends a timed run with _Exit, past the removal at exit, so scripts/fuzz.sh
  // sets TMPDIR to a folder of its own and removes that.
  const char* tmp = std::getenv("TMPDIR");
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  if (tmp && *tmp) base = tmp;
  static twtest::TempFolder temp("tw-fuzz", base);  // removed at exit
  folder = temp.Root();
  temp.MakeFolder("data");
  // No monitor: the host is made without asking GLFW, which is never started.
  host = twtest::HeadlessHost();
  host->appDir = String::FromUtf8(folder);
  InitFrameworkGlobals();
  return host;
}

const std::string& Folder() { return folder; }

}  // namespace fuzzhost

// Weak, so that a harness that needs more than the host (a graphics device)
// defines its own, which starts the host too.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::StartFuzzHost();
  return 0;
}

namespace fuzzhost {

std::string WriteInput(const std::string& name, const uint8_t* bytes, size_t size) {
  std::string path = folder + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
  return path;
}

void FinishInput() {
  for (int i = 0; i < 2; ++i) {
    gcBytesSinceCycle = GcCycleThreshold + 1;  // past the threshold: a full cycle
    GcCollectStep();
  }
}

uint32_t TouchAll(const void* bytes, size_t size) {
  const volatile uint8_t* p = static_cast<const volatile uint8_t*>(bytes);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += p[i];
  return sum;
}

}  // namespace fuzzhost
