/*
 * Computes the check and the wrapped base64 text of a replay body from its raw bytes alone.
 */
#include "tests/support/replay_bytes.h"

namespace twtest {

uint32_t ReplayCheck(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  // The unsigned type keeps bytes above 127 from sign-extending into the upper hash bits.
  for (unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

std::string ReplayBase64Lines(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t have = bytes.size() - i;
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (have > 1) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (have > 2) n |= static_cast<unsigned char>(bytes[i + 2]);
    // With one byte left, digits 0 and 1 are real and '=' fills the rest: a lone "A" gives "QQ==".
    for (size_t k = 0; k < 4; ++k) flat += k <= have ? digits[(n >> (18 - 6 * k)) & 63] : '=';
  }
  std::string out;
  for (size_t i = 0; i < flat.size(); i += 76) out += flat.substr(i, 76) + "\n";
  return out;
}

}  // namespace twtest
