// Arithmetic that compiles to vector instructions on any processor: a vector type the size of one
// rank of the board, reductions over it, and an exponential without calls or branches.

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tyxlab {

inline constexpr size_t kLanes = 8;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

inline Lanes Load(const float* source) {
  Lanes lanes;
  std::memcpy(&lanes, source, sizeof(lanes));
  return lanes;
}

inline void Store(Lanes lanes, float* target) { std::memcpy(target, &lanes, sizeof(lanes)); }

// Combines all lanes into one value, by halves.
template <typename Combine>
float Fold(Lanes x, Combine combine) {
  x = combine(x, __builtin_shufflevector(x, x, 4, 5, 6, 7, 0, 1, 2, 3));
  x = combine(x, __builtin_shufflevector(x, x, 2, 3, 0, 1, 6, 7, 4, 5));
  x = combine(x, __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6));
  return x[0];
}

// Combines `initial` and term(value) of all values, in no particular order. Both functions must
// take floats as well as Lanes, and `initial` may enter more than once.
template <typename Term, typename Combine>
float Reduce(size_t size, const float* values, float initial, Term term, Combine combine) {
  // Two independent chains hide the latency of each operation.
  Lanes even = Lanes{} + initial;
  Lanes odd = even;
  size_t i = 0;
  for (; i + 2 * kLanes <= size; i += 2 * kLanes) {
    even = combine(even, term(Load(values + i)));
    odd = combine(odd, term(Load(values + i + kLanes)));
  }
  float result = Fold(combine(even, odd), combine);
  for (; i < size; ++i) result = combine(result, term(values[i]));
  return result;
}

// e^x to within two units in the last place. It gives 0 below -87.7 and infinity above 88.4, a
// little before the ends of the float range.
inline float Exp(float x) {
  // These limits make the exponent field all zeros and all ones. NaN passes both tests.
  x = x < -88.0f ? -88.0f : x;
  x = x > 89.0f ? 89.0f : x;

  // Adding 1.5 * 2^23 rounds to an integer n and leaves n plus the exponent bias in the low bits.
  constexpr float kRounder = 0x1.8p23f + 127.0f;
  const float rounded = x * std::numbers::log2e_v<float> + kRounder;
  const float n = rounded - kRounder;
  const float two_to_n = std::bit_cast<float>(std::bit_cast<uint32_t>(rounded) << 23);

  // The logarithm of 2 is split so that n times its first part is exact.
  constexpr float kLn2High = 0x1.63p-1f;
  constexpr float kLn2Low = static_cast<float>(std::numbers::ln2 - kLn2High);
  const float r = x - n * kLn2High - n * kLn2Low;

  // The Taylor series of e^r, with |r| at most half the logarithm of 2.
  float series = 1.0f / 5040;
  series = series * r + 1.0f / 720;
  series = series * r + 1.0f / 120;
  series = series * r + 1.0f / 24;
  series = series * r + 1.0f / 6;
  series = series * r + 1.0f / 2;
  series = series * r + 1.0f;
  series = series * r + 1.0f;
  return series * two_to_n;
}

}  // namespace tyxlab
