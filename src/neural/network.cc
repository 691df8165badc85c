#include "neural/network.h"

#include <string>

#include "chess/square.h"
#include "utils/exception.h"

namespace tyxlab {

void ExpandPlanes(std::span<const InputPlanes> samples, float* output) {
  for (const InputPlanes& sample : samples) {
    for (size_t plane = 0; plane < kInputPlanes; ++plane, output += kSquareCount) {
      const auto [mask, value] = sample.at(plane);
      for (uint64_t square = 0; square < kSquareCount; ++square) {
        output[square] = (mask >> square) & 1 ? value : 0.0f;
      }
    }
  }
}

void NetworkCapabilities::Merge(const NetworkCapabilities& other) {
  if (input_format == other.input_format) return;
  throw Exception("Incompatible input formats, " + std::to_string(input_format) + " vs " +
                  std::to_string(other.input_format));
}

}  // namespace tyxlab
