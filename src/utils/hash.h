// The 64-bit mixing behind position and input hashes. Record files are keyed by these hashes, so
// the constants are part of that format.

#pragma once

#include <cstdint>
#include <initializer_list>

namespace tyxlab {

constexpr uint64_t HashMix(uint64_t value) {
  return 0xfad0d7f2fbb059f1 * value + 0x7acec0050bf82f43 * (value >> 31) + 0xd2880490db6b617f;
}

constexpr uint64_t HashCombine(uint64_t hash, uint64_t value) {
  return hash ^ (HashMix(value) + (hash << 6) + (hash >> 2));
}

constexpr uint64_t HashCombine(std::initializer_list<uint64_t> values) {
  uint64_t hash = 0;
  for (const uint64_t value : values) hash = HashCombine(hash, value);
  return hash;
}

}  // namespace tyxlab
