// What every harness needs around the real readers: the collector started as
// the program entry starts it, a desktop host that needs no display (its file
// services work without a window), and a private temporary folder that the
// host's data folder maps into ("kelvaran://data/x" is <folder>/data/x).
//
// The support library's LLVMFuzzerInitialize starts the host before the
// first input (a harness that needs more defines its own and calls
// StartFuzzHost itself); harnesses write each input
// with WriteInput, and call FinishInput at the end of every run so that the
// objects the run made are collected before the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/glfw_game.h"

namespace fuzzhost {

// Starts the collector and the host once; later calls do nothing.
QzGlfwGame* StartFuzzHost();

// The temporary folder, without a trailing slash; removed at exit.
const std::string& Folder();

// Writes bytes to <folder>/<name> (name may hold "data/") and returns the path.
std::string WriteInput(const std::string& name, const uint8_t* bytes, size_t size);

// Two full collection cycles: whatever the run left unreachable is freed.
void FinishInput();

// Reads every byte of [bytes, bytes + size) so that ASan checks the whole
// block a reader returned; the sum keeps the reads from being dropped.
uint32_t TouchAll(const void* bytes, size_t size);

}  // namespace fuzzhost
