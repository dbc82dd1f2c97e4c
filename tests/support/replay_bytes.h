// A replay file's check and base64 lines, written apart from the game's own
// writer, so that tests and the replay fuzzer can wrap bodies of their own
// making (damaged on purpose behind a good check) and check the writer's
// layout against it.
#pragma once

#include <cstdint>
#include <string>

namespace twtest {

// The 32-bit FNV-1a of the bytes: the number after the step count.
uint32_t ReplayCheck(const std::string& bytes);
// The bytes in base64, 76 characters a line, each line ended by '\n'.
std::string ReplayBase64Lines(const std::string& bytes);

}  // namespace twtest
